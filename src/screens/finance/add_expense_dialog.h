#pragma once

#include <qcoro/qcorotask.h>

#include "ui/dialogs.h"

class QLineEdit;

// Records an ordinary expense (title, amount, note) dated now. On accept it refuses an empty title
// or an amount that is not a whole number above 0 with a sentence and stays open; it closes only
// once the expense is written, and a failed write stays shown in it.
class AddExpenseDialog : public FormDialog {
    Q_OBJECT
public:
    explicit AddExpenseDialog(QWidget* parent);

    static QString emptyTitleSentence();
    static QString invalidAmountSentence();

private:
    QCoro::Task<bool> submit();

    QLineEdit* m_title;
    QLineEdit* m_amount;
    QLineEdit* m_note;
};
