#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QComboBox;
class QObject;
class QWidget;

// A drop-down's open list stays within its window: under its field where it fits there, else above
// it where it fits there, else on the side with more room and no taller than that room (it scrolls).
// The keyboard policy calls it for every popup about to show; one that is no drop-down's list is
// left as it is.
void keepDropDownListInWindow(QWidget* popup);

// Calls then(index) when the user takes a choice from box's open list (a click on it, or Enter
// there), not when the arrows or the wheel change the closed box: a form's next step that follows a
// choice made, as a choice from a search page does. Stops with context.
void onChoiceFromList(QComboBox* box, QObject* context, std::function<void(int index)> then);

// One entry of a drop-down: the text shown and the value it stands for.
struct DropDownEntry {
    QString text;
    QVariant value;
};

// Gives box entries, current the one whose value is current (the first where none has it; an
// invalid current leaves the choice to the box), without a signal. A list read again that did not
// change is left as it is: its current entry and, where it is open, its list and the entry the user
// stands on in it. One that changed while open stays open on the entry the user stood on, found by
// its value (where it went, on the entry now in its row), standing where it stood in the list.
void setDropDownEntries(QComboBox* box, const QList<DropDownEntry>& entries, const QVariant& current = {});
