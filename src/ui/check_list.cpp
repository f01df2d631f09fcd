#include "ui/check_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "ui/current_row.h"
#include "ui/delegate_layout.h"
#include "ui/focus_ring.h"
#include "ui/into_view.h"
#include "ui/keyboard_policy.h"
#include "ui/right_to_left.h"

using namespace Qt::StringLiterals;

namespace {

// As a QCheckBox of the theme lays itself out: its 2-pixel border (where its focus ring shows) and
// its padding around the box and the text.
constexpr int kBorder = 2;
constexpr int kPaddingX = 4;
constexpr int kPaddingY = 2;
constexpr int kRingRadius = 8;
// Between the rows, as a column of check boxes stands.
constexpr int kGap = 6;

int indicatorSize(const QWidget* view) {
    return view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
}

class CheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const auto* list = qobject_cast<const CheckList*>(option.widget);
        return {200, list ? list->rowHeight() : option.fontMetrics.height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const QRect box = option.rect.adjusted(0, kGap / 2, 0, -(kGap - kGap / 2));
        const QRect inside = box.adjusted(kBorder + kPaddingX, kBorder + kPaddingY, -(kBorder + kPaddingX),
                                          -(kBorder + kPaddingY));
        const int size = indicatorSize(view);
        QStyleOptionButton indicator;
        indicator.initFrom(view);
        // A check box's colours: the list's own style sheet gives it a clear base.
        indicator.palette = QApplication::palette("QCheckBox");
        indicator.rect = fromStart(inside, option.direction, 0, (inside.height() - size) / 2, size, size);
        indicator.state =
            QStyle::State_Enabled |
            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        view->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &indicator, painter, nullptr);

        const int spacing = view->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, view);
        const int start = size + spacing;
        const QStringList lines = index.data().toString().split(u'\n');
        const QFontMetrics metrics = option.fontMetrics;
        const int lineHeight = metrics.lineSpacing();
        const int top = (inside.height() - int(lines.size()) * lineHeight) / 2;
        painter->save();
        painter->setPen(option.palette.color(QPalette::WindowText));
        for (int i = 0; i < lines.size(); ++i) {
            const QRect line = fromStart(inside, option.direction, start, top + i * lineHeight,
                                         inside.width() - start, lineHeight);
            painter->drawText(line, int(startAlignment(option)),
                              metrics.elidedText(rightToLeftText(lines.at(i)), Qt::ElideRight, line.width()));
        }
        painter->restore();
        if ((option.state & QStyle::State_HasFocus) && keyboardMarkShown(view)) {
            paintFocusRing(*painter, box, kRingRadius);
        }
    }

    // Ticking is the list's own: the default's check rectangle is not where these rows draw it.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }
};

}  // namespace

void CheckListModel::setChoices(QList<CheckChoice> choices, const QList<qint64>& ticked) {
    // The same choices read again: only their ticks may change. A reset would be seen (the list
    // starting over under the keyboard).
    if (choices == m_choices) {
        setTicked(ticked);
        return;
    }
    beginResetModel();
    m_choices = std::move(choices);
    tick(ticked);
    endResetModel();
}

void CheckListModel::setTicked(const QList<qint64>& ticked) {
    tick(ticked);
    if (!m_choices.isEmpty()) {
        emit dataChanged(index(0), index(int(m_choices.size()) - 1), {Qt::CheckStateRole});
    }
}

void CheckListModel::tick(const QList<qint64>& ticked) {
    const QSet<qint64> keys(ticked.cbegin(), ticked.cend());
    m_ticked.resize(m_choices.size());
    for (int row = 0; row < m_choices.size(); ++row) {
        m_ticked[row] = keys.contains(m_choices.at(row).key);
    }
}

int CheckListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_choices.size());
}

QVariant CheckListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return m_choices.at(index.row()).text;
    }
    if (role == Qt::CheckStateRole) {
        return m_ticked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
    }
    if (role == RowKeyRole) {
        return QString::number(m_choices.at(index.row()).key);
    }
    return {};
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    const bool ticked = value.toInt() == Qt::Checked;
    if (m_ticked.at(index.row()) == ticked) {
        return true;
    }
    m_ticked[index.row()] = ticked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit toggled(m_choices.at(index.row()).key, ticked);
    return true;
}

Qt::ItemFlags CheckListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

CheckList::CheckList(QWidget* parent) : QListView(parent), m_model(new CheckListModel(this)) {
    check_list_detail::installAccessible();
    setModel(m_model);
    setItemDelegate(new CheckDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setProperty("role", u"checkList"_s);
    // As tall as its rows: the page scrolls them.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_model, &CheckListModel::toggled, this, &CheckList::toggled);
    // A left click pressed and released on one row (the second of a double click not again).
    connect(this, &QAbstractItemView::clicked, this, &CheckList::toggle);
    connect(m_model, &QAbstractItemModel::modelReset, this, &QWidget::updateGeometry);
}

void CheckList::setLines(int lines) {
    m_lines = std::max(1, lines);
    scheduleDelayedItemsLayout();
    updateGeometry();
}

int CheckList::rowHeight() const {
    const int text = m_lines * fontMetrics().lineSpacing();
    return kGap + 2 * (kBorder + kPaddingY) + std::max(text, indicatorSize(this));
}

QSize CheckList::sizeHint() const {
    return {QListView::sizeHint().width(), m_model->rowCount() * rowHeight() + 2 * frameWidth()};
}

QSize CheckList::minimumSizeHint() const {
    return {QListView::minimumSizeHint().width(), sizeHint().height()};
}

void CheckList::scrollTo(const QModelIndex& index, ScrollHint) {
    // The page scrolls the rows, not the list: only where the keyboard is.
    if (index.isValid() && hasFocus()) {
        const QRect row = visualRect(index);
        revealPart(this, QRect(viewport()->mapTo(this, row.topLeft()), row.size()));
    }
}

bool CheckList::event(QEvent* event) {
    // A change of style (the page taking the list) would lay every row out at once; the next turn
    // does it, as for a change of rows. The rows' heights follow the font alone.
    if (event->type() == QEvent::StyleChange) {
        scheduleDelayedItemsLayout();
        return QAbstractScrollArea::event(event);
    }
    return QListView::event(event);
}

void CheckList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool ticks = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (ticks && !(event->modifiers() & ~Qt::KeypadModifier) && currentIndex().isValid()) {
        toggle(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void CheckList::toggle(const QModelIndex& index) {
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
