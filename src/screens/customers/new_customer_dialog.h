#pragma once

#include "core/records.h"
#include "ui/dialogs.h"

class QLineEdit;
class QPlainTextEdit;

// The new-customer dialog: name, phone and a note.
class NewCustomerDialog : public FormDialog {
public:
    explicit NewCustomerDialog(QWidget* parent);

    // The customer the answers describe (trimmed), made now.
    Customer customer() const;

private:
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QPlainTextEdit* m_note;
};
