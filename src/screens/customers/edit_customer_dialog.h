#pragma once

#include <qcoro/qcorotask.h>

#include "core/records.h"
#include "ui/dialogs.h"

class QLineEdit;
class QPlainTextEdit;

// Edits a customer's name, phone and note (trimmed). An empty name is refused with a sentence; the
// record is written before the dialog closes, and a failed write stays shown in it.
class EditCustomerDialog : public FormDialog {
    Q_OBJECT
public:
    EditCustomerDialog(const Customer& customer, QWidget* parent);

    static QString emptyNameSentence();
    // The record as written; read it only once the dialog is accepted.
    const Customer& saved() const { return m_saved; }

private:
    QCoro::Task<bool> submit();

    Customer m_saved;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QPlainTextEdit* m_note;
};
