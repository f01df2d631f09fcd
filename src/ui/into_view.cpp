#include "ui/into_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "ui/long_page.h"

namespace {

constexpr char kFloating[] = "floatsOver";
// Room kept around what is brought into view: a gap between cards.
constexpr int kMargin = 8;

// How far up from the bottom of viewport something floating over it reaches across the columns
// rect (in viewport's coordinates) stands in: the room to keep under rect.
int floatingCover(const QWidget* viewport, const QRect& rect) {
    const QWidget* window = viewport->window();
    const QRect view(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    const QRect span(viewport->mapTo(window, rect.topLeft()), rect.size());
    int cover = 0;
    // What floats over a page is a child of the page or of a widget holding it (the snack bar's
    // content column).
    for (const QWidget* node = viewport; node; node = node->isWindow() ? nullptr : node->parentWidget()) {
        for (const QObject* child : node->children()) {
            const auto* widget = child->isWidgetType() ? static_cast<const QWidget*>(child) : nullptr;
            if (!widget || !widget->property(kFloating).toBool() || !widget->isVisible() ||
                widget->isAncestorOf(viewport)) {
                continue;
            }
            const QRect over(widget->mapTo(window, QPoint(0, 0)), widget->size());
            const bool acrossRect = over.left() <= span.right() && over.right() >= span.left();
            const bool overBottom = over.center().y() > view.center().y() && over.top() <= view.bottom();
            if (acrossRect && overBottom) {
                cover = std::max(cover, view.bottom() + 1 - over.top());
            }
        }
    }
    return cover;
}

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
    const QRect part = partToShow(widget);
    // Innermost first: an outer area then sees where the inner one put it.
    for (QWidget* node = widget; node && !node->isWindow(); node = node->parentWidget()) {
        QWidget* viewport = node->parentWidget();
        auto* area = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
        // A list scrolls its own rows (above); a widget standing in one is not moved by its bar.
        if (!area || area->viewport() != viewport || qobject_cast<QAbstractItemView*>(area)) {
            continue;
        }
        // A long page parks its parts far from the view near it: it knows where they stand.
        if (auto* page = qobject_cast<LongPage*>(area)) {
            if (!qobject_cast<QAbstractItemView*>(widget)) {
                page->ensureVisible(widget);
            }
        } else {
            revealInArea(area, QRect(widget->mapTo(viewport, part.topLeft()), part.size()));
        }
    }
}

QPointer<QWidget> g_settling;

}  // namespace

void markFloating(QWidget* widget) {
    widget->setProperty(kFloating, true);
}

void revealInArea(QAbstractScrollArea* area, const QRect& rect) {
    const int view = area->viewport()->height();
    if (view <= 0) {
        return;
    }
    const int room = view - floatingCover(area->viewport(), rect);
    const int top = rect.top() - kMargin;
    const int bottom = rect.bottom() + 1 + kMargin;
    int by = 0;
    if (top < 0 || bottom - top > room) {
        by = top;
    } else if (bottom > room) {
        by = bottom - room;
    }
    if (by != 0) {
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->value() + by);
    }
}

void bringIntoView(QWidget* widget, bool now) {
    if (now) {
        revealNow(widget);
    }
    // Once more when this turn's layouts have run: a part shown or grown with the step that moved
    // the keyboard places the widget only then.
    if (!g_settling) {
        QTimer::singleShot(0, qApp, [] {
            QWidget* settled = std::exchange(g_settling, nullptr);
            if (settled && settled->isVisible() && settled->window()->focusWidget() == settled) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                revealNow(settled);
            }
        });
    }
    g_settling = widget;
}

namespace into_view_detail {

void userActed() {
    // What the user does meanwhile (a key, the wheel) is not undone by the second look.
    g_settling = nullptr;
}

}  // namespace into_view_detail
