#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class CardList;
class LatestRequest;

// The latest 100 stock moves of one material (a row of inventory()), newest first: why it moved,
// how much, when, its note and what it was worth.
class InventoryHistoryScreen : public QWidget {
    Q_OBJECT
public:
    explicit InventoryHistoryScreen(const Row& material, QWidget* parent = nullptr);

    static QString emptySentence();
    // The label of a move's reason; a reason outside the list reads by the move's type.
    static QString reasonLabel(const QString& reason, const QString& type);

private:
    QCoro::Task<> load();
    void showMoves(const Rows& rows);
    QWidget* moveTile(const Row& move) const;

    qint64 m_itemId;
    QString m_unit;
    CardList* m_list;
    LatestRequest* m_request;
};
