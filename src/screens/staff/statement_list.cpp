/*
 * Draws statement lines as rows of one fixed height, in a list with its scroll bars off that is
 * made tall enough for all of them. The view keeps the lines and gives them to its model. The
 * model's only role is the title, so the delegate fetches the whole line from the model by row
 * number when it paints. The item height and the widget height both come from the same constant
 * and must stay in step.
 */
#include "screens/staff/statement_list.h"

#include <QAbstractListModel>
#include <QPainter>
#include <algorithm>
#include <QStyledItemDelegate>

#include "ui/right_to_left.h"
#include "ui/theme.h"

namespace {

constexpr int kLineHeight = 56;

class LinesModel : public QAbstractListModel {
public:
    LinesModel(const QList<StatementLine>& lines, QObject* parent) : QAbstractListModel(parent), m_lines(lines) {}
    // The list is flat: the root reports the rows and an item reports no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_lines.at(index.row()).title) : QVariant();
    }
    const StatementLine& line(int row) const { return m_lines.at(row); }

private:
    QList<StatementLine> m_lines;
};

class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kLineHeight}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The cast is unchecked, so the delegate works only when the view's model is LinesModel
        // itself, not a proxy over it.
        const auto* model = static_cast<const LinesModel*>(index.model());
        const StatementLine& line = model->line(index.row());
        const AppTheme& theme = AppTheme::current();
        const bool rtl = option.direction == Qt::RightToLeft;
        const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        const Qt::Alignment end = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight);
        const QRect text = option.rect.adjusted(16, 0, -16, 0);
        painter->save();
        QFont titleFont = option.font;
        titleFont.setPixelSize(14);
        QFont amountFont = titleFont;
        amountFont.setWeight(QFont::DemiBold);
        const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(line.amount);
        // The amount is measured first and the title gets what is left, never below zero. In a row
        // 200 wide the text area is 168; an amount of 60 leaves 168 - 60 - 16 = 92 for the title.
        // Right to left, the title then starts at x 92 and the amount ends at 75.
        const int titleWidth = std::max(0, text.width() - amountWidth - 16);
        const QRect titleRect(rtl ? text.right() + 1 - titleWidth : text.left(), text.top() + 8, titleWidth, 20);
        painter->setFont(titleFont);
        painter->setPen(theme.onSurface);
        painter->drawText(titleRect, start,
                          QFontMetrics(titleFont).elidedText(rightToLeftText(line.title), Qt::ElideRight, titleWidth));
        QFont subtitleFont = option.font;
        subtitleFont.setPixelSize(12);
        painter->setFont(subtitleFont);
        painter->setPen(theme.onSurfaceVariant);
        painter->drawText(titleRect.translated(0, 22), start,
                          QFontMetrics(subtitleFont).elidedText(rightToLeftText(line.subtitle), Qt::ElideRight, titleWidth));
        painter->setFont(amountFont);
        painter->setPen(theme.onSurface);
        painter->drawText(text, end, line.amount);
        painter->restore();
    }
};

}  // namespace

StatementList::StatementList(const QList<StatementLine>& lines, QWidget* parent) : QListView(parent), m_lines(lines) {
    // The view is the parent of both objects and so deletes them; setItemDelegate itself takes no
    // ownership.
    setModel(new LinesModel(m_lines, this));
    setItemDelegate(new LineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(int(m_lines.size()) * kLineHeight + 2 * frameWidth());
}
