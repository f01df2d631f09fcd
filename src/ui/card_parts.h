#pragma once

class QFrame;
class QLabel;
class QLayout;
class QString;
class QVBoxLayout;
class QWidget;

// The pieces screens build their cards from.

// A plain-text label that wraps, with an optional style role ("note", "error", …).
QLabel* textLabel(const QString& text, QWidget* parent, const char* role = nullptr);
// The same in bold.
QLabel* boldLabel(const QString& text, QWidget* parent, const char* role = nullptr);
// A card frame; *body receives its column.
QFrame* makeCard(QWidget* parent, QVBoxLayout** body);
// Deletes every item of layout, with its widgets and inner layouts.
void clearLayout(QLayout* layout);
