#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class CardList;
class LatestRequest;

// Every material purchase with its paid and remaining amounts, under the salon's current debt to its
// suppliers; a purchase still owed can be paid in full or in part (an expense marked as a
// material-purchase payment). While one payment is written no other can start.
class InventoryPurchasesScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryPurchasesScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    bool isBusy() const { return m_busy; }

private:
    QCoro::Task<> reload();
    void showPurchases(const Rows& rows, qint64 debt);
    QWidget* purchaseCard(const Row& purchase);
    QCoro::Task<> pay(Row purchase);
    void setBusy(bool busy);

    bool m_busy = false;
    CardList* m_list;
    LatestRequest* m_request;
};
