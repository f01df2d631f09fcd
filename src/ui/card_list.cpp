#include "ui/card_list.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/card_batch.h"
#include "ui/focus_keeper.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

namespace {

// Room under the last card, so the floating button does not cover it.
constexpr int kBottomRoom = 88;
// Cards made at a time as the view nears the end of the made ones.
constexpr int kBatch = 8;

// Whether the end of column (or of all that scroll holds) is within a page below its view, so more of
// a long column is wanted. A hidden area is not laid out: its range tells nothing.
bool nearsEnd(const QScrollArea& scroll, const QWidget* column) {
    if (!scroll.isVisible()) {
        return false;
    }
    const QScrollBar* bar = scroll.verticalScrollBar();
    if (!column) {
        return bar->value() >= bar->maximum() - bar->pageStep();
    }
    const int end = column->mapTo(scroll.widget(), QPoint(0, column->height())).y();
    return end - (bar->value() + scroll.viewport()->height()) <= bar->pageStep();
}

// Batches of a replaced column deleted a turn.
constexpr int kBatchesLetGoATurn = 4;

// Lets a replaced column go. Its cards go on later turns of the event loop, apart from the work of
// showing the new ones (and after whatever signal of theirs led here). A column made a batch at a
// time may hold thousands of cards, whose hiding costs what their making did: it is moved out of
// sight instead, and deleted a few batches a turn.
void letGo(QWidget* column) {
    // The keyboard leaves with it, to nowhere rather than on along the Tab order: the keeper gives it
    // to the card that takes its place once that stands. Off the view, it would stay pressable.
    if (QWidget* focus = column->window()->focusWidget(); focus && column->isAncestorOf(focus)) {
        focus->clearFocus();
        QWidget* batch = focus;
        while (batch->parentWidget() != column) {
            batch = batch->parentWidget();
        }
        batch->hide();
    }
    const QList<CardBatch*> batches = column->findChildren<CardBatch*>(Qt::FindDirectChildrenOnly);
    if (batches.size() <= kBatchesLetGoATurn) {
        column->hide();
        column->deleteLater();
        return;
    }
    column->move(-2 * std::max(column->width(), 1), 0);
    delete column->layout();
    auto* turns = new QTimer(column);
    turns->setInterval(0);
    QObject::connect(turns, &QTimer::timeout, column, [column, turns, left = batches]() mutable {
        for (int i = 0; i < kBatchesLetGoATurn && !left.isEmpty(); ++i) {
            delete left.takeLast();
        }
        if (left.isEmpty()) {
            turns->stop();
            column->deleteLater();
        }
    });
    turns->start();
}

}  // namespace

void showBarWhenLonger(QAbstractScrollArea* scroll) {
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(
        scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll, [scroll](int, int maximum) {
            // A wider view makes a column no longer, a narrower one no shorter: the choice holds.
            const Qt::ScrollBarPolicy policy = maximum > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (scroll->verticalScrollBarPolicy() != policy) {
                scroll->setVerticalScrollBarPolicy(policy);
            }
        });
}

BatchMaker::BatchMaker(QScrollArea* scroll, int batch, QObject* parent)
    : QObject(parent), m_scroll(scroll), m_batch(batch) {
    // On a timer: the column is not changed while it is being laid out, and the window shows each
    // batch before the next is made.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &BatchMaker::makeMore);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, &m_next, qOverload<>(&QTimer::start));
    // A scroll of the user's (wheel, keys, the bar) lets a held place go, and so does the keyboard
    // coming into the area: the view follows it from then on. Not where Qt put it while the keeper
    // brings it back: that waits for the held place.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_place = -1; });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && m_scroll->isAncestorOf(now) && !keyboardOnItsWayBack(now)) {
            m_place = -1;
        }
        // The keyboard on the last card made (clicked into, or come faster than the view): the next
        // batch is made at once, in its Tab places, so that Tab or Down from there goes on into the
        // column rather than out of it.
        if (now && m_holder && !m_holder->cards().isEmpty() && m_made < m_count) {
            QWidget* last = m_holder->cards().constLast();
            if (last == now || last->isAncestorOf(now)) {
                makeUpTo(m_made + m_batch);
                layOutNow();
                flushTabPlacement();
            }
        }
    });
    connect(bar, &QScrollBar::rangeChanged, &m_next, qOverload<>(&QTimer::start));
    // A hidden area stops the making: it goes on once the area shows.
    m_scroll->installEventFilter(this);
    watchRowMaking(m_scroll, [maker = QPointer<BatchMaker>(this)] { return maker && maker->placing(); });
}

bool BatchMaker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Show) {
        m_next.start();
    }
    return QObject::eventFilter(watched, event);
}

void BatchMaker::start(int count, Add add, int first) {
    m_column = nullptr;
    m_columnLayout = nullptr;
    begin(count, std::move(add), first, first);
}

void BatchMaker::start(int count, Make make, QVBoxLayout* column, int first) {
    m_column = column->parentWidget();
    m_columnLayout = column;
    begin(
        count, [this, make = std::move(make)](int index) { m_holder->addCard(make(index)); }, first,
        std::min(first, m_batch));
}

void BatchMaker::begin(int count, Add add, int first, int now) {
    m_add = std::move(add);
    m_count = m_add ? count : 0;
    m_made = 0;
    // A list read again shorter than it was shown makes what it has.
    m_first = std::min(first, m_count);
    m_place = -1;
    m_holder = nullptr;
    makeUpTo(now);
}

void BatchMaker::holdPlace(int value) {
    m_place = value;
    m_next.start();
}

CardBatch* BatchMaker::newHolder() {
    // Put in the shown column before its cards, so that they show with it, not one by one.
    auto* holder = new CardBatch(m_columnLayout->spacing());
    holder->setObjectName(u"cardBatch"_s);
    const int count = m_columnLayout->count();
    const bool closingStretch = count > 0 && m_columnLayout->itemAt(count - 1)->spacerItem();
    m_columnLayout->insertWidget(closingStretch ? count - 1 : count, holder);
    return holder;
}

void BatchMaker::makeUpTo(int count) {
    const int end = std::min(count, m_count);
    if (m_columnLayout && m_made < end) {
        m_holder = newHolder();
    }
    for (; m_made < end; ++m_made) {
        m_add(m_made);
    }
    // Looked at again on the next turn: a batch that leaves the column shorter than the view
    // changes no scroll bar, so no signal would ask for the next one.
    if (m_made < m_count) {
        m_next.start();
    }
}

void BatchMaker::layOutNow() {
    // The last holder shows now rather than on the next turn: a hidden one takes no room.
    if (m_holder && m_holder->isHidden() && !m_holder->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        m_holder->show();
    }
    QEvent resized(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &resized);
}

void BatchMaker::makeMore() {
    if (m_place >= 0) {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // Held until the first cards are made and the shown column has taken their length; then the
        // view stands at the place, or at the column's end where the column now ends above it.
        const bool made = m_made >= m_first && m_scroll->isVisible();
        if (made) {
            layOutNow();
        }
        bar->setValue(m_place);
        if (made) {
            m_place = -1;
        }
    }
    if (m_made < m_count && (m_made < m_first || nearsEnd(*m_scroll, m_column))) {
        makeUpTo(m_made + m_batch);
    }
    // A held place is looked at again on the next turn, however the column grows (a hidden area
    // goes on once it shows).
    if (m_place >= 0 && m_scroll->isVisible()) {
        m_next.start();
    }
}

CardList::CardList(QWidget* parent) : PlaceholderView(parent), m_scroll(new QScrollArea(this)) {
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    showBarWhenLonger(m_scroll);
    // The scroll area keeps one holder, in which the columns take turns: a column taken out of the
    // scroll area itself would have every card in it styled anew on its way out.
    auto* holder = new QWidget;
    m_columns = new QVBoxLayout(holder);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(holder);
    setContent(m_scroll);
    m_batches = new BatchMaker(m_scroll, kBatch, this);
}

void CardList::setCards(const QList<QWidget*>& cards, const QString& emptySentence) {
    m_batches->start(0, {}, 0);
    if (cards.isEmpty()) {
        showEmpty(emptySentence);
        return;
    }
    QWidget* content = newColumn();
    for (QWidget* card : cards) {
        m_column->insertWidget(m_column->count() - 1, card);
    }
    showColumn(content);
}

void CardList::setCards(int count, CardMaker make, const QString& emptySentence, Place place, int reach) {
    const int shown = place == Place::Kept ? m_batches->made() : 0;
    m_batches->start(0, {}, 0);
    if (count <= 0) {
        showEmpty(emptySentence);
        return;
    }
    QWidget* content = newColumn();
    m_batches->start(count, std::move(make), m_column, std::max({shown, m_batches->batch(), reach + 1}));
    // The cards down to the place are still being made: the place is taken as they come.
    if (const int scrolled = showColumn(content, place); m_scroll->verticalScrollBar()->value() < scrolled) {
        m_batches->holdPlace(scrolled);
    }
}

QWidget* CardList::newColumn() {
    // Made where it is shown: taken in from elsewhere, every card in it would be styled anew.
    auto* content = new QWidget(m_scroll->widget());
    // Its cards are one Tab stop, the arrows moving between them.
    markList(content);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, kBottomRoom);
    m_column->setSpacing(8);
    m_column->addStretch();
    return content;
}

int CardList::showColumn(QWidget* content, Place place) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int scrolled = place == Place::Kept ? bar->value() : 0;
    // The new column comes before the one it replaces among the holder's children, so that a
    // search by name finds the new cards first.
    if (m_shown) {
        m_columns->removeWidget(m_shown);
        letGo(m_shown);
    }
    m_shown = content;
    content->lower();
    m_columns->addWidget(content);
    content->show();
    // The scroll area takes the new column's size at once, as it does a new widget, so that the
    // scroll position holds.
    QEvent resized(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &resized);
    bar->setValue(scrolled);
    showContent();
    return scrolled;
}
