#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class CardList;

// The staff list, inactive members included: one card per member with the pay model, the
// new-staff dialog (commission, fixed salary or chair rent, the monthly ones with their first
// contract), and per member a menu with the account, the per-service commissions (commission staff)
// and activation. A card opens the member's performance.
class StaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    // The card's subtitle: the pay model with the amount as the row holds it.
    static QString payModelText(const Row& staff);

private:
    QCoro::Task<> reload();
    void showStaff(const Rows& staff);
    QCoro::Task<> add();
    QCoro::Task<> toggle(Row staff);
    QCoro::Task<> openAccount(Row staff);
    QCoro::Task<> openCommission(Row staff);
    QCoro::Task<> openPage(const QString& title);

    CardList* m_list;
    LatestRequest* m_request;
};
