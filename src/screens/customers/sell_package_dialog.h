#pragma once

#include <qcoro/qcorotask.h>

#include "core/row.h"
#include "ui/dialogs.h"

class QComboBox;
class QLineEdit;

// Sells one of the active packages to a customer with nothing, part or all of its price paid now.
// On accept the amount is read (Persian digits and separators too); an unreadable one, one below 0
// or above the price is refused with a sentence and the dialog stays open. The sale and its payment
// are one write; a failure stays shown in the dialog.
class SellPackageDialog : public FormDialog {
    Q_OBJECT
public:
    SellPackageDialog(qint64 customerId, const Rows& activePackages, QWidget* parent);

    static QString invalidAmountSentence();

private:
    QCoro::Task<bool> submit();

    qint64 m_customerId;
    Rows m_packages;
    QComboBox* m_package;
    QLineEdit* m_amount;
    QComboBox* m_method;
};
