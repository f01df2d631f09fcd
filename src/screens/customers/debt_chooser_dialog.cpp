/*
 * Lists each debt by title and unpaid remainder, in the order given, so chosenIndex() is also the
 * index of the row in the caller's debts.
 */
#include "screens/customers/debt_chooser_dialog.h"

#include <QComboBox>

#include "core/formatters.h"
#include "data/customers.h"

using namespace Qt::StringLiterals;

DebtChooserDialog::DebtChooserDialog(const Rows& debts, QWidget* parent)
    : FormDialog(u"انتخاب بدهی برای تسویه"_s, parent) {
    setObjectName(u"debtChooserDialog"_s);
    m_debt = new QComboBox(this);
    m_debt->setObjectName(u"debtChoice"_s);
    m_debt->setMinimumWidth(420);
    for (const Row& debt : debts) {
        // A debt of 500,000 with 200,000 paid is offered as 300,000.
        const qint64 remaining =
            rowInt(debt, CustomerDebtColumn::totalAmount) - rowInt(debt, CustomerDebtColumn::paid);
        m_debt->addItem(rowText(debt, CustomerDebtColumn::title) + u" • "_s + toman(remaining));
    }
    addField(u"بدهی"_s, m_debt);
    setButtons(u"ادامه"_s, u"انصراف"_s);
}

// Is -1 when there were no debts to list.
int DebtChooserDialog::chosenIndex() const {
    return m_debt->currentIndex();
}
