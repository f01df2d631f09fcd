#include "ui/long_page.h"

#include <QFocusEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ui/card_list.h"
#include "ui/focus_keeper.h"
#include "ui/into_view.h"
#include "ui/tab_order.h"
#include "ui/tile_list.h"

namespace {

constexpr int kSide = 16;    // from the view's sides to the parts
constexpr int kTop = 16;     // above the first part
constexpr int kBottom = 88;  // under the last, so the floating button does not cover it
constexpr int kSpacing = 8;  // between parts
constexpr int kStep = 24;    // a wheel's or an arrow's step
// Parts made in a turn of the event loop: the ones near the view come a few at a time, as a
// screenful of cards made at once would hold the window up.
constexpr int kMadeATurn = 4;

// Keyboard focus that moves by itself (Tab, a shortcut), not by a click.
bool movedByKeyboard(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Shows a part put in the page. In a page not shown yet, it shows with the page: shown now, it would
// be styled at once, and styled all over again as the screen moves into its window.
void showWithPage(QWidget* part) {
    if (part->isHidden()) {
        part->show();
    }
}

}  // namespace

// A list of the page's rows: it asks the page to bring a row into view (a key, a search, a click on
// a card half in view) rather than scrolling by itself.
class PageRows : public TileListView {
public:
    PageRows(LongPage* page, QWidget* parent) : TileListView(parent), m_page(page) {}

    void scrollTo(const QModelIndex& index, ScrollHint) override {
        if (index.isValid()) {
            m_page->revealRow(this, index.row());
        }
    }

    // Shows the rows from offset pixels down, as tall as the list stands. The range is set here too:
    // the list's own may wait for its rows' layout, and would cut the offset short meanwhile.
    void showFrom(int offset) {
        QScrollBar* bar = verticalScrollBar();
        bar->setRange(0, std::max(0, heightForRows(model()->rowCount()) - viewport()->height()));
        bar->setValue(offset);
    }

private:
    LongPage* m_page;
};

LongPage::LongPage(QWidget* parent) : QAbstractScrollArea(parent) {
    // Its parts take Tab, in the page's order; the page's keys reach it from them.
    setFocusPolicy(Qt::NoFocus);
    keepOwnTabOrder(viewport());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showBarWhenLonger(this);
    verticalScrollBar()->setSingleStep(kStep);
    // The parts about the kept place come a few a turn: the keyboard waits for them.
    watchRowMaking(this, [page = QPointer<LongPage>(this)] { return page && page->makingNearView(); });
}

void LongPage::add(Part part) {
    m_parts.append(std::move(part));
    relayOutLater();
}

void LongPage::addPart(QWidget* part) {
    part->setParent(viewport());
    part->installEventFilter(this);
    showWithPage(part);
    Part made;
    made.widget = part;
    add(std::move(made));
    orderTabs();
}

void LongPage::addPart(Make make, int guessedHeight) {
    Part later;
    later.make = std::move(make);
    later.height = std::max(0, guessedHeight);
    add(std::move(later));
}

TileListView* LongPage::addRows(int subtitleLines) {
    auto* rows = new PageRows(this, viewport());
    rows->setInColumn(true);
    rows->setBarShown(false);
    rows->setSubtitleLines(subtitleLines);
    rows->viewport()->installEventFilter(this);
    rows->installEventFilter(this);
    // A list without rows shows nothing, and so takes no Tab stop either; shown as its rows come (in
    // a page not shown yet, with the page). The page follows their number.
    rows->hide();
    const auto follow = [this, rows] {
        rows->setVisible(rows->model()->rowCount() > 0);
        relayOutLater();
    };
    QAbstractItemModel* model = rows->model();
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    Part list;
    list.widget = rows;
    list.rows = rows;
    add(std::move(list));
    orderTabs();
    return rows;
}

void LongPage::clear() {
    for (Part& part : m_parts) {
        if (part.widget) {
            part.widget->removeEventFilter(this);
            part.widget->hide();
            part.widget->deleteLater();
        }
    }
    m_parts.clear();
    m_stacked = 0;
    verticalScrollBar()->setValue(0);
    relayOutLater();
}

QWidget* LongPage::part(int index) const {
    return index >= 0 && index < m_parts.size() ? m_parts.at(index).widget.data() : nullptr;
}

int LongPage::indexOfRows(const TileListView* rows) const {
    for (int i = 0; i < m_parts.size(); ++i) {
        if (m_parts.at(i).rows == rows) {
            return i;
        }
    }
    return -1;
}

// The parts' places -----------------------------------------------------------------------------

int LongPage::stack() {
    m_stacked = int(m_parts.size());
    int y = kTop;
    bool first = true;
    for (Part& part : m_parts) {
        if (part.height > 0 && !first) {
            y += kSpacing;
        }
        part.top = y;
        if (part.height > 0) {
            y += part.height;
            first = false;
        }
    }
    return y + kBottom;
}

int LongPage::partAt(int y) const {
    // The first part that ends below y: y stands in it or in the gap above it. Parts added since the
    // page was last laid out have no place yet.
    const auto stacked = m_parts.cbegin() + m_stacked;
    const auto found = std::partition_point(m_parts.cbegin(), stacked,
                                            [y](const Part& part) { return part.top + part.height <= y; });
    return int(std::min(found, stacked - 1) - m_parts.cbegin());
}

LongPage::Place LongPage::place() const {
    if (m_stacked == 0) {
        return {};
    }
    const int value = verticalScrollBar()->value();
    const int index = partAt(value);
    return {index, value - m_parts.at(index).top};
}

int LongPage::scrollValueOf(Place place) const {
    if (m_parts.isEmpty() || place.part < 0) {
        return 0;
    }
    const int index = std::min(place.part, int(m_parts.size()) - 1);
    return m_parts.at(index).top + place.offset;
}

void LongPage::setPlace(Place place) {
    layOut();
    // Laid out again at the place, keeping it while the parts there are made.
    verticalScrollBar()->setValue(scrollValueOf(place));
}

// Laying out -----------------------------------------------------------------------------------

void LongPage::measure(Part& part) {
    if (!part.widget) {
        return;
    }
    if (part.rows) {
        part.height = part.rows->heightForRows(part.rows->model()->rowCount());
    } else if (part.widget->isHidden()) {
        part.height = 0;
    } else {
        QWidget* widget = part.widget;
        const int height =
            widget->hasHeightForWidth() ? widget->heightForWidth(m_width) : widget->sizeHint().height();
        part.height = std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
    }
    part.measured = true;
}

bool LongPage::nearView(const Part& part) const {
    const int value = verticalScrollBar()->value();
    const int view = viewport()->height();
    return part.top <= value + view + view / 2 && part.top + part.height >= value - view / 2;
}

bool LongPage::makeNearView() {
    int made = 0;
    for (Part& part : m_parts) {
        if (part.widget || !part.make || !nearView(part)) {
            continue;
        }
        if (made == kMadeATurn) {
            // The rest on the next turn.
            relayOutLater();
            break;
        }
        QWidget* widget = std::exchange(part.make, {})();
        // Styled where it stands, once.
        widget->setParent(viewport());
        widget->installEventFilter(this);
        widget->ensurePolished();
        part.widget = widget;
        widget->show();
        measure(part);
        ++made;
    }
    return made > 0;
}

bool LongPage::makingNearView() const {
    for (int i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts.at(i);
        if (part.make && (i >= m_stacked || nearView(part))) {
            return true;
        }
    }
    return false;
}

void LongPage::relayOutLater() {
    if (m_later) {
        return;
    }
    m_later = true;
    QTimer::singleShot(0, this, [this] {
        m_later = false;
        m_measureAll = true;
        layOut();
    });
}

void LongPage::fitRange(Place kept, bool atEnd) {
    QScrollBar* bar = verticalScrollBar();
    m_contentHeight = stack();
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setValue(atEnd ? bar->maximum() : scrollValueOf(kept));
}

void LongPage::layOut() {
    if (m_layingOut) {
        return;
    }
    m_layingOut = true;
    // Heights that change above the view's top leave the view where it stood; a view at the page's
    // end, where the bar was taken, stays there.
    const Place kept = place();
    const bool atEnd =
        verticalScrollBar()->maximum() > 0 && verticalScrollBar()->value() == verticalScrollBar()->maximum();
    const int width = std::max(0, viewport()->width() - 2 * kSide);
    const bool widthChanged = width != m_width;
    m_width = width;
    for (Part& part : m_parts) {
        if (part.widget && (widthChanged || m_measureAll || !part.measured)) {
            measure(part);
        }
    }
    m_measureAll = false;
    fitRange(kept, atEnd);
    const bool made = makeNearView();
    if (made) {
        fitRange(kept, atEnd);
    }
    placeParts();
    m_layingOut = false;
    if (made) {
        orderTabs();
        // What was made may be shorter than guessed and bring further parts within reach.
        relayOutLater();
    }
}

void LongPage::placeParts() {
    const int viewTop = verticalScrollBar()->value();
    const int view = viewport()->height();
    for (Part& part : m_parts) {
        if (!part.widget) {
            continue;
        }
        if (part.rows) {
            placeRows(part, viewTop);
            continue;
        }
        if (part.widget->isHidden()) {
            continue;
        }
        // A part far from the view waits just outside it: a place millions of pixels down would pass
        // Qt's bounds, and where it waits costs nothing.
        const int top = std::clamp(part.top - viewTop, -part.height - kSpacing, view + kSpacing);
        part.widget->setGeometry(kSide, top, m_width, part.height);
    }
}

void LongPage::placeRows(Part& part, int viewTop) {
    const int view = viewport()->height();
    const int top = part.top - viewTop;
    const int shownTop = std::max(top, 0);
    const int shownBottom = std::min(top + part.height, view);
    auto* rows = static_cast<PageRows*>(part.rows);
    if (shownBottom > shownTop) {
        // As tall as its rows in view, scrolled to the first of them.
        rows->setGeometry(kSide, shownTop, m_width, shownBottom - shownTop);
        rows->showFrom(shownTop - top);
    } else {
        // Out of view: a line just outside it, so the list still takes the keyboard in its turn.
        rows->setGeometry(kSide, top + part.height <= 0 ? -1 : view, m_width, 1);
        rows->showFrom(0);
    }
}

// Bringing into view ----------------------------------------------------------------------------

void LongPage::reveal(int top, int height) {
    revealInArea(this, QRect(0, top - verticalScrollBar()->value(), viewport()->width(), height));
}

void LongPage::revealRow(const TileListView* rows, int row) {
    layOut();
    const int index = indexOfRows(rows);
    if (index < 0) {
        return;
    }
    const int rowTop = m_parts.at(index).top + (row > 0 ? rows->heightForRows(row) : 0);
    reveal(rowTop, rows->heightForRows(1));
}

void LongPage::ensureVisible(QWidget* widget) {
    for (const Part& part : std::as_const(m_parts)) {
        if (part.widget && !part.rows && (part.widget == widget || part.widget->isAncestorOf(widget))) {
            const int top = part.top + widget->mapTo(part.widget, QPoint(0, 0)).y();
            reveal(top, widget->height());
            return;
        }
    }
}

void LongPage::orderTabs() {
    // Every widget of the page that takes Tab, in the focus chain's order, by the part it stands in.
    QHash<const QWidget*, int> partOf;
    for (int i = 0; i < m_parts.size(); ++i) {
        if (m_parts.at(i).widget) {
            partOf.insert(m_parts.at(i).widget, i);
        }
    }
    QList<QList<QWidget*>> takers(m_parts.size());
    QWidget* start = window();
    for (QWidget* widget = start->nextInFocusChain(); widget && widget != start;
         widget = widget->nextInFocusChain()) {
        if (!takesTab(widget) || !viewport()->isAncestorOf(widget)) {
            continue;
        }
        const QWidget* top = widget;
        while (top->parentWidget() != viewport()) {
            top = top->parentWidget();
        }
        if (const auto found = partOf.constFind(top); found != partOf.cend()) {
            takers[*found].append(widget);
        }
    }
    QList<QWidget*> ordered;
    for (const QList<QWidget*>& widgets : std::as_const(takers)) {
        ordered << widgets;
    }
    placeInTabOrder(this, ordered);
}

// Events ----------------------------------------------------------------------------------------

void LongPage::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layOut();
}

void LongPage::keyPressEvent(QKeyEvent* event) {
    // The page's own top and end, as Page Up and Page Down are its own pages.
    if (!event->modifiers() && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        QScrollBar* bar = verticalScrollBar();
        bar->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                        : QAbstractSlider::SliderToMaximum);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LongPage::scrollContentsBy(int, int) {
    if (!m_layingOut) {
        layOut();
    }
}

bool LongPage::viewportEvent(QEvent* event) {
    // A part's size changed (its styling, a new text): measured again. What changed in it may be
    // new Tab stops (a card's buttons made anew): they take their place in the page's order.
    if (event->type() == QEvent::LayoutRequest) {
        m_measureAll = true;
        layOut();
        orderTabs();
        return true;
    }
    // Parts filled while the page was not shown ask for no layout.
    if (event->type() == QEvent::Show) {
        orderTabs();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LongPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Wheel:
            // A list scrolls with the page, at the page's pace.
            if (auto* view = qobject_cast<QWidget*>(watched);
                view && view->parentWidget() && qobject_cast<TileListView*>(view->parentWidget())) {
                wheelEvent(static_cast<QWheelEvent*>(event));
                return true;
            }
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            relayOutLater();
            break;
        case QEvent::FocusIn:
            // A list in view is entered at its first card in view, not at a current card however far
            // away; the keyboard policy then brings the card into view.
            if (auto* rows = qobject_cast<TileListView*>(watched); rows && movedByKeyboard(event)) {
                const QRect current = rows->visualRect(rows->currentIndex());
                if (rows->height() > 1 && !rows->viewport()->rect().intersects(current)) {
                    const QModelIndex shown = rows->indexAt(QPoint(rows->viewport()->width() / 2, 1));
                    rows->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
                }
            }
            break;
        default:
            break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
