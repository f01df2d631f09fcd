#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

class MessageLabel;
class QPushButton;
struct ServerBackupPreview;

// The shared account's backup page: a download of the account's data, kept by the user, and a
// restore of a backup file on the server after the server's preview has been confirmed. While an
// action runs both buttons are disabled; outcomes and errors go to the message line.
class SharedBackupScreen : public QWidget {
    Q_OBJECT
public:
    explicit SharedBackupScreen(QWidget* parent = nullptr);

    QPushButton* downloadButton() const { return m_download; }
    QPushButton* restoreButton() const { return m_restore; }
    // Empty while there is none.
    QString message() const;
    bool isBusy() const { return m_busy; }

    // The confirmation's question for what the server found in the file.
    static QString confirmationText(const ServerBackupPreview& preview);

private:
    QCoro::Task<> backup();
    QCoro::Task<> restore();
    void setBusy(bool busy);
    void setMessage(const QString& text);

    QPushButton* m_download;
    QPushButton* m_restore;
    MessageLabel* m_message;
    bool m_busy = false;
};
