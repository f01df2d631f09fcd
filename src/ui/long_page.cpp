#include "ui/long_page.h"

#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ui/card_list.h"
#include "ui/card_rows.h"
#include "ui/focus_keeper.h"
#include "ui/into_view.h"
#include "ui/open_popup.h"
#include "ui/page_rows.h"
#include "ui/tab_order.h"
#include "ui/tile_list.h"
#include "ui/turn_timer.h"

namespace {

constexpr int kSpacing = 8;  // between parts
constexpr int kStep = 24;    // a wheel's or an arrow's step
// Parts made in a turn of the event loop: the ones near the view come a few at a time, as a
// screenful of cards made at once would hold the window up; a slow machine makes fewer in the time.
constexpr int kMadeATurn = 4;
constexpr int kPartsATurnMs = 5;
// The time a turn gives to making a list's cards; the rest come on the next turns.
constexpr int kCardsATurnMs = 8;
// Room kept around what is brought into view.
constexpr int kRevealMargin = 8;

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

LongPage::LongPage(QWidget* parent)
    : QAbstractScrollArea(parent), m_later(turnTimer(this, [this] {
          m_measureAll = true;
          layOut();
      })) {
    // Its parts take Tab, in the page's order; the page's keys reach it from them.
    setFocusPolicy(Qt::NoFocus);
    keepOwnTabOrder(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showBarWhenLonger(this);
    verticalScrollBar()->setSingleStep(kStep);
    // The parts about the kept place come a few a turn: the keyboard waits for them.
    watchRowMaking(this, [page = QPointer<LongPage>(this)] { return page && page->makingNearView(); });
}

void LongPage::setInsets(int side, int top, int bottom) {
    m_side = side;
    m_top = top;
    m_bottom = bottom;
    relayOutLater();
}

void LongPage::setRoomUnder(int room) {
    m_roomUnder = room;
    layOut();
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
    addList(rows, rows, nullptr);
    return rows;
}

CardRows* LongPage::addCards() {
    auto* cards = new CardRows(this);
    // Shown once it has rows (in a page not shown yet, with the page).
    cards->hide();
    addList(cards, nullptr, cards);
    return cards;
}

void LongPage::addList(QWidget* widget, TileListView* rows, CardRows* cards) {
    Part list;
    list.widget = widget;
    list.rows = rows;
    list.cards = cards;
    add(std::move(list));
    orderTabs();
}

void LongPage::clear() {
    for (Part& part : m_parts) {
        if (part.widget) {
            part.widget->removeEventFilter(this);
            hideAndDelete(part.widget);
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

int LongPage::indexOfPart(const QWidget* widget) const {
    for (int i = 0; i < m_parts.size(); ++i) {
        if (m_parts.at(i).widget == widget) {
            return i;
        }
    }
    return -1;
}

// The parts' places -----------------------------------------------------------------------------

int LongPage::stack() {
    m_stacked = int(m_parts.size());
    int y = m_top;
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
    return y + m_bottom + m_roomUnder;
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
    const Part& part = m_parts.at(index);
    // In a list of cards, by its row: the rows above it may yet be measured anew.
    if (part.cards && part.height > 0 && value >= part.top) {
        const int row = part.cards->rowAt(value - part.top);
        return {index, value - part.top - part.cards->rowTop(row), row};
    }
    return {index, value - part.top};
}

int LongPage::scrollValueOf(Place place) const {
    if (m_parts.isEmpty() || place.part < 0) {
        return 0;
    }
    const int index = std::min(place.part, int(m_parts.size()) - 1);
    const Part& part = m_parts.at(index);
    if (part.cards && place.row >= 0) {
        const int row = std::min(place.row, part.cards->rowCount() - 1);
        return part.top + (row >= 0 ? part.cards->rowTop(row) : 0) + place.offset;
    }
    return part.top + place.offset;
}

void LongPage::setPlace(Place place) {
    // Stood at the place before anything is made, so that what is made is what stands there; laid
    // out again at it, keeping it while the parts there are made.
    for (Part& part : m_parts) {
        if (part.cards) {
            measure(part);
        }
    }
    fitRange(place, false);
    layOut();
    verticalScrollBar()->setValue(scrollValueOf(place));
}

// Laying out -----------------------------------------------------------------------------------

void LongPage::measure(Part& part) {
    if (!part.widget) {
        return;
    }
    if (part.rows) {
        part.height = part.rows->heightForRows(part.rows->model()->rowCount());
    } else if (part.cards) {
        part.cards->setWidth(m_width);
        part.height = part.cards->rowCount() > 0 ? part.cards->contentHeight() : 0;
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

LongPage::Band LongPage::bandOf(const Part& part) const {
    const int value = verticalScrollBar()->value();
    const int view = viewport()->height();
    return {value - view / 2 - part.top, value + view + view / 2 - part.top, value - part.top,
            value + view - part.top};
}

bool LongPage::makeNearView() {
    int made = 0;
    const QDeadlineTimer cardsDeadline(kCardsATurnMs);
    const QDeadlineTimer partsDeadline(kPartsATurnMs);
    bool cardsMade = false;
    for (Part& part : m_parts) {
        if (part.cards && part.height > 0 && nearView(part)) {
            const Band band = bandOf(part);
            if (part.cards->makeNear(band.from, band.to, band.viewFrom, band.viewTo, cardsDeadline)) {
                measure(part);
                cardsMade = true;
            }
            continue;
        }
        if (part.widget || !part.make || !nearView(part)) {
            continue;
        }
        if (made == kMadeATurn || (made > 0 && partsDeadline.hasExpired())) {
            // The rest on the next turn.
            relayOutLater();
            break;
        }
        makePart(part);
        ++made;
    }
    return made > 0 || cardsMade;
}

void LongPage::makePart(Part& part) {
    QWidget* widget = std::exchange(part.make, {})();
    // Styled where it stands, once.
    widget->setParent(viewport());
    widget->installEventFilter(this);
    widget->ensurePolished();
    part.widget = widget;
    widget->show();
    measure(part);
}

void LongPage::replacePart(int index, Make make, int guessedHeight) {
    Part& part = m_parts[index];
    Q_ASSERT(!part.rows && !part.cards);
    QPointer<QWidget> old = std::exchange(part.widget, nullptr);
    part.make = std::move(make);
    if (!old) {
        part.height = std::max(0, guessedHeight);
        relayOutLater();
        return;
    }
    old->removeEventFilter(this);
    makePart(part);
    // In the old part's place at once: nothing shows between the two.
    part.widget->setGeometry(old->geometry().x(), old->geometry().y(), m_width, part.height);
    hideAndDelete(old);
    orderTabs();
    relayOutLater();
}

bool LongPage::makingNearView() const {
    for (int i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts.at(i);
        if (part.make && (i >= m_stacked || nearView(part))) {
            return true;
        }
        if (!part.cards || part.cards->rowCount() == 0) {
            continue;
        }
        if (i >= m_stacked || part.cards->m_width < 0) {
            return true;
        }
        if (nearView(part)) {
            const Band band = bandOf(part);
            if (part.cards->makingNear(band.from, band.to)) {
                return true;
            }
        }
    }
    return false;
}

void LongPage::relayOutLater() {
    if (!m_later->isActive()) {
        m_later->start();
    }
}

void LongPage::fitRange(Place kept, bool atEnd) {
    QScrollBar* bar = verticalScrollBar();
    const int before = std::exchange(m_contentHeight, stack());
    bar->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setValue(atEnd ? bar->maximum() : scrollValueOf(kept));
    if (m_contentHeight != before) {
        emit contentHeightChanged(m_contentHeight);
    }
}

void LongPage::layOut(Making making) {
    if (m_layingOut) {
        return;
    }
    m_layingOut = true;
    // Heights that change above the view's top leave the view where it stood; a view at the page's
    // end, where the bar was taken, stays there.
    const Place kept = place();
    const bool atEnd =
        verticalScrollBar()->maximum() > 0 && verticalScrollBar()->value() == verticalScrollBar()->maximum();
    const int width = std::max(0, viewport()->width() - 2 * m_side);
    const bool widthChanged = width != m_width;
    m_width = width;
    for (Part& part : m_parts) {
        // A list of cards knows its height as it stands: asked every time.
        if (part.widget && (part.cards || widthChanged || m_measureAll || !part.measured)) {
            measure(part);
        }
    }
    m_measureAll = false;
    fitRange(kept, atEnd);
    const bool made = making == Making::Now && makeNearView();
    if (made) {
        fitRange(kept, atEnd);
    } else if (making == Making::OnItsTurn && makingNearView()) {
        relayOutLater();
    }
    placeParts();
    letGoFar();
    m_layingOut = false;
    if (made) {
        orderTabs();
        // What was made may be shorter than guessed and bring further parts within reach.
        relayOutLater();
    }
    for (const Part& part : std::as_const(m_parts)) {
        if (part.cards) {
            part.cards->giveKeyboardBack();
        }
    }
}

void LongPage::letGoFar() {
    const int view = viewport()->height();
    for (const Part& part : std::as_const(m_parts)) {
        if (part.cards) {
            const Band band = bandOf(part);
            part.cards->letGoOutside(band.viewFrom - 2 * view, band.viewTo + 2 * view);
        }
    }
}

void LongPage::placeParts() {
    const int viewTop = verticalScrollBar()->value();
    const int view = viewport()->height();
    for (Part& part : m_parts) {
        if (!part.widget) {
            continue;
        }
        if (part.rows || part.cards) {
            placeList(part, viewTop);
            continue;
        }
        if (part.widget->isHidden()) {
            continue;
        }
        // A part far from the view waits just outside it: a place millions of pixels down would pass
        // Qt's bounds, and where it waits costs nothing.
        const int top = std::clamp(part.top - viewTop, -part.height - kSpacing, view + kSpacing);
        part.widget->setGeometry(m_side, top, m_width, part.height);
    }
}

void LongPage::placeList(Part& part, int viewTop) {
    const int view = viewport()->height();
    const int top = part.top - viewTop;
    const int shownTop = std::max(top, 0);
    const int shownBottom = std::min(top + part.height, view);
    const bool inView = shownBottom > shownTop;
    // As tall as its rows in view, else a line just outside the view, so that the list still takes
    // the keyboard in its turn; from holds how far down the list the widget's top stands.
    const int holderTop = inView ? shownTop : (top + part.height <= 0 ? -1 : view);
    const int from = holderTop - top;
    part.widget->setGeometry(m_side, holderTop, m_width, inView ? shownBottom - shownTop : 1);
    if (part.cards) {
        part.cards->place(from);
    } else {
        // Scrolled to the first of its rows in view; out of view, to its top.
        static_cast<PageRows*>(part.rows)->showFrom(inView ? from : 0);
    }
}

// Bringing into view ----------------------------------------------------------------------------

void LongPage::reveal(int top, int height) {
    revealInArea(this, QRect(0, top - verticalScrollBar()->value(), viewport()->width(), height));
}

void LongPage::revealWithHead(int top, int height) {
    // Where the view has room for the head and the row both.
    reveal(top + height + 2 * kRevealMargin <= viewport()->height() ? 0 : top, top + height > 0 ? height : 0);
}

void LongPage::revealRow(const TileListView* rows, int row) {
    layOut();
    const int index = indexOfPart(rows);
    if (index < 0) {
        return;
    }
    const int rowTop = m_parts.at(index).top + (row > 0 ? rows->heightForRows(row) : 0);
    if (row == 0) {
        revealWithHead(rowTop, rows->heightForRows(1));
    } else {
        reveal(rowTop, rows->heightForRows(1));
    }
}

LongPage::Spot LongPage::spotOf(QWidget* widget, const QRect& rect) const {
    const QRect shown = rect.isNull() ? widget->rect() : rect;
    for (const Part& part : std::as_const(m_parts)) {
        if (!part.widget || part.rows || (part.widget != widget && !part.widget->isAncestorOf(widget))) {
            continue;
        }
        if (!part.cards) {
            return {part.top + widget->mapTo(part.widget, shown.topLeft()).y(), shown.height(), nullptr};
        }
        const int row = part.cards->rowOf(widget);
        if (row < 0) {
            break;
        }
        // A widget of a card shows with its card (its title beside a field) where the view has room.
        const int rowTop = part.top + part.cards->rowTop(row);
        if (rect.isNull() && part.cards->rowHeight(row) <= viewport()->height() - 2 * kRevealMargin) {
            return {rowTop, part.cards->rowHeight(row), part.cards};
        }
        const QWidget* card = part.cards->madeCard(row);
        return {rowTop + widget->mapTo(card, shown.topLeft()).y(), shown.height(), part.cards};
    }
    return {};
}

void LongPage::ensureVisible(QWidget* widget, const QRect& rect) {
    const Spot spot = spotOf(widget, rect);
    if (spot.height < 0) {
        return;
    }
    if (spot.cards && rect.isNull() && spot.cards->isFirstEntry(widget)) {
        revealWithHead(spot.top, spot.height);
    } else {
        reveal(spot.top, spot.height);
    }
}

void LongPage::revealWithEdge(QWidget* widget, PageEdge edge) {
    const Spot spot = spotOf(widget, {});
    if (spot.height < 0) {
        return;
    }
    if (edge == PageEdge::Top) {
        revealWithHead(spot.top, spot.height);
    } else if (m_contentHeight - spot.top + kRevealMargin <= viewport()->height()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        reveal(spot.top, spot.height);
    }
}

void LongPage::showRowAtTop(const CardRows* rows, int row) {
    layOut();
    const int index = indexOfPart(rows);
    if (index < 0 || row < 0 || row >= rows->rowCount()) {
        return;
    }
    // Laid out again at the place, keeping it while the rows there are made.
    verticalScrollBar()->setValue(m_parts.at(index).top + rows->rowTop(row));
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
    for (int i = 0; i < m_parts.size(); ++i) {
        // A list's cards stand in the page by their rows, whenever they were made.
        ordered << (m_parts.at(i).cards ? m_parts.at(i).cards->inRowOrder(takers.at(i)) : takers.at(i));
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
        // Parts that come near the view now are made on the page's turn: made here as well, a turn
        // made twice its few.
        layOut(Making::OnItsTurn);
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
