#pragma once

#include <QString>

class QWidget;

// Texts of a right-to-left program whatever their first letter.

// text laid out right to left when it holds Persian or Arabic letters or Persian digits but starts
// with another strong letter (a Latin brand name leading a service title, "۱. Sara"): a
// right-to-left mark leads it, line by line. Text without them (phones, Latin digits, Latin names)
// keeps its own order.
QString rightToLeftText(const QString& text);

// Aligns widget's text to the start (right) edge whatever the text's first letter: labels and
// one-line fields left at the default alignment, and multi-line fields, whose paragraphs also run
// right to left. Explicit alignments (centred, absolute) are kept. A word-wrapped label at the
// right edge keeps a few pixels at its left for Qt's wrapped right-to-left lines, which overrun the
// width a little. The application style does this for every widget it polishes.
void alignTextToStart(QWidget* widget);
