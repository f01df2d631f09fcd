#include "ui/card_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Room under the last card, so the floating button does not cover it.
constexpr int kBottomRoom = 88;
// Cards made at a time as the view nears the end of the made ones.
constexpr int kBatch = 8;

// Whether the end of what scroll holds is within a page of its view, so more of a long column is
// wanted. A hidden area is not laid out: its range tells nothing.
bool nearsEnd(const QScrollArea& scroll) {
    const QScrollBar* bar = scroll.verticalScrollBar();
    return scroll.isVisible() && bar->value() >= bar->maximum() - bar->pageStep();
}

}  // namespace

BatchMaker::BatchMaker(QScrollArea* scroll, int batch, QObject* parent)
    : QObject(parent), m_scroll(scroll), m_batch(batch) {
    // On a timer: the column is not changed while it is being laid out, and the window shows each
    // batch before the next is made.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &BatchMaker::makeMore);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, &m_next, qOverload<>(&QTimer::start));
    connect(bar, &QScrollBar::rangeChanged, &m_next, qOverload<>(&QTimer::start));
    // A hidden area stops the making: it goes on once the area shows.
    m_scroll->installEventFilter(this);
}

bool BatchMaker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Show) {
        m_next.start();
    }
    return QObject::eventFilter(watched, event);
}

void BatchMaker::start(int count, Add add, int first) {
    m_add = std::move(add);
    m_count = m_add ? count : 0;
    m_made = 0;
    makeUpTo(first);
}

void BatchMaker::makeUpTo(int count) {
    for (const int end = std::min(count, m_count); m_made < end; ++m_made) {
        m_add(m_made);
    }
    // Looked at again on the next turn: a batch that leaves the column shorter than the view
    // changes no scroll bar, so no signal would ask for the next one.
    if (m_made < m_count) {
        m_next.start();
    }
}

void BatchMaker::makeMore() {
    if (m_made < m_count && nearsEnd(*m_scroll)) {
        makeUpTo(m_made + m_batch);
    }
}

CardList::CardList(QWidget* parent) : PlaceholderView(parent), m_scroll(new QScrollArea(this)) {
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

void CardList::setCards(int count, CardMaker make, const QString& emptySentence) {
    const int shown = m_batches->made();
    m_batches->start(0, {}, 0);
    if (count <= 0) {
        showEmpty(emptySentence);
        return;
    }
    QWidget* content = newColumn();
    m_batches->start(
        count,
        [this, make = std::move(make)](int row) { m_column->insertWidget(m_column->count() - 1, make(row)); },
        std::max(shown, kBatch));
    showColumn(content);
}

QWidget* CardList::newColumn() {
    // Made where it is shown: taken in from elsewhere, every card in it would be styled anew.
    auto* content = new QWidget(m_scroll->widget());
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 16, 16, kBottomRoom);
    m_column->setSpacing(8);
    m_column->addStretch();
    return content;
}

void CardList::showColumn(QWidget* content) {
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The cards shown go on a later turn of the event loop, apart from the work of showing the new
    // ones (and after whatever signal of theirs led here); meanwhile hidden, and after the new ones
    // among the holder's children, so that a search by name finds the new ones first.
    if (m_shown) {
        m_shown->hide();
        m_columns->removeWidget(m_shown);
        m_shown->deleteLater();
    }
    m_shown = content;
    content->lower();
    m_columns->addWidget(content);
    content->show();
    // The scroll area takes the new column's size at once, as it does a new widget, so that the
    // scroll position holds.
    QEvent resized(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &resized);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    showContent();
}
