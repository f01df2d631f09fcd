#pragma once

class QFrame;
class QLabel;
class QLayout;
class QScrollArea;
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
// A frameless area that scrolls a column of cards up and down; *column receives the column's layout
// (margins 16, 12 above).
QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int spacing);
