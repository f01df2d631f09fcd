#pragma once

#include <QStyledItemDelegate>

// One customer in the narrow list: a round avatar with a person icon, the name over the phone (or
// the sentence for none), a forward chevron and a thin divider under it.
class CustomerTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class QTableView;

// The wide table's cells: the phone laid out left to right, the file column as a text button. The
// whole row under the mouse is tinted, as one customer's row is one target.
class CustomerTableDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 52;

    explicit CustomerTableDelegate(QTableView* table);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    int hoveredRow() const { return m_hoveredRow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverAt(const QPoint& viewportPosition);
    void updateRow(int row);

    QTableView* m_table;
    int m_hoveredRow = -1;
};
