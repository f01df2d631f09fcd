#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class CardList;
class LatestRequest;

// The salon's materials: every active material with its stock, minimum, average unit cost and a
// low-stock mark; a new material with its opening stock; per material a purchase (stock in), a
// consumption by hand (stock out) and its history. Links to the purchases and supplier debts.
class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    // Stock at or under the minimum.
    static bool isLow(const Row& material);

private:
    QCoro::Task<> reload();
    void showMaterials(const Rows& rows);
    // A material's card with its stock menu.
    QWidget* materialTile(const Row& material);
    QCoro::Task<> add();
    QCoro::Task<> move(Row material, QString type);
    // Reads the closed dialog's value (an unreadable number ends it) and writes it, then reloads; a
    // failure shows in a snack bar.
    template <class Read, class Write>
    QCoro::Task<> save(Read read, Write write);
    QCoro::Task<> history(Row material);
    QCoro::Task<> openPurchases();

    CardList* m_list;
    LatestRequest* m_request;
};
