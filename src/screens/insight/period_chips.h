#pragma once

#include <QString>

class ChoiceChips;
class QWidget;

// The three period chips of the analysis and advisor screens ("۷ روز", "۳۰ روز", "این ماه"),
// chosen: the key marked at first.
ChoiceChips* periodChips(const QString& chosen, QWidget* parent);
