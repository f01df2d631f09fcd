#pragma once

#include <qcoro/qcorotask.h>

#include "ui/dialogs.h"

class QComboBox;
class QLineEdit;

// A new discount code: the code, percent or fixed amount, the value and an optional cap. Numbers
// may be typed in Persian digits with separators; what still cannot be read keeps the dialog open.
// A blank code closes the dialog with nothing saved; a code that exists already is refused in the
// dialog with the store's sentence.
class DiscountCodeDialog : public FormDialog {
    Q_OBJECT
public:
    explicit DiscountCodeDialog(QWidget* parent);

    static QString unreadableValueSentence();
    static QString badCapSentence();

    // Whether the submit step wrote a code.
    bool saved() const { return m_saved; }

private:
    QCoro::Task<bool> submit();

    QLineEdit* m_code;
    QComboBox* m_type;
    QLineEdit* m_value;
    QLineEdit* m_cap;
    bool m_saved = false;
};
