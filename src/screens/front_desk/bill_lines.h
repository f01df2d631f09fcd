#pragma once

#include <QString>

class QWidget;

// One line of a bill: the label at the start of the row, the value at its end (both plain text).
QWidget* billLine(const QString& label, const QString& value, bool bold = false);
// A thin horizontal rule between a bill's lines.
QWidget* billRule();
