#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class PlaceholderView;
class QToolButton;

// The invoice of one appointment: customer, date and time, service, staff member, total, paid, debt
// and status, with its text to share. Without a share sheet the text goes to the clipboard.
class InvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceScreen(qint64 appointmentId, QWidget* parent = nullptr);

    qint64 appointmentId() const { return m_appointmentId; }

    // The text shared for an invoice row, and its subject.
    static QString shareText(const Row& invoice);
    static QString shareSubject(const Row& invoice);
    static QString notFoundSentence();
    static QString copiedSentence();

private:
    QCoro::Task<> load();
    void show(const Row& invoice);
    QWidget* card(const Row& invoice, QWidget* parent);
    void share();

    qint64 m_appointmentId;
    Row m_invoice;
    QToolButton* m_shareAction;
    PlaceholderView* m_body;
    LatestRequest* m_request;
};
