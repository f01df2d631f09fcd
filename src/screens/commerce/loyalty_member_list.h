#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

#include "core/let_go.h"
#include "data/payments.h"

// The club's members of one answer: the name as the display text, the phone and the points beside.
class LoyaltyMemberModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int PhoneRole = Qt::UserRole + 1;
    // "12 امتیاز"
    static constexpr int PointsRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void setMembers(QList<LoyaltyMember> members);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    FreedElsewhere<QList<LoyaltyMember>> m_members;  // the whole club
};

// One member: a person badge, the name over the phone, and the points at the end of the row.
class LoyaltyMemberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
