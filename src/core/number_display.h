#pragma once

#include <QString>
#include <QVariant>

// A stored value as text, its type kept visible: a real shows as held ("30.0", "2.5", the shortest
// text that reads back to the same double, never an exponent), an integer without a fraction
// ("30"), null as empty text, text as it is. Other values give QVariant::toString().
QString numberAsHeld(const QVariant& value);
