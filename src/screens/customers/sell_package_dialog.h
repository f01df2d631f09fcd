#pragma once

#include <qcoro/qcorotask.h>

#include "core/row.h"
#include "data/catalogue.h"
#include "ui/dialogs.h"

class QComboBox;
class QLineEdit;

// Sells one of the active packages to a customer with nothing, part or all of its price paid now.
// On accept the amount is read (Persian digits and separators too); an unreadable one, one below 0
// or above the price is refused with a sentence and the dialog stays open. When the dialog writes,
// the sale and its payment are one write and a failure stays shown in the dialog; otherwise the
// accepted sale is only handed back through sale() (the shared account's profile sends it).
class SellPackageDialog : public FormDialog {
    Q_OBJECT
public:
    SellPackageDialog(qint64 customerId, const Rows& activePackages, bool writes, QWidget* parent);

    static QString invalidAmountSentence();
    // The sale as accepted, with the quote of the chosen package as the dialog read it.
    const PackageSale& sale() const { return m_sale; }

private:
    QCoro::Task<bool> submit();

    qint64 m_customerId;
    bool m_writes;
    PackageSale m_sale;
    Rows m_packages;
    QComboBox* m_package;
    QLineEdit* m_amount;
    QComboBox* m_method;
};
