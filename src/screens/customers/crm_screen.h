#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"
#include "ui/view_place.h"

class LatestRequest;
class TileList;

// The customers by follow-up segment (everyone, due for a follow-up, loyal, new), each with its
// completed visits, payments, last visit, debt and credit; a customer opens the profile, and the
// segment's list is read again when the profile closes.
class CrmScreen : public QWidget {
    Q_OBJECT
public:
    explicit CrmScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    // The lines under a customer's name, joined with line breaks, empty ones left out.
    static QString subtitle(const Row& row);
    QString segment() const { return m_segment; }

private:
    struct Cards;

    QCoro::Task<> reload();
    void showCustomers(Cards cards);
    QCoro::Task<> openCustomer(qint64 id);

    QString m_segment = QStringLiteral("all");
    Listing<QString> m_listing;  // the segment the list shows
    TileList* m_list;
    LatestRequest* m_request;
    QList<qint64> m_ids;  // the customer of each card shown
    bool m_profileOpen = false;
};
