#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "ui/icons.h"

class ListTile;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The pieces of the figure screens (dashboards, staff figures): cards of labelled values, section
// titles, one-sentence cards and tiles with a value at their end.

// A vertically scrolling page body whose column (16-pixel margin) is returned through column.
QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int spacing = 0);

// A piece of a scrolling column's page: adds its cards to section, a column within the page's column
// that lays them out as that one does.
using PagePiece = std::function<void(QVBoxLayout* section)>;
// Puts pieces on page, a scrollingColumn, one under the other at its top, the room under them left
// empty: the first now, each other on a turn of the event loop of its own, its cards shown together
// as it ends. A page of many figure cards made and shown in one stretch held the window for more
// than a frame. The pieces still to come are dropped with the page; done runs once the last is on it.
void addPiecesATurn(QScrollArea* page, QList<PagePiece> pieces, std::function<void()> done = {});

// A section title: a medium title with 8 pixels below it.
QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);

// A card holding one sentence with a 16-pixel margin (an empty section).
QFrame* sentenceCard(const QString& sentence, QWidget* parent = nullptr);

// A card of label and value rows separated by dividers: the label fills the line, the value stands
// in bold at its end. Each value label carries its row's label in the property "rowLabel".
QFrame* labelValueCard(const QList<std::pair<QString, QString>>& rows, QWidget* parent = nullptr);
// The value shown beside label in the labelValueCards under root (empty when there is none).
QString labelledValue(const QWidget* root, const QString& label);

// Stands the lines of a figure at a card's end (its value and a caption over or under it) at the
// card's end edge, as a list's figures stand, so that a column of them of different widths reads
// straight down the list.
void alignAtCardEnd(QLabel* figure);

// A card that is not a button: the title over the subtitle and, at its end, value (bold, named
// "tileValue", its lines at the card's end edge); an optional leading icon.
ListTile* figureTile(const QString& title, const QString& subtitle, const QString& value,
                     std::optional<AppIconName> icon = std::nullopt);
// The value at the end of a figureTile (empty when it has none).
QString tileValue(const ListTile* tile);
