#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "ui/dialogs.h"

class QLineEdit;

// Asks the manual backup's file name; it closes only with a name backupFileName accepts, the
// refusal shown under the field meanwhile.
class BackupNameDialog : public FormDialog {
    Q_OBJECT
public:
    BackupNameDialog(const QString& proposed, QWidget* parent);

    QLineEdit* nameField() const { return m_name; }
    // The checked name ending ".db", once accepted.
    const QString& chosenName() const { return m_chosen; }

    // The name the user settles on; none when cancelled or screen has gone.
    static QCoro::Task<std::optional<QString>> ask(QWidget* screen, const QString& proposed);

private:
    QLineEdit* m_name;
    QString m_chosen;
};
