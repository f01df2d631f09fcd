#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "data/staff_records.h"
#include "ui/dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The new-staff dialog: name, phone, work type, the amount its type asks for, for the monthly
// types the first contract's start day, and a note. Nothing is checked while it is open.
class NewStaffDialog : public FormDialog {
public:
    explicit NewStaffDialog(QWidget* parent);

    QString workType() const;
    // The member the answers describe, or the state error when the amount cannot be read.
    NewStaffMember member() const;

private:
    void showType();
    void showContractStart();
    QCoro::Task<> pickContractStart();

    QLineEdit* m_name;
    QLineEdit* m_phone;
    QComboBox* m_type;
    QLineEdit* m_amount;
    QLabel* m_amountCaption;
    QWidget* m_contract;
    QPushButton* m_contractButton;
    QPlainTextEdit* m_note;
    QDateTime m_contractStart;
};
