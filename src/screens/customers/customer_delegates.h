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

// The wide table's cells: the phone laid out left to right, the file column as a text button.
class CustomerTableDelegate : public QStyledItemDelegate {
public:
    static constexpr int kRowHeight = 52;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
