#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class TileList;

// The staff list, inactive members included: one card per member with the pay model, the
// new-staff dialog (commission, fixed salary or chair rent, the monthly ones with their first
// contract), and per member a menu with, in shared-account mode, the edit of the member's details
// and pay, then the account, the per-service commissions (commission staff) and activation. A card
// opens the member's performance.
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
    // A click on the member's card, and an entry chosen in its menu.
    void open(const Row& member);
    void choose(const Row& member, const QString& value);
    QCoro::Task<> add();
    // Shared-account mode only.
    QCoro::Task<> edit(Row staff);
    // Sets the member active or not, as the entry chosen said.
    QCoro::Task<> setActive(Row staff, bool active);
    QCoro::Task<> openAccount(Row staff);
    QCoro::Task<> openCommission(Row staff);

    TileList* m_list;
    Rows m_staff;  // as the list shows them, row by row
    LatestRequest* m_request;
};
