#pragma once

#include <QRect>

class QPainter;

// The keyboard's focus mark where a widget paints it itself (a list's rows, the side menu): a ring
// of the theme's focus colour, two pixels wide, just inside shape, as the style sheet draws it
// around buttons and cards.
void paintFocusRing(QPainter& painter, const QRect& shape, int radius);
// The part of the ring around a whole row of a table that falls in one of its cells: its top and
// bottom edges, and the row's left or right edge in the cell at that end.
void paintRowFocusRing(QPainter& painter, const QRect& cell, bool leftEnd, bool rightEnd);
