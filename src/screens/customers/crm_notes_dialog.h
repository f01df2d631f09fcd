#pragma once

#include <qcoro/qcorotask.h>

#include "core/row.h"
#include "ui/dialogs.h"

class QLineEdit;
class QPlainTextEdit;

// Edits a customer's care notes and follow-up period, prefilled from the stored CRM row; the row
// is written before the dialog closes, and a failed write stays shown in it.
class CrmNotesDialog : public FormDialog {
    Q_OBJECT
public:
    CrmNotesDialog(qint64 customerId, const Row& profile, QWidget* parent);

private:
    QCoro::Task<bool> submit();

    qint64 m_customerId;
    QPlainTextEdit* m_allergy;
    QPlainTextEdit* m_service;
    QLineEdit* m_followup;
};
