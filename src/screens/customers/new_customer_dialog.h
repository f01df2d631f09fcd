#pragma once

#include "core/records.h"
#include "ui/dialogs.h"

class QLineEdit;
class QPlainTextEdit;

// The new-customer dialog: name, phone and a note; a blank name keeps it open with a sentence.
class NewCustomerDialog : public FormDialog {
public:
    explicit NewCustomerDialog(QWidget* parent);

    static QString blankNameSentence();

    // The customer the answers describe (trimmed), made now.
    Customer customer() const;

private:
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QPlainTextEdit* m_note;
};
