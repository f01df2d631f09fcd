#pragma once

#include <functional>

class QWidget;

// The open popup (a menu, a drop-down's list) that opened from widget or from a widget in it; null
// for none. A popup is a window of its own: its parents lead back to where it opened from.
QWidget* openPopupOf(const QWidget* widget);

// Closes widget's open popup, if any, before widget goes: deleted while open, a popup hands the
// keyboard back to a widget half destroyed.
void closePopupOf(QWidget* widget);

// Lets widget go on a later turn (it may be what an event on the stack is about), out of sight at
// once. Its open popup closes first, and the keyboard in it leaves with it to nowhere, not on along
// the Tab order: whoever keeps the keyboard brings it back where it belongs.
void hideAndDelete(QWidget* widget);

// Keeps popup (a menu, a drop-down's list) where it stands against opener while what holds opener
// moves it (rows read again above it, a line shown over it): the popup moves with it, whatever moves
// it, till the popup closes. The keyboard policy has every popup follow what it opened from; where
// place is given (a list's row menu), it places the popup itself once the opener moved.
void followOpener(QWidget* popup, QWidget* opener, std::function<void()> place = {});
