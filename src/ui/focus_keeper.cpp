#include "ui/focus_keeper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

#include "ui/into_view.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/row_button.h"
#include "ui/tab_order.h"

namespace {

// Where the keyboard last was in one window.
struct Place {
    QPointer<QWidget> window;
    QPointer<QWidget> widget;
    QPointer<QWidget> scope;
    QRect rect;              // in the scope
    bool marked = false;     // its focus mark showed
    bool card = false;       // it was a card of a list
    bool givenBack = false;  // a closed page gives it back (see returnNear)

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
    // Where the widget stood, for its screen rebuilding it meanwhile.
    QPointer<QWidget> scope;
    QRect rect;
    bool card = false;
    bool due = false;  // enabled again: takes the keyboard back on the next turn
};

// The widgets under root within its window (not those of a dialog it holds, which may be on its way
// out as the keyboard leaves it).
void widgetsOfWindow(const QWidget* root, QList<QWidget*>& widgets) {
    for (QObject* child : root->children()) {
        auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        if (widget && !widget->isWindow()) {
            widgets.append(widget);
            widgetsOfWindow(widget, widgets);
        }
    }
}

// Whether a widget under root is made and laid out but not shown yet: a layout shows what it is
// given on the next turn.
bool aboutToShow(const QWidget* root) {
    QList<QWidget*> widgets;
    widgetsOfWindow(root, widgets);
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
        return widget->isHidden() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
               widget->parentWidget()->isVisible();
    });
}

// Whether root shows a progress indicator (a list reading its rows).
bool showsProgress(const QWidget* root) {
    QList<QWidget*> widgets;
    widgetsOfWindow(root, widgets);
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
        return qobject_cast<const BusyIndicator*>(widget) && widget->isVisible();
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
// for a card a card comes first, so that the keyboard stays in a list that got shorter. A list whose
// last row went keeps it on the sentence shown in its place (else the back arrow or the side of the
// page would take it); another list's sentence only where the screen has no stop left.
struct Nearest {
    QWidget* widget = nullptr;
    bool overlaps = false;  // it stands where the lost one stood
};

// What may take the keyboard in a screen: a stop, or a list's sentence standing in for it.
QWidget* keyboardPlace(QWidget* widget, bool& standIn) {
    standIn = false;
    if (!widget->isVisible() || !widget->isEnabled()) {
        return nullptr;
    }
    if (isTabStop(widget) || tab_order_detail::isRestingEntry(widget)) {
        return widget;
    }
    const auto* list = qobject_cast<const PlaceholderView*>(widget);
    standIn = list && list->standIn();
    return standIn ? list->standIn() : nullptr;
}

Nearest nearestStop(QWidget* scope, const QRect& rect, bool preferCards) {
    QWidget* best = nullptr;
    std::tuple<bool, bool, qint64, qint64> bestDistance{true, true, std::numeric_limits<qint64>::max(), 0};
    QList<QWidget*> widgets;
    widgetsOfWindow(scope, widgets);
    for (QWidget* candidate : std::as_const(widgets)) {
        bool standIn = false;
        QWidget* widget = keyboardPlace(candidate, standIn);
        if (!widget) {
            continue;
        }
        const QRect place(widget->mapTo(scope, QPoint(0, 0)), widget->size());
        const qint64 apart = gap(place, rect);
        // A list's sentence where the list stood is where the keyboard was; one elsewhere comes last.
        const std::tuple<bool, bool, qint64, qint64> distance{standIn && apart > 0,
                                                              preferCards && !qobject_cast<ListTile*>(widget),
                                                              apart, centreDistance(place, rect)};
        if (distance < bestDistance) {
            best = widget;
            bestDistance = distance;
        }
    }
    return {best, best && std::get<2>(bestDistance) == 0};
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
        stopWaiting(widget->window());
    }

    // The keyboard put at widget on purpose (a screen's next step, a page giving it back): kept
    // there, and no button waiting to take it back does.
    void placed(QWidget* widget) {
        record(widget);
        if (!m_moving) {
            stopWaiting(widget->window());
        }
    }

    void enabledChanged(QWidget* widget) {
        if (!widget->isEnabled()) {
            refresh(widget);
            // In a window that is not active (a dialog just closed, its window not yet active
            // again) Qt moves the keyboard without a word: the keeper looks for itself.
            if (keeps(widget) && !waitNearDisabled(widget, widget->window()->focusWidget())) {
                checkLater();
            }
            return;
        }
        for (Waiting& waiting : m_waiting) {
            if (waiting.widget == widget && !waiting.due) {
                // Once the change has gone through the widget and its children. Not tied to the
                // widget: its screen may rebuild it within this very turn (its page read at once),
                // and the keyboard is then due at the one made in its place. Till then it still
                // waits (see waitedFor()).
                waiting.due = true;
                QTimer::singleShot(0, this, &FocusKeeper::takeBackDue);
            }
        }
    }

    // widget was hidden: when it held the keyboard, as above.
    void hidden(QWidget* widget) {
        if (keeps(widget)) {
            refresh(widget);
            checkLater();
        }
    }

    QWidget* keptAt(const QWidget* window) const {
        const Place* place = placeOf(window);
        return place ? place->widget : nullptr;
    }

    // Whether widget is where the keyboard is kept in its window.
    bool keeps(const QWidget* widget) const {
        const Place* place = placeOf(widget->window());
        return place && place->widget == widget;
    }

    // The keyboard is to come back near spot in scope once the screen has put up what it rebuilds.
    void returnNear(QWidget* scope, const KeyboardSpot& spot) {
        QWidget* window = scope->window();
        Place* place = placeOf(window);
        if (!place) {
            m_places.append(Place{window, {}, {}, {}});
            place = &m_places.last();
        }
        *place = Place{window, nullptr, scope, spot.place, spot.marked, spot.card, true};
        checkLater();
    }

    // Where the keyboard was in scope when it was lost from there, and is still to be placed.
    std::optional<KeyboardSpot> lostSpotIn(const QWidget* scope) const {
        for (const Place& place : m_places) {
            if (place.window == scope->window() && place.lost() && place.scope &&
                (place.scope == scope || scope->isAncestorOf(place.scope))) {
                return KeyboardSpot{nullptr, {}, place.rect, place.card, place.marked, false};
            }
        }
        return std::nullopt;
    }

    // The button the keyboard stands in window for, waiting for it to take it back: while the
    // keyboard is at its stand, or lost with it (its list hidden to be read again), up to the turn
    // the button takes it back.
    QWidget* waitedFor(const QWidget* window) const {
        for (const Waiting& waiting : m_waiting) {
            const bool standing = waiting.stand && waiting.stand->isVisible();
            if (waiting.widget && waiting.widget->window() == window &&
                (!standing || window->focusWidget() == waiting.stand)) {
                return waiting.widget;
            }
        }
        return nullptr;
    }

    // Where the keyboard was lost in widget's window, in widget's coordinates, while it is still to
    // be brought back there.
    std::optional<QRect> lostAt(const QWidget* widget) const {
        for (const Place& place : m_places) {
            if (place.window == widget->window() && place.lost() && place.scope &&
                (place.scope == widget || place.scope->isAncestorOf(widget))) {
                return QRect(widget->mapFrom(place.scope, place.rect.topLeft()), place.rect.size());
            }
        }
        return std::nullopt;
    }

    void watchMaking(QWidget* area, std::function<bool()> making) {
        m_makers.removeIf([](const Maker& maker) { return !maker.area; });
        m_makers.append(Maker{area, std::move(making)});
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
        place->givenBack = false;
    }

private:
    // Where the kept widget stands now that it goes (hidden, disabled): the view may have scrolled
    // since the keyboard came to it.
    void refresh(const QWidget* widget) {
        Place* place = placeOf(widget->window());
        if (place && place->widget == widget && place->scope && place->scope->isAncestorOf(widget)) {
            place->rect = QRect(widget->mapTo(place->scope, QPoint(0, 0)), widget->size());
        }
    }

    // A list making its rows down to the place it keeps.
    struct Maker {
        QPointer<QWidget> area;
        std::function<bool()> making;
    };

    // Whether a shown list in scope is still making its rows down to its place.
    bool makingIn(const QWidget* scope) const {
        return std::any_of(m_makers.cbegin(), m_makers.cend(), [scope](const Maker& maker) {
            return maker.area && maker.area->isVisible() && scope->isAncestorOf(maker.area) && maker.making();
        });
    }

    Place* placeOf(const QWidget* window) {
        for (Place& place : m_places) {
            if (place.window == window) {
                return &place;
            }
        }
        return nullptr;
    }
    const Place* placeOf(const QWidget* window) const {
        return const_cast<FocusKeeper*>(this)->placeOf(window);
    }

    void changed(QWidget* old, QWidget* now) {
        // Put there by the keeper itself.
        if (m_moving) {
            return;
        }
        // The old widget may be on its way out (the keyboard leaves a widget as it is deleted): it
        // is not looked at; its place was taken when the keyboard came to it.
        if (now) {
            const Place* place = placeOf(now->window());
            if (!place || !place->lost()) {
                record(now);
                return;
            }
        }
        // A button disabled under the keyboard: Qt passes the keyboard on first (a scroll area
        // scrolled to where it put it), then the button hears of it, and the keeper has the keyboard
        // wait near by (see enabledChanged()) with the view as it stands.
        if (disabledUnderKeyboard(old, now)) {
            return;
        }
        // The keyboard went with its widget (to nowhere, or on to whatever Qt found next): once the
        // screen has done this turn's rebuilding, it comes back to the stop nearest to where it was.
        checkLater();
    }

    void stopWaiting(const QWidget* window) {
        m_waiting.removeIf(
            [window](const Waiting& waiting) { return !waiting.stand || waiting.stand->window() == window; });
    }

    // Moves the keyboard as the keeper's own step (none of the user's, nor a screen's).
    // A stand where the keyboard only waits for a button moves no view: the page stays where the
    // button was pressed (a list's current row far above it would scroll the page away meanwhile).
    void moveOwn(QWidget* widget, bool marked, bool reveal = true) {
        const bool moving = std::exchange(m_moving, true);
        const into_view_detail::HoldStill still(!reveal);
        moveKeyboardTo(widget, marked);
        m_moving = moving;
    }

    void checkLater() {
        if (!m_checking) {
            m_checking = true;
            m_userActed = false;
            QTimer::singleShot(0, this, &FocusKeeper::check);
        }
    }

    // The place of old, the keyboard's widget, where it was disabled under the keyboard (the
    // keyboard gone, if anywhere, within its window); null otherwise.
    const Place* disabledUnderKeyboard(QWidget* old, QWidget* now) const {
        const Place* place = old ? placeOf(old->window()) : nullptr;
        const bool disabled = place && place->widget == old && !old->isEnabled() && old->isVisible() &&
                              (!now || now->window() == old->window());
        return disabled ? place : nullptr;
    }

    // A button disabled under the keyboard while its work runs (a save writing): its screen stands
    // as it was, so the keyboard waits at the nearest stop of the screen at once, never passing
    // through the side menu (where a page that then closes would leave it). True when it did.
    bool waitNearDisabled(QWidget* old, QWidget* now) {
        const Place* place = disabledUnderKeyboard(old, now);
        if (!place || !place->scope || !place->scope->isVisible()) {
            return false;
        }
        const Place disabled = *place;
        QWidget* stand = nearestStop(disabled.scope, disabled.rect, disabled.card).widget;
        if (!stand) {
            return false;
        }
        moveOwn(stand, disabled.marked, false);
        waitAt(disabled, stand);
        return true;
    }

    // Whether the screen of a lost place is still putting its new part up: a list makes its rows
    // down to its place a batch a turn (waited for, however many turns), a widget put in a shown
    // layout shows on a later turn, a page on its way in may wait for a turn of its own. Until
    // something stands where the lost widget stood, a few turns are given.
    enum class Settling { Done, Showing, Reading, Making };
    Settling settling() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Settling state = Settling::Done;
        for (const Place& place : std::as_const(m_places)) {
            if (!place.lost() || !place.scope || !place.scope->isVisible()) {
                continue;
            }
            if (makingIn(place.scope)) {
                return Settling::Making;
            }
            // Its progress indicator shows while it reads what it will put up.
            if (showsProgress(place.scope)) {
                return Settling::Reading;
            }
            if (aboutToShow(place.scope) || !nearestStop(place.scope, place.rect, place.card).overlaps) {
                state = Settling::Showing;
            }
        }
        return state;
    }

    void check() {
        m_places.removeIf([](const Place& place) { return !place.window; });
        constexpr int kTurnsToSettle = 8;
        // A read lasts what the database takes: looked at again every little while, for some seconds.
        constexpr int kReadingPollMs = 40;
        constexpr int kReadingPolls = 250;
        switch (settling()) {
            case Settling::Making:
                // What the list has made is what counts: the turns to show it start once it is done.
                m_turns = 0;
                QTimer::singleShot(0, this, &FocusKeeper::check);
                return;
            case Settling::Reading:
                if (++m_polls < kReadingPolls) {
                    QTimer::singleShot(kReadingPollMs, this, &FocusKeeper::check);
                    return;
                }
                break;
            case Settling::Showing:
                if (++m_turns < kTurnsToSettle) {
                    QTimer::singleShot(0, this, &FocusKeeper::check);
                    return;
                }
                break;
            case Settling::Done:
                break;
        }
        m_turns = 0;
        m_polls = 0;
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
                moveOwn(place.widget, place.marked);
                continue;
            }
            QWidget* target = place.lost() && place.scope && place.scope->isVisible()
                                  ? nearestStop(place.scope, place.rect, place.card).widget
                                  : nullptr;
            const bool disabled = place.widget && place.widget->isVisible() && !place.widget->isEnabled();
            if (target) {
                moveOwn(target, place.marked, !disabled);
                if (place.givenBack) {
                    keepInView(target);
                }
                if (disabled) {
                    waitAt(place, target);
                }
            } else if (focus) {
                record(focus);
            }
        }
    }

    // The keyboard waits at stand for the disabled widget of place to take it back. Waiting at a
    // button disabled in its turn (a row of them disabled at once): the first one still waits, now
    // at the new stand.
    void waitAt(const Place& disabled, QWidget* stand) {
        const auto waiting =
            std::find_if(m_waiting.begin(), m_waiting.end(),
                         [&disabled](const Waiting& entry) { return entry.stand == disabled.widget; });
        if (waiting != m_waiting.end()) {
            waiting->stand = stand;
            return;
        }
        m_waiting.append(
            Waiting{disabled.widget, stand, disabled.marked, disabled.scope, disabled.rect, disabled.card});
        // Gone while the keyboard waits for it (its screen rebuilt it): see takeBack().
        connect(disabled.widget, &QObject::destroyed, this,
                [this] { QTimer::singleShot(0, this, &FocusKeeper::waitedGone); });
    }

    void takeBackDue() {
        QList<Waiting> due;
        for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
            if (m_waiting.at(i).due) {
                due.append(m_waiting.takeAt(i));
            }
        }
        for (const Waiting& waiting : std::as_const(due)) {
            takeBack(waiting);
        }
    }

    void waitedGone() {
        for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
            if (!m_waiting.at(i).widget) {
                takeBack(m_waiting.takeAt(i));
            }
        }
    }

    // A button enabled again takes the keyboard back, unless the user or a screen moved it meanwhile
    // (which ends the wait); one that its screen rebuilt meanwhile gives it to the stop nearest to
    // where it stood, once the screen has put that up.
    void takeBack(const Waiting& waiting) {
        QWidget* widget = waiting.widget;
        if (widget && widget->isVisible() && widget->isEnabled()) {
            moveOwn(widget, waiting.marked);
        } else if (waiting.scope) {
            returnNear(waiting.scope,
                       KeyboardSpot{nullptr, {}, waiting.rect, waiting.card, waiting.marked, false});
        }
    }

    QList<Place> m_places;
    QList<Waiting> m_waiting;
    QList<Maker> m_makers;
    bool m_moving = false;
    bool m_checking = false;
    bool m_userActed = false;  // since the keyboard was lost
    int m_turns = 0;
    int m_polls = 0;
};

QPointer<FocusKeeper> g_keeper;
// Set while moveKeyboardTo() gives the keyboard: a move on purpose, not one Qt made on its own.
bool g_movingOnPurpose = false;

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

KeyboardSpot keyboardSpotIn(const QWidget* screen) {
    QWidget* focus = screen->window()->focusWidget();
    if (!focus || !screen->isAncestorOf(focus)) {
        return g_keeper ? g_keeper->lostSpotIn(screen).value_or(KeyboardSpot{}) : KeyboardSpot{};
    }
    const auto* view = qobject_cast<const QAbstractItemView*>(focus);
    return {focus,
            view ? currentRowMark(view) : RowMark{},
            QRect(focus->mapTo(screen, QPoint(0, 0)), focus->size()),
            qobject_cast<ListTile*>(focus) != nullptr,
            keyboardMarkShown(focus),
            view && keyboardOnRowButton(view)};
}

void returnKeyboard(QWidget* screen, const KeyboardSpot& spot) {
    QWidget* widget = spot.widget;
    if (widget && widget->isVisible() && widget->isEnabled() && screen->isAncestorOf(widget)) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (view && spot.row.isValid()) {
            makeCurrentAgain(view, spot.row);
        }
        moveKeyboardTo(widget, spot.marked);
        keepInView(widget);
        if (view && spot.onButton) {
            setKeyboardOnRowButton(view, true);
        }
    } else if (g_keeper) {
        g_keeper->returnNear(screen, spot);
    }
}

void watchRowMaking(QWidget* area, std::function<bool()> making) {
    focus_keeper_detail::start();
    g_keeper->watchMaking(area, std::move(making));
}

bool keyboardBelongsIn(const QWidget* widget) {
    const QWidget* focus = widget->window()->focusWidget();
    if (!focus || !focus->isVisible() || widget->isAncestorOf(focus)) {
        return true;
    }
    return g_keeper && g_keeper->lostSpotIn(widget).has_value();
}

QWidget* buttonKeyboardWaitsFor(const QWidget* widget) {
    return g_keeper ? g_keeper->waitedFor(widget->window()) : nullptr;
}

std::optional<QRect> keyboardLostAt(const QWidget* widget) {
    return g_keeper && !g_movingOnPurpose ? g_keeper->lostAt(widget) : std::nullopt;
}

QWidget* keyboardKeptAt(const QWidget* widget) {
    return g_keeper ? g_keeper->keptAt(widget->window()) : nullptr;
}

bool keyboardOnItsWayBack(const QWidget* widget) {
    return g_keeper && !g_movingOnPurpose && g_keeper->lostSpotIn(widget->window()).has_value();
}

void moveKeyboardTo(QWidget* widget, bool shown) {
    {
        const QScopedValueRollback onPurpose(g_movingOnPurpose, true);
        widget->setFocus(Qt::TabFocusReason);
    }
    // Set here too: a window that is not active hears of no focus change, and marks nothing.
    setKeyboardMarkShown(widget, shown);
    bringIntoView(widget);
    // Put there on purpose: kept, where it now stands in view, even while the window waits to take
    // the keyboard back.
    if (g_keeper) {
        g_keeper->placed(widget);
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

void hidden(QWidget* widget) {
    if (g_keeper) {
        g_keeper->hidden(widget);
    }
}

}  // namespace focus_keeper_detail
