#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>

#include "core/row.h"
#include "ui/dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The shared account's edit of a staff member: name, phone, the pay of the member's work type and
// a note; for an active salaried or chair-rent member also the day a new monthly amount applies
// from, the earlier contract kept until then. Saves with StaffAccounting::updateStaff and closes
// once saved; a refusal stays in the dialog without its type prefix, the inputs kept.
class StaffEditDialog : public FormDialog {
    Q_OBJECT
public:
    // staff: the row as the staff list read it.
    StaffEditDialog(const Row& staff, QWidget* parent);

private:
    QCoro::Task<bool> submit();
    QCoro::Task<> pickChangeDate();
    void showChangeDate();

    const qint64 m_staffId;
    const QString m_workType;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_amount;
    QPlainTextEdit* m_note;
    QToolButton* m_pickDate = nullptr;
    QLabel* m_dateText = nullptr;
    QDateTime m_changeDate;
};
