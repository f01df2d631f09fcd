#pragma once

#include "core/row.h"
#include "ui/dialogs.h"

class QComboBox;

// Chooses one of a customer's open debts (newest first, the first chosen) to settle.
class DebtChooserDialog : public FormDialog {
    Q_OBJECT
public:
    DebtChooserDialog(const Rows& debts, QWidget* parent);

    int chosenIndex() const;

private:
    QComboBox* m_debt;
};
