#pragma once

#include <QString>

class ChoiceChips;
class QWidget;

// The three period chips of the analysis and advisor screens ("۷ روز", "۳۰ روز", "این ماه"),
// chosen: the key marked at first; each chip is named "period_" and its key.
ChoiceChips* periodChips(const QString& chosen, QWidget* parent);
