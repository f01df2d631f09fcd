#pragma once

class QWidget;

// The open popup (a menu, a drop-down's list) that opened from widget or from a widget in it; null
// for none. A popup is a window of its own: its parents lead back to where it opened from.
QWidget* openPopupOf(const QWidget* widget);

// Closes widget's open popup, if any, before widget goes: deleted while open, a popup hands the
// keyboard back to a widget half destroyed.
void closePopupOf(QWidget* widget);
