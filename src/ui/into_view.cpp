#include "ui/into_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "ui/focus_keeper.h"
#include "ui/long_page.h"
#include "ui/move_watch.h"
#include "ui/tile_list.h"

namespace {

constexpr char kFloating[] = "floatsOver";
// Room kept around what is brought into view: a gap between cards.
constexpr int kMargin = 8;
// At most this far from its button, a message line is that button's answer.
constexpr int kAnswerGap = 24;

// What floats over the bottom of a viewport across the columns of a rect: how far up it reaches
// (the room to keep under the rect), and what reaches there.
struct Cover {
    int height = 0;
    QList<QWidget*> floating;
};

// The cover of rect (in viewport's coordinates).
Cover floatingCover(QWidget* viewport, const QRect& rect) {
    const QWidget* window = viewport->window();
    const QRect view(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    const QRect span(viewport->mapTo(window, rect.topLeft()), rect.size());
    Cover cover;
    // What floats over a page is a child of the page or of a widget holding it (the snack bar's
    // content column).
    for (QWidget* node = viewport; node; node = node->isWindow() ? nullptr : node->parentWidget()) {
        for (QObject* child : node->children()) {
            auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
            if (!widget || !widget->property(kFloating).toBool() || !widget->isVisible() ||
                widget->isAncestorOf(viewport)) {
                continue;
            }
            const QRect over(widget->mapTo(window, QPoint(0, 0)), widget->size());
            const bool acrossRect = over.left() <= span.right() && over.right() >= span.left();
            const bool overBottom = over.center().y() > view.center().y() && over.top() <= view.bottom();
            if (acrossRect && overBottom) {
                cover.height = std::max(cover.height, view.bottom() + 1 - over.top());
                cover.floating.append(widget);
            }
        }
    }
    return cover;
}

// Room under a scroll area's content, by which what has the keyboard at its end scrolls clear of
// what floats over it (a form's last button, a list's last row under a snack bar), kept while that
// floats there. A scroll area's content takes it as a bottom margin and is as much taller, so what it
// lays out stays where it was; a long page or a list of cards takes it under its end.
class RoomUnder : public QObject {
public:
    static constexpr char kName[] = "roomUnder";

    explicit RoomUnder(QAbstractScrollArea* area) : QObject(area), m_area(area) {
        setObjectName(QString::fromLatin1(kName));
    }

    static RoomUnder* of(QAbstractScrollArea* area) {
        // Only this kind carries the name.
        auto* room = static_cast<RoomUnder*>(
            area->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
        return room ? room : new RoomUnder(area);
    }

    // Whether area can take room under its end.
    static bool canGrow(const QAbstractScrollArea* area) {
        if (const auto* scroll = qobject_cast<const QScrollArea*>(area)) {
            return scroll->widget() && scroll->widgetResizable();
        }
        return qobject_cast<const LongPage*>(area) || qobject_cast<const TileListView*>(area);
    }

    // Lets the scroll go further by further pixels, for as long as one of floating stands.
    void grow(int further, const QList<QWidget*>& floating) {
        if (auto* scroll = qobject_cast<QScrollArea*>(m_area); scroll && m_content != scroll->widget()) {
            m_content = scroll->widget();
            m_ownMargins = m_content->contentsMargins();
            m_ownMinimum = m_content->minimumHeight();
            m_extra = 0;
        }
        m_extra += further;
        apply(further);
        for (QWidget* widget : floating) {
            if (!m_floating.contains(widget)) {
                m_floating.append(widget);
                widget->installEventFilter(this);
                connect(widget, &QObject::destroyed, this, &RoomUnder::checkLater);
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            checkLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void checkLater() {
        QTimer::singleShot(0, this, [this] {
            m_floating.removeIf(
                [](const QPointer<QWidget>& widget) { return !widget || !widget->isVisible(); });
            if (m_floating.isEmpty() && m_extra > 0) {
                m_extra = 0;
                apply(0);
            }
        });
    }

    // The area takes its new room at once, so that its range follows.
    void apply(int further) {
        if (auto* page = qobject_cast<LongPage*>(m_area)) {
            page->setRoomUnder(m_extra);
        } else if (auto* list = qobject_cast<TileListView*>(m_area)) {
            list->setRoomUnder(m_extra);
        } else if (m_content) {
            QMargins margins = m_ownMargins;
            margins.setBottom(margins.bottom() + m_extra);
            m_content->setContentsMargins(margins);
            m_content->setMinimumHeight(m_extra > 0 ? std::max(m_ownMinimum, m_content->height() + further)
                                                    : m_ownMinimum);
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_area, &request);
        }
    }

    QAbstractScrollArea* m_area;
    QPointer<QWidget> m_content;  // the scroll area's content given the room
    QMargins m_ownMargins;
    int m_ownMinimum = 0;
    int m_extra = 0;
    QList<QPointer<QWidget>> m_floating;
};

// The part of widget to show: the whole of it, or a list's current row.
QRect partToShow(QWidget* widget) {
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    const QModelIndex current = view ? view->currentIndex() : QModelIndex();
    if (!current.isValid()) {
        return widget->rect();
    }
    // The list's own scroll first: its row is then where the areas around it can see it.
    view->scrollTo(current);
    const QRect row = view->visualRect(current);
    return QRect(view->viewport()->mapTo(view, row.topLeft()), row.size());
}

void revealNow(QWidget* widget) {
    revealPart(widget, partToShow(widget));
}

QPointer<QWidget> g_settling;
// Set while the keyboard moves without the view following it (see HoldStill).
bool g_holdStill = false;

// Whether widget, shown, still has the keyboard.
bool holdsKeyboard(const QWidget* widget) {
    return widget && widget->isVisible() && widget->window()->focusWidget() == widget;
}

// Keeps a widget in view while what stands around it moves it (its screen showing what it reads
// again), until the user acts, the keyboard leaves it or it goes.
class ViewKeeper : public QObject {
public:
    explicit ViewKeeper(QWidget* widget) : QObject(widget), m_widget(widget) {
        // It moves in its area when it or what holds it moves or changes size, the area's content
        // included (scrolled, or its range cut back as it got shorter).
        new MoveWatch(widget, this, [this] { moved(); });
    }

private:
    void moved() {
        if (m_due) {
            return;
        }
        m_due = true;
        // Once this turn's layouts have placed it.
        QTimer::singleShot(0, this, [this] {
            m_due = false;
            if (!holdsKeyboard(m_widget)) {
                deleteLater();
                return;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            revealNow(m_widget);
        });
    }

    QPointer<QWidget> m_widget;
    bool m_due = false;
};

QPointer<ViewKeeper> g_keeper;

}  // namespace

namespace {

// The areas that scroll widget, innermost first (a list's own scroll, which moves no widget in it,
// left out).
QList<QAbstractScrollArea*> areasOf(QWidget* widget) {
    QList<QAbstractScrollArea*> areas;
    for (QWidget* node = widget; node && !node->isWindow(); node = node->parentWidget()) {
        QWidget* viewport = node->parentWidget();
        auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
        if (area && area->viewport() == viewport && !qobject_cast<QAbstractItemView*>(area)) {
            areas.append(area);
        }
    }
    return areas;
}

}  // namespace

void revealPart(QWidget* widget, const QRect& part) {
    // Innermost first: an outer area then sees where the inner one put it.
    for (QAbstractScrollArea* area : areasOf(widget)) {
        // A long page parks its parts far from the view near it: it knows where they stand.
        if (auto* page = qobject_cast<LongPage*>(area)) {
            page->ensureVisible(widget, part == widget->rect() ? QRect() : part);
        } else {
            revealInArea(area, QRect(widget->mapTo(area->viewport(), part.topLeft()), part.size()));
        }
    }
}

void revealWithEdge(QWidget* widget, PageEdge edge) {
    for (QAbstractScrollArea* area : areasOf(widget)) {
        if (auto* page = qobject_cast<LongPage*>(area)) {
            page->revealWithEdge(widget, edge);
            continue;
        }
        QScrollBar* bar = area->verticalScrollBar();
        const int view = area->viewport()->height();
        // Where widget stands in the content, and whether the view holds it with the edge.
        const int top = widget->mapTo(area->viewport(), QPoint(0, 0)).y() + bar->value();
        const bool fits = edge == PageEdge::Top ? top + widget->height() + kMargin <= view
                                                : bar->maximum() + view - top + kMargin <= view;
        if (fits) {
            bar->setValue(edge == PageEdge::Top ? 0 : bar->maximum());
        }
    }
}

void revealAnswer(QWidget* line, QWidget* answered) {
    // Once the line has its place: it is shown or changed before its layout has run.
    QTimer::singleShot(0, line, [line, answered = QPointer<QWidget>(answered)] {
        QWidget* focus = line->window()->focusWidget();
        QWidget* button = buttonKeyboardWaitsFor(line);
        if (!button && qobject_cast<QAbstractButton*>(focus)) {
            button = focus;
        }
        if (!line->isVisible() || !button || !button->isVisible() ||
            keyboardScope(button) != keyboardScope(line)) {
            return;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QWidget* window = line->window();
        const QRect lineRect(line->mapTo(window, QPoint(0, 0)), line->size());
        const QRect buttonRect(button->mapTo(window, QPoint(0, 0)), button->size());
        const int apart =
            std::max(lineRect.top() - buttonRect.bottom(), buttonRect.top() - lineRect.bottom());
        if (apart > kAnswerGap && button != answered) {
            return;  // another part's line, not this button's answer
        }
        const QList<QAbstractScrollArea*> areas = areasOf(line);
        const auto common =
            std::find_if(areas.cbegin(), areas.cend(),
                         [button](const QAbstractScrollArea* area) { return area->isAncestorOf(button); });
        const int both = lineRect.united(buttonRect).height() + 2 * kMargin;
        if (common == areas.cend() || both > (*common)->viewport()->height()) {
            return;  // the button keeps its place in view
        }
        revealPart(line, line->rect());
        revealPart(button, button->rect());
    });
}

ViewSpot viewSpotOf(QWidget* widget) {
    const QList<QAbstractScrollArea*> areas = areasOf(widget);
    // A long page places its parts itself: it keeps its own place.
    if (areas.isEmpty() || qobject_cast<LongPage*>(areas.first())) {
        return {};
    }
    QAbstractScrollArea* area = areas.first();
    return {area, widget->mapTo(area->viewport(), QPoint(0, 0)).y()};
}

void standAtViewSpot(QWidget* widget, const ViewSpot& spot) {
    if (!spot.isValid() || !spot.area->isAncestorOf(widget)) {
        return;
    }
    // Put in a shown layout, it would show (and take its room, once styled) only on a later turn.
    for (QWidget* node = widget; node && node != spot.area; node = node->parentWidget()) {
        if (node->isHidden() && !node->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            node->ensurePolished();
            node->show();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = spot.area->verticalScrollBar();
    bar->setValue(bar->value() + widget->mapTo(spot.area->viewport(), QPoint(0, 0)).y() - spot.top);
}

void markFloating(QWidget* widget) {
    widget->setProperty(kFloating, true);
}

void revealInArea(QAbstractScrollArea* area, const QRect& rect) {
    const int view = area->viewport()->height();
    if (view <= 0) {
        return;
    }
    const Cover cover = floatingCover(area->viewport(), rect);
    const int room = view - cover.height;
    const int top = rect.top() - kMargin;
    const int bottom = rect.bottom() + 1 + kMargin;
    int by = 0;
    if (top < 0 || bottom - top > room) {
        by = top;
    } else if (bottom > room) {
        by = bottom - room;
    }
    if (by == 0) {
        return;
    }
    QScrollBar* bar = area->verticalScrollBar();
    // At the content's end under what floats there, the area takes room to scroll further.
    if (const int further = bar->value() + by - bar->maximum();
        further > 0 && by > 0 && !cover.floating.isEmpty() && RoomUnder::canGrow(area)) {
        RoomUnder::of(area)->grow(further, cover.floating);
    }
    bar->setValue(bar->value() + by);
}

void keepInView(QWidget* widget) {
    delete g_keeper;
    g_keeper = new ViewKeeper(widget);
}

void bringIntoView(QWidget* widget, bool now) {
    if (g_holdStill) {
        return;
    }
    if (now) {
        revealNow(widget);
    }
    // Once more when this turn's layouts have run: a part shown or grown with the step that moved
    // the keyboard places the widget only then.
    if (!g_settling) {
        QTimer::singleShot(0, qApp, [] {
            const QPointer<QWidget> settled = std::exchange(g_settling, nullptr);
            if (holdsKeyboard(settled)) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                revealNow(settled);
            }
        });
    }
    g_settling = widget;
}

namespace into_view_detail {

HoldStill::HoldStill(bool hold) : m_was(std::exchange(g_holdStill, g_holdStill || hold)) {}

HoldStill::~HoldStill() {
    g_holdStill = m_was;
}

void userActed() {
    // What the user does meanwhile (a key, the wheel, a click) is not undone by a later look.
    g_settling = nullptr;
    delete g_keeper;
}

}  // namespace into_view_detail
