#include "ui/focus_keeper.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <tuple>

#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/tab_order.h"

namespace {

// Where the keyboard last was in one window.
struct Place {
    QPointer<QWidget> window;
    QPointer<QWidget> widget;
    QPointer<QWidget> scope;
    QRect rect;           // in the scope
    bool marked = false;  // its focus mark showed
    bool card = false;    // it was a card of a list

    // The widget went (deleted, hidden, disabled or moved out of its screen).
    bool lost() const {
        return !widget || !widget->isVisible() || !widget->isEnabled() ||
               (scope && !scope->isAncestorOf(widget));
    }
};

// A button disabled while its work runs (a save, a question sent): the keyboard waits at a stop
// nearby and comes back to it once it is enabled again, unless the user has moved on.
struct Waiting {
    QPointer<QWidget> widget;
    QPointer<QWidget> stand;  // where the keyboard waits
    bool marked = false;
};

// Whether a widget under root is made and laid out but not shown yet: a layout shows what it is
// given on the next turn.
bool aboutToShow(const QWidget* root) {
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
        return widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
               !widget->isWindow() && widget->parentWidget()->isVisible();
    });
}

// How far apart two rectangles stand: zero when they overlap.
qint64 gap(const QRect& a, const QRect& b) {
    const qint64 dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const qint64 dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx * dx + dy * dy;
}

qint64 centreDistance(const QRect& a, const QRect& b) {
    const QPoint d = a.center() - b.center();
    return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
}

// The Tab stop of scope nearest to rect; a card of a list counts though another card takes Tab, and
// for a card a card comes first, so that the keyboard stays in a list that got shorter.
struct Nearest {
    QWidget* widget = nullptr;
    bool overlaps = false;  // it stands where the lost one stood
};

Nearest nearestStop(QWidget* scope, const QRect& rect, bool preferCards) {
    QWidget* best = nullptr;
    std::tuple<bool, qint64, qint64> bestDistance{true, std::numeric_limits<qint64>::max(), 0};
    for (QWidget* widget : scope->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != scope->window() ||
            !(isTabStop(widget) || tab_order_detail::isRestingCard(widget))) {
            continue;
        }
        const QRect place(widget->mapTo(scope, QPoint(0, 0)), widget->size());
        const std::tuple<bool, qint64, qint64> distance{preferCards && !qobject_cast<ListTile*>(widget),
                                                        gap(place, rect), centreDistance(place, rect)};
        if (distance < bestDistance) {
            best = widget;
            bestDistance = distance;
        }
    }
    return {best, best && std::get<1>(bestDistance) == 0};
}

class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::changed);
    }

    // The user works on widget (a key pressed on it, a click that gave it the keyboard): that is
    // where the keyboard is kept, whatever was lost before, and a button waiting to take the
    // keyboard back leaves it there.
    void userAt(QWidget* widget) {
        m_userActed = true;
        record(widget);
        m_waiting.removeIf([widget](const Waiting& waiting) { return waiting.stand == widget; });
    }

    void enabledChanged(QWidget* widget) {
        if (!widget->isEnabled()) {
            return;
        }
        for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
            if (m_waiting.at(i).widget == widget) {
                // Once the change has gone through the widget and its children.
                QTimer::singleShot(0, widget, [this, waiting = m_waiting.takeAt(i)] { takeBack(waiting); });
            }
        }
    }

    void record(QWidget* widget) {
        QWidget* window = widget->window();
        Place* place = placeOf(window);
        if (!place) {
            m_places.append(Place{window, {}, {}, {}});
            place = &m_places.last();
        }
        place->widget = widget;
        place->scope = keyboardScope(widget);
        place->rect = QRect(widget->mapTo(place->scope, QPoint(0, 0)), widget->size());
        place->marked = keyboardMarkShown(widget);
        place->card = qobject_cast<ListTile*>(widget) != nullptr;
    }

private:
    Place* placeOf(const QWidget* window) {
        for (Place& place : m_places) {
            if (place.window == window) {
                return &place;
            }
        }
        return nullptr;
    }

    void changed(QWidget*, QWidget* now) {
        // Anywhere else than where a button waits to take it back: that button leaves it there.
        m_waiting.removeIf([now](const Waiting& waiting) {
            return !waiting.stand ||
                   (now && now != waiting.stand && now->window() == waiting.stand->window());
        });
        // The old widget may be on its way out (the keyboard leaves a widget as it is deleted): it
        // is not looked at; its place was taken when the keyboard came to it.
        if (now) {
            const Place* place = placeOf(now->window());
            if (!place || !place->lost()) {
                record(now);
                return;
            }
        }
        // The keyboard went with its widget (to nowhere, or on to whatever Qt found next): once the
        // screen has done this turn's rebuilding, it comes back to the stop nearest to where it was.
        if (!m_checking) {
            m_checking = true;
            m_userActed = false;
            QTimer::singleShot(0, this, &FocusKeeper::check);
        }
    }

    // Whether the screen of a lost place is still putting its new part up: a widget put in a shown
    // layout shows on a later turn, a page on its way in may wait for a turn of its own. Until
    // something stands where the lost widget stood, a few turns are given.
    bool settling() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return std::any_of(m_places.cbegin(), m_places.cend(), [](const Place& place) {
            if (!place.lost() || !place.scope || !place.scope->isVisible()) {
                return false;
            }
            return aboutToShow(place.scope) || !nearestStop(place.scope, place.rect, place.card).overlaps;
        });
    }

    void check() {
        m_places.removeIf([](const Place& place) { return !place.window; });
        constexpr int kTurnsToSettle = 8;
        if (++m_turns < kTurnsToSettle && settling()) {
            QTimer::singleShot(0, this, &FocusKeeper::check);
            return;
        }
        m_turns = 0;
        m_checking = false;
        // Copies: giving the keyboard emits signals whose handlers may change what is kept.
        const QList<Place> places = m_places;
        for (const Place& place : places) {
            QWidget* focus = QApplication::focusWidget();
            if (!place.window || (focus && focus->window() != place.window)) {
                // Another window (a dialog) has it; this one's place waits for its return.
                continue;
            }
            // Back before the screen settled (a short busy spell): where Qt put the keyboard meanwhile
            // was none of the user's doing.
            if (!place.lost() && focus != place.widget && !m_userActed) {
                moveKeyboardTo(place.widget, place.marked);
                continue;
            }
            QWidget* target = place.lost() && place.scope && place.scope->isVisible()
                                  ? nearestStop(place.scope, place.rect, place.card).widget
                                  : nullptr;
            const bool disabled = place.widget && place.widget->isVisible() && !place.widget->isEnabled();
            if (target) {
                moveKeyboardTo(target, place.marked);
                if (disabled) {
                    m_waiting.append({place.widget, target, place.marked});
                }
            } else if (focus) {
                record(focus);
            }
        }
    }

    // A button enabled again takes the keyboard back from where it waited, if it is still there.
    void takeBack(const Waiting& waiting) {
        QWidget* widget = waiting.widget;
        if (widget && waiting.stand && widget->isVisible() && widget->isEnabled() &&
            widget->window()->focusWidget() == waiting.stand) {
            moveKeyboardTo(widget, waiting.marked);
        }
    }

    QList<Place> m_places;
    QList<Waiting> m_waiting;
    bool m_checking = false;
    bool m_userActed = false;  // since the keyboard was lost
    int m_turns = 0;
};

QPointer<FocusKeeper> g_keeper;

}  // namespace

QWidget* keyboardScope(const QWidget* widget) {
    auto* node = const_cast<QWidget*>(widget);
    for (; !node->isWindow(); node = node->parentWidget()) {
        if (qobject_cast<Navigator*>(node->parentWidget())) {
            return node;
        }
    }
    return node;
}

void moveKeyboardTo(QWidget* widget, bool shown) {
    widget->setFocus(Qt::TabFocusReason);
    // Put there on purpose: kept, even while the window waits to take the keyboard back.
    if (g_keeper) {
        g_keeper->record(widget);
    }
    if (!shown) {
        setKeyboardMarkShown(widget, false);
    }
    // As Tab shows it: every scroll area it stands in scrolls it into view.
    for (QWidget* node = widget->parentWidget(); node && !node->isWindow(); node = node->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(node);
            scroll && scroll->widget() && scroll->widget()->isAncestorOf(widget)) {
            scroll->ensureWidgetVisible(widget, 16, 16);
        }
    }
}

bool moveKeyboardToFirstStop(QWidget* root, bool shown) {
    flushTabPlacement();
    QWidget* first = root->isVisible() ? firstTabStop(root) : nullptr;
    if (first) {
        moveKeyboardTo(first, shown);
    }
    return first != nullptr;
}

void giveKeyboardTo(QWidget* widget) {
    if (!widget->isVisible() || !widget->isEnabled() || widget->focusPolicy() == Qt::NoFocus) {
        return;
    }
    QWidget* focus = widget->window()->focusWidget();
    const bool lost = !focus || !focus->isVisible();
    if (lost || keyboardScope(widget)->isAncestorOf(focus)) {
        moveKeyboardTo(widget, lost || keyboardMarkShown(focus));
    }
}

namespace focus_keeper_detail {

void start() {
    if (!g_keeper) {
        g_keeper = new FocusKeeper(qApp);
    }
}

void userAt(QWidget* widget) {
    if (g_keeper) {
        g_keeper->userAt(widget);
    }
}

void enabledChanged(QWidget* widget) {
    if (g_keeper) {
        g_keeper->enabledChanged(widget);
    }
}

}  // namespace focus_keeper_detail
