#pragma once

#include <QString>

class QWidget;

// One line of a bill: the label at the start of the row, the value at its end (both plain text).
enum class BillEmphasis { None, Value, Line };
QWidget* billLine(const QString& label, const QString& value, BillEmphasis emphasis = BillEmphasis::None);
// A thin horizontal rule between a bill's lines.
QWidget* billRule();
