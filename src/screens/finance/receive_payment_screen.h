#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/let_go.h"
#include "core/row.h"

class LatestRequest;
class QLabel;
class TileList;
struct TileRow;

// Takes money customers still owe: every open receivable as a card (customer, service or package,
// date, remaining amount); a card opens the receive dialog, and a recorded receipt reloads the list.
class ReceivePaymentScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceivePaymentScreen(QWidget* parent = nullptr);

    static QString emptySentence();

private:
    QCoro::Task<> reload();
    void showReceivables(Rows rows, QList<TileRow> cards);
    QCoro::Task<> receive(Row row);

    QWidget* m_heading;
    TileList* m_list;
    LatestRequest* m_request;
    FreedElsewhere<Rows> m_rows;  // the receivables shown, one a card
};
