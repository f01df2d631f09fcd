#pragma once

#include <QDateTime>

#include "ui/dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;

// Starts a monthly contract: the amount and the first day, picked on the Jalali calendar (past days
// included, so past months are charged too).
class ContractDialog : public FormDialog {
    Q_OBJECT
public:
    ContractDialog(qint64 monthlyAmount, const QDateTime& start, QWidget* parent);

    QString amountText() const;
    QDateTime start() const { return m_start; }

private:
    QLineEdit* m_amount;
    QLabel* m_startText;
    QDateTime m_start;
};

// Records money paid to a member, or chair rent received: the amount (the balance prefilled), the
// method and a note.
class SettleDialog : public FormDialog {
    Q_OBJECT
public:
    SettleDialog(qint64 balance, bool rent, QWidget* parent);

    QString amountText() const;
    QString method() const;
    QString note() const;

private:
    QLineEdit* m_amount;
    QComboBox* m_method;
    QLineEdit* m_note;
};
