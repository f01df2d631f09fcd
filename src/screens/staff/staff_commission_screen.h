#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"
#include "ui/dialogs.h"

class CardList;
class LatestRequest;
class QComboBox;
class QLabel;
class QLineEdit;

// Every active service with the commission one commission-paid member earns on it: the member's
// general percent, or a percent or fixed amount for that service alone. A card sets or clears it.
class StaffCommissionScreen : public QWidget {
    Q_OBJECT
public:
    StaffCommissionScreen(qint64 staffId, const QString& name, QWidget* parent = nullptr);

    static QString emptySentence();
    // The card's subtitle after the category: the general percent, or the override.
    static QString commissionText(const Row& row);

private:
    QCoro::Task<> reload();
    void showRows(const Rows& rows);
    QWidget* commissionTile(const Row& row);
    QCoro::Task<> edit(Row row);

    qint64 m_staffId;
    CardList* m_list;
    LatestRequest* m_request;
};

// The override of one service: the general percent, or a percent or fixed amount of its own.
// Switching the mode or the type keeps the typed value.
class CommissionDialog : public FormDialog {
    Q_OBJECT
public:
    // row: a row of staffServiceCommissions (columns: see StaffServiceCommissionColumn).
    CommissionDialog(const Row& row, QWidget* parent);

    bool custom() const;
    QString type() const;
    QString valueText() const;

private:
    void showMode();

    QComboBox* m_mode;
    QComboBox* m_type;
    QLabel* m_typeCaption;
    QLabel* m_valueCaption;
    QLineEdit* m_value;
};
