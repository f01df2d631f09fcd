#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <memory>
#include <optional>

#include "core/json.h"
#include "core/records.h"

class MessageLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SharedCommands;

// The customer edit of shared-account mode. Another device may edit the same customer, so the
// editor reads the record with its etag and saves through the outbox ("customer.update"). When the
// server finds the record changed since it was read, the editor reads it again and lets the user
// choose between the server's values and the typed ones. A save that got no answer locks the
// fields, so repeating it sends the very same command, which the outbox settles instead of sending
// a second one. Accepted once saved; savedCustomer() is the record as saved.
class SharedCustomerEditor : public QDialog {
    Q_OBJECT
public:
    SharedCustomerEditor(qint64 customerId, QWidget* parent);

    const std::optional<Customer>& savedCustomer() const { return m_saved; }
    bool isBusy() const { return m_busy; }
    bool isUnconfirmed() const { return m_unconfirmed; }
    bool hasConflict() const { return m_conflict; }
    QString message() const;

    QCoro::Task<> load();
    QCoro::Task<> save();

    void reject() override;
    void done(int result) override;

private:
    // Asks which version to keep; nullopt when the dialog was dismissed, true to keep the typed one.
    QCoro::Task<std::optional<bool>> askAboutConflict(const Json& record);
    void fill(const Json& record);
    void setMessage(const QString& text);
    void setBusy(bool busy);
    void showState();

    const qint64 m_customerId;
    // The outbox the dialog was opened with, kept while it lives: a swap of the session meanwhile
    // leaves its reads and its save on the session they began with.
    const std::shared_ptr<SharedCommands> m_commands;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QPlainTextEdit* m_note;
    MessageLabel* m_message;
    QPushButton* m_close;
    QPushButton* m_reload;
    QPushButton* m_save;
    std::optional<Json> m_loaded;
    std::optional<Customer> m_saved;
    bool m_busy = false;
    bool m_unconfirmed = false;
    bool m_conflict = false;
    bool m_closed = false;
};
