#include "ui/keyboard_policy.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <optional>
#include <utility>

#include "ui/accessible_rows.h"
#include "ui/current_row.h"
#include "ui/drop_down_list.h"
#include "ui/focus_keeper.h"
#include "ui/into_view.h"
#include "ui/list_ends.h"
#include "ui/number_fields.h"
#include "ui/open_popup.h"
#include "ui/tab_order.h"
#include "ui/theme.h"

namespace {

bool isValueField(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// A list keeps its current row as its rows are read again; a drop-down's open list follows its
// drop-down's choice instead.
void keepRow(QAbstractItemView* view) {
    if (view->window()->windowType() != Qt::Popup) {
        keepCurrentRow(view);
    }
}

// Widgets whose focus mark the style sheet draws: they are styled again when it changes.
bool styledMark(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           (widget->inherits("QFrame") && !qobject_cast<const QAbstractScrollArea*>(widget));
}

// Whether the keyboard came by the keyboard or was put there by code, not by a click, a popup closing
// or the window coming back.
bool movedOnPurpose(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

// The focus mark as the keyboard came to widget: shown for the keyboard, not for a click.
void markArrival(QWidget* widget, Qt::FocusReason reason) {
    bool shown = false;
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            shown = true;
            break;
        case Qt::MouseFocusReason:
            break;
        default:
            // The keyboard came back (a popup or a dialog closed): the mark stays as it was, and
            // shows where no click put the keyboard (a window opening on its first choice).
            if (widget->property(kKeyFocusProperty).isValid()) {
                return;
            }
            shown = true;
            break;
    }
    setKeyboardMarkShown(widget, shown);
}

// The list step a key stands for, whatever the modifiers.
std::optional<ListStep> stepOfKey(int key) {
    switch (key) {
        case Qt::Key_Up:
            return ListStep::Previous;
        case Qt::Key_Down:
            return ListStep::Next;
        case Qt::Key_Home:
            return ListStep::First;
        case Qt::Key_End:
            return ListStep::Last;
        case Qt::Key_PageUp:
            return ListStep::PagePrevious;
        case Qt::Key_PageDown:
            return ListStep::PageNext;
        default:
            return std::nullopt;
    }
}

// A key that only changes the next one (Shift, Ctrl, Alt ...).
bool isModifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr;
}

bool isEndStep(ListStep step) {
    return step == ListStep::First || step == ListStep::Last;
}

// Where an arrow, Home or End (Ctrl or not), Page Up or Page Down takes the keyboard in a list, from
// widget; an input field keeps them for its value and its text.
std::optional<ListStep> listStepOf(const QWidget* widget, const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const std::optional<ListStep> step = stepOfKey(event->key());
    if (!step || isInputField(widget) ||
        (modifiers && !(isEndStep(*step) && modifiers == Qt::ControlModifier))) {
        return std::nullopt;
    }
    return step;
}

// Where Ctrl+Home or Ctrl+End, Page Up or Page Down takes the keyboard from an input field in a
// column of such fields (a quantity a row); Home, End and the arrows are the field's own.
std::optional<ListStep> fieldStepOf(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const std::optional<ListStep> step = stepOfKey(event->key());
    const bool page = step == ListStep::PagePrevious || step == ListStep::PageNext;
    if (step && ((isEndStep(*step) && modifiers == Qt::ControlModifier) || (page && !modifiers))) {
        return step;
    }
    return std::nullopt;
}

// What heads a list's page shows with its first entry, what trails it with its last.
void revealEdgeOfStep(QWidget* widget, ListStep step) {
    if (isEndStep(step)) {
        revealWithEdge(widget, step == ListStep::First ? PageEdge::Top : PageEdge::End);
    }
}

// A key that acts where it falls: presses a button, opens a card or a row, submits a field, closes a
// dialog or leaves a page.
bool actsOnce(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape;
}

// Whether widget types key into its text, as many times as it is held (spaces, a note's new lines).
bool typesKey(const QWidget* widget, int key) {
    const auto* note = qobject_cast<const QPlainTextEdit*>(widget);
    const auto* rich = qobject_cast<const QTextEdit*>(widget);
    if ((note && !note->isReadOnly()) || (rich && !rich->isReadOnly())) {
        return key != Qt::Key_Escape;
    }
    if (key != Qt::Key_Space) {
        return false;
    }
    const auto* line = qobject_cast<const QLineEdit*>(widget);
    const auto* box = qobject_cast<const QComboBox*>(widget);
    return (line && !line->isReadOnly()) || (box && box->isEditable()) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// The presses of a held key after its first. Qt flags them, all but one whose release and press it
// read apart (the window under the key changing, a busy moment): the platform gives a repeat's release
// and press one moment, which no two presses of a hand share.
class KeyRepeats {
public:
    void released(const QKeyEvent* event) {
        if (event->nativeScanCode() != 0) {
            m_key = event->key();
            m_at = event->timestamp();
        }
    }
    bool repeats(const QKeyEvent* event) const {
        return event->isAutoRepeat() ||
               (event->nativeScanCode() != 0 && event->key() == m_key && event->timestamp() == m_at);
    }

private:
    int m_key = 0;
    quint64 m_at = 0;
};

class KeyboardPolicy : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:
                if (!std::exchange(m_applicationStands, true)) {
                    // The first widget shown: the application stands, with Qt's own list interfaces.
                    installListAccessible();
                }
                if (watched->isWidgetType()) {
                    polished(static_cast<QWidget*>(watched));
                }
                break;
            case QEvent::FocusIn:
                if (watched->isWidgetType()) {
                    auto* widget = static_cast<QWidget*>(watched);
                    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                    markArrival(widget, reason);
                    tab_order_detail::entryFocused(widget);
                    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
                        // Its rows may have come from a model set after it was styled.
                        keepRow(view);
                    }
                    if (movedOnPurpose(reason)) {
                        bringIntoView(widget, false);
                    }
                    if (reason == Qt::MouseFocusReason) {
                        focus_keeper_detail::userAt(widget);
                    }
                }
                break;
            case QEvent::KeyRelease:
                m_repeats.released(static_cast<QKeyEvent*>(event));
                break;
            case QEvent::MouseButtonPress:
                into_view_detail::userActed();
                m_byKeyboard = false;
                break;
            case QEvent::MouseButtonRelease:
                m_byKeyboard = false;
                break;
            case QEvent::ShortcutOverride:
                // Taken as a key (swallowed below), a held Esc leaves no page by its shortcut. Nor
                // does the Esc that closes an open popup (a drop-down's list, a menu): a drop-down's
                // list closed as Qt asked about the key, and the page's Esc matched then. The key
                // goes on to the popup, which closes itself.
                if ((watched->isWidgetType() && heldDown(static_cast<QWidget*>(watched), event)) ||
                    closesPopup(static_cast<QKeyEvent*>(event))) {
                    event->accept();
                    return true;
                }
                break;
            case QEvent::KeyPress:
                m_byKeyboard = true;
                if (watched->isWidgetType()) {
                    auto* widget = static_cast<QWidget*>(watched);
                    // Only the first press of a held key acts: the opener a dialog gave the keyboard
                    // back to is not pressed again by the key that closed the dialog.
                    return heldDown(widget, event) || keyPressed(widget, static_cast<QKeyEvent*>(event));
                }
                break;
            case QEvent::EnabledChange:
                if (watched->isWidgetType()) {
                    focus_keeper_detail::enabledChanged(static_cast<QWidget*>(watched));
                }
                break;
            case QEvent::Hide:
                if (watched->isWidgetType()) {
                    focus_keeper_detail::hidden(static_cast<QWidget*>(watched));
                }
                break;
            case QEvent::Show:
                if (watched->isWidgetType() && static_cast<QWidget*>(watched)->windowType() == Qt::Popup) {
                    auto* popup = static_cast<QWidget*>(watched);
                    keepDropDownListInWindow(popup);
                    followOpener(popup, popup->parentWidget());
                }
                if (auto* menu = qobject_cast<QMenu*>(watched); menu && m_byKeyboard) {
                    highlightFirstEntry(menu);
                }
                break;
            case QEvent::Wheel:
                into_view_detail::userActed();
                if (isValueField(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
                    scrollUnder(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // A repeat of a key that acts, where it would act rather than type.
    bool heldDown(const QWidget* widget, const QEvent* event) const {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return actsOnce(key->key()) && m_repeats.repeats(key) && !typesKey(widget, key->key());
    }

    // An Esc while a popup is open: the popup's alone.
    static bool closesPopup(const QKeyEvent* event) {
        return event->matches(QKeySequence::Cancel) && QApplication::activePopupWidget();
    }

    static void polished(QWidget* widget) {
        if (isValueField(widget) && widget->focusPolicy() == Qt::WheelFocus) {
            // The wheel passing over a field must not give it the keyboard (and so its value).
            widget->setFocusPolicy(Qt::StrongFocus);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            view->setTabKeyNavigation(false);
            keepRow(view);
        } else if (qobject_cast<QScrollArea*>(widget)) {
            // What it holds takes Tab, and it scrolls to them; a stop of its own would show nothing.
            widget->setFocusPolicy(Qt::NoFocus);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty() && button->accessibleName().isEmpty()) {
                button->setAccessibleName(button->toolTip());
            }
            // A click gives it the keyboard, as it does a push button: the page or dialog the click
            // opens gives the keyboard back to it (a tool button would leave it where it was).
            if (button->focusPolicy() == Qt::TabFocus) {
                button->setFocusPolicy(Qt::StrongFocus);
            }
        }
        placeByTree(widget);
        tab_order_detail::entryPolished(widget);
    }

    // Up and Down in a number field belong to its value, not to the list or page it stands in: it
    // goes one up or down (never below zero), as typed, so the field's own handlers hear of it.
    static bool stepNumber(QWidget* widget, const QKeyEvent* event) {
        auto* field = qobject_cast<QLineEdit*>(widget);
        const bool step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
        if (!isNumberField(field) || !step || (event->modifiers() & ~Qt::KeypadModifier) ||
            field->isReadOnly()) {
            return false;
        }
        const std::optional<QString> stepped =
            steppedNumberText(field->text(), event->key() == Qt::Key_Up ? 1 : -1);
        if (stepped && *stepped != field->text()) {
            field->selectAll();
            field->insert(*stepped);
        }
        return true;
    }

    // A menu opened from the keyboard shows its first entry highlighted, as desktop menus do: Enter
    // takes it, the arrows go on from it.
    static void highlightFirstEntry(QMenu* menu) {
        if (menu->activeAction()) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                return;
            }
        }
    }

    // A wheel over a field without the keyboard scrolls what lies under it, as if the field were not
    // there: the nearest scroll area that can go further that way.
    static void scrollUnder(QWidget* field, QWheelEvent* event) {
        event->accept();
        for (QWidget* node = field->parentWidget(); node && !node->isWindow(); node = node->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(node);
            if (!area) {
                continue;
            }
            QWidget* viewport = area->viewport();
            const QPointF at = viewport->mapFromGlobal(event->globalPosition());
            QWheelEvent passed(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                               event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                               event->source());
            QCoreApplication::sendEvent(viewport, &passed);
            if (passed.isAccepted()) {
                return;
            }
        }
    }

    static bool keyPressed(QWidget* widget, QKeyEvent* event) {
        // Seen again on each parent it is passed up to: only the widget with the keyboard counts.
        if (widget != widget->window()->focusWidget()) {
            return false;
        }
        focus_keeper_detail::userAt(widget);
        into_view_detail::userActed();
        // A key pressed where a click put the keyboard: the user works by the keyboard now.
        setKeyboardMarkShown(widget, true);
        // A key in a field the view has left (its bar dragged away) shows the field first, as an
        // editor shows its caret: what is typed, or where the keys go from, is seen.
        if (isInputField(widget) && !isModifierKey(event->key()) &&
            widget->visibleRegion().boundingRect() != widget->rect()) {
            revealPart(widget, widget->rect());
        }
        if (const std::optional<ListStep> step = listStepOf(widget, event)) {
            if (QWidget* entry = entryAt(widget, *step)) {
                enterEntry(entry, *step);
                moveKeyboardTo(entry);
                revealEdgeOfStep(entry, *step);
                return true;
            }
            // At the list's end the keyboard stays (a heading's button would pass it on as Tab
            // does, a number field change its value), and a page's step shows the page's end;
            // an entry with rows moves among them.
            if (isListEntry(widget)) {
                auto* rows = qobject_cast<QAbstractItemView*>(widget);
                if (!rows && (*step == ListStep::PageNext || *step == ListStep::PagePrevious)) {
                    revealWithEdge(widget, *step == ListStep::PagePrevious ? PageEdge::Top : PageEdge::End);
                }
                if (!rows || stepWithinRows(rows, *step)) {
                    return true;
                }
            }
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && goToListEnd(view, event)) {
            return true;
        }
        if (stepNumber(widget, event)) {
            return true;
        }
        if (const std::optional<ListStep> step = fieldStepOf(event)) {
            if (QWidget* field = fieldAt(widget, *step)) {
                moveKeyboardTo(field);
                revealEdgeOfStep(field, *step);
                return true;
            }
        }
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!enter || !button || (event->modifiers() & ~Qt::KeypadModifier) || !button->isEnabled()) {
            return false;
        }
        // As in every desktop dialog, Space ticks a check box and Enter presses the dialog's main
        // button.
        if ((qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) &&
            qobject_cast<QDialog*>(button->window())) {
            return false;
        }
        button->click();
        return true;
    }

    KeyRepeats m_repeats;
    // The last key or button came from the keyboard.
    bool m_byKeyboard = false;
    bool m_applicationStands = false;
};

QPointer<KeyboardPolicy> g_policy;

}  // namespace

bool keyboardMarkShown(const QWidget* holder) {
    return holder && holder->property(kKeyFocusProperty).toBool();
}

void setKeyboardMarkShown(QWidget* widget, bool shown) {
    if (keyboardMarkShown(widget) == shown) {
        return;
    }
    widget->setProperty(kKeyFocusProperty, shown);
    if (styledMark(widget)) {
        repolish(widget);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        view->viewport()->update();
    } else {
        widget->update();
    }
}

void installKeyboardPolicy() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || g_policy) {
        return;
    }
    g_policy = new KeyboardPolicy(application);
    application->installEventFilter(g_policy);
    focus_keeper_detail::start();
}

// Every program and test that makes widgets has it from its start.
Q_COREAPP_STARTUP_FUNCTION(installKeyboardPolicy)
