/*
 * Runs the dialog through two coroutines, load() and save(), that steer the form with the loaded,
 * busy, unconfirmed and conflict members, from which showState() derives what is enabled, visible
 * and labelled. load() starts in the constructor and has to succeed once before save() does
 * anything, because the etag and epoch of the edit come from m_loaded. An EDIT_CONFLICT refusal
 * keeps the save button off until another load() replaces m_loaded. Either coroutine can outlast
 * the dialog, so each checks a QPointer after a wait before it touches members.
 */
#include "screens/customers/shared_customer_editor.h"

#include <qcoro/qcorofuture.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "services/mode_context.h"
#include "services/shared/shared_commands.h"
#include "ui/dialogs.h"
#include "ui/message_label.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

namespace {

// A value of the record as text: empty when absent or null.
QString textOf(const Json& record, const char* key) {
    return jsonMemberText(record, key).value_or(QString());
}

// Nested objects and arrays are left out: the row is flat, with one entry per scalar or null
// member under its JSON key.
Row rowOf(const Json& record) {
    Row row;
    for (const auto& [key, value] : record.items()) {
        if (!value.is_structured()) {
            row.insert(toQString(key), valueFromJson(value));
        }
    }
    return row;
}

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

SharedCustomerEditor::SharedCustomerEditor(qint64 customerId, QWidget* parent)
    : QDialog(parent), m_customerId(customerId), m_commands(ModeContext::current().heldSharedCommands()) {
    setObjectName(u"sharedCustomerEditor"_s);
    setWindowTitle(u"ویرایش مشتری"_s);
    setModal(true);
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"customerName"_s);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(u"customerPhone"_s);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_note = makeNoteField(3, this);
    m_note->setObjectName(u"customerNote"_s);
    layout->addWidget(caption(u"نام"_s, m_name, this));
    layout->addWidget(m_name);
    layout->addWidget(caption(u"شماره تماس"_s, m_phone, this));
    layout->addWidget(m_phone);
    layout->addWidget(caption(u"یادداشت"_s, m_note, this));
    layout->addWidget(m_note);
    m_message = new MessageLabel(this);
    m_message->setObjectName(u"editorMessage"_s);
    m_message->setProperty("role", u"error"_s);
    m_message->hide();
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close = new QPushButton(u"بستن"_s, this);
    m_close->setProperty("variant", u"text"_s);
    m_reload = new QPushButton(u"دریافت نسخهٔ تازه"_s, this);
    m_reload->setProperty("variant", u"outlined"_s);
    m_save = new QPushButton(this);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setDefault(true);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever one has the
    // focus; with that off, Enter outside the buttons goes to m_save, the explicit default.
    for (QPushButton* button : {m_close, m_reload, m_save}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &SharedCustomerEditor::reject);
    connect(m_reload, &QPushButton::clicked, this, [this] { startTask(this, load()); });
    connect(m_save, &QPushButton::clicked, this, [this] { startTask(this, save()); });
    showState();
    startTask(this, load());
}

QString SharedCustomerEditor::message() const {
    return m_message->message();
}

// Escape, the window's close and m_close all arrive here, and do nothing while a load or a save is
// running.
void SharedCustomerEditor::reject() {
    if (!m_busy) {
        QDialog::reject();
    }
}

// Accepting and rejecting both end in done(), so m_closed is set either way; load() reads it to
// stop after a wait when the closed dialog has not been deleted yet.
void SharedCustomerEditor::done(int result) {
    m_closed = true;
    QDialog::done(result);
}

void SharedCustomerEditor::setMessage(const QString& text) {
    m_message->setMessage(text);
    m_message->setVisible(!text.isEmpty());
}

void SharedCustomerEditor::setBusy(bool busy) {
    m_busy = busy;
    showState();
}

// After a conflict the fields stay editable, m_reload shows and m_save is off. After a save
// without an answer the fields are locked, m_reload is hidden and m_save stays on under its repeat
// label.
void SharedCustomerEditor::showState() {
    const bool editable = m_loaded && !m_busy && !m_unconfirmed;
    m_name->setEnabled(editable);
    m_phone->setEnabled(editable);
    m_note->setEnabled(editable);
    m_close->setEnabled(!m_busy);
    m_reload->setVisible(!m_loaded || m_conflict);
    m_reload->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy && m_loaded && !m_conflict);
    m_save->setText(m_busy ? u"در حال بررسی…"_s : m_unconfirmed ? u"بررسی همان ذخیره"_s : u"ذخیره"_s);
}

void SharedCustomerEditor::fill(const Json& record) {
    m_name->setText(textOf(record, "name"));
    m_phone->setText(textOf(record, "phone"));
    m_note->setPlainText(textOf(record, "note"));
}

// The first read fills the fields; a later one finds m_loaded set and asks before replacing typed
// text. A failed read leaves m_loaded, the fields and the conflict as they were.
QCoro::Task<> SharedCustomerEditor::load() {
    QPointer<SharedCustomerEditor> self(this);
    setBusy(true);
    std::optional<Json> result;
    QString failure;
    try {
        QFuture<Json> reading = m_commands->customer(m_customerId);
        result = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self || m_closed) {
        co_return;
    }
    if (result) {
        const Json record = result->value("record", Json::object());
        bool take = true;
        if (!m_loaded) {
            fill(record);
        } else {
            QCoro::Task<std::optional<bool>> asking = askAboutConflict(record);
            const std::optional<bool> keepTyped = co_await std::move(asking);
            if (!self || m_closed) {
                co_return;
            }
            take = keepTyped.has_value();  // dismissed: the earlier read stays, and the conflict with it
            // Matches a held false but not an empty optional, so a dismissal does not overwrite
            // the fields.
            if (keepTyped == false) {
                fill(record);
            }
        }
        if (take) {
            // Taken even when the typed text is kept: the next save() then sends the etag and
            // epoch of this read instead of the refused ones.
            m_loaded = *result;
            m_conflict = false;
            setMessage({});
        }
    } else {
        setMessage(failure);
    }
    // Comes before the focus step, since a disabled field cannot take the keyboard.
    setBusy(false);
    // The fields were disabled while the record loaded, so nothing took the keyboard as the
    // dialog showed; the first one takes it now unless the user has put it somewhere.
    if (m_loaded && !focusWidget()) {
        focusFirstInput(this);
    }
}

QCoro::Task<std::optional<bool>> SharedCustomerEditor::askAboutConflict(const Json& record) {
    QPointer<FormDialog> dialog = new FormDialog(u"بررسی تغییر دستگاه دیگر"_s, this);
    dialog->setObjectName(u"conflictDialog"_s);
    auto* text = new QLabel(dialog);
    // With QLabel's default format, a name or note that looks like markup would be rendered
    // instead of shown as written.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setText(u"نسخهٔ فعلی سرور:\nنام: "_s + textOf(record, "name") + u"\nتماس: "_s +
                  textOf(record, "phone") + u"\nیادداشت: "_s + textOf(record, "note") +
                  u"\n\nنوشتهٔ شما:\nنام: "_s + m_name->text() + u"\nتماس: "_s + m_phone->text() +
                  u"\nیادداشت: "_s + m_note->toPlainText());
    dialog->body()->addWidget(text);
    dialog->setButtons(u"بررسی شد؛ نوشتهٔ من حفظ شود"_s, u"استفاده از نسخهٔ سرور"_s);
    // Escape and the window's close are a dismissal, not a choice of the server's version.
    constexpr int kServerVersion = 2;
    // Drops the button's existing connections to the dialog, so a click reports only
    // kServerVersion, a code apart from Rejected (0) and Accepted (1).
    dialog->rejectButton()->disconnect(dialog.data());
    connect(dialog->rejectButton(), &QPushButton::clicked, dialog,
            [dialog] { dialog->done(kServerVersion); });
    QCoro::Task<int> answered = openDialog(dialog);
    const int answer = co_await std::move(answered);
    if (dialog) {
        dialog->deleteLater();
    }
    if (answer == QDialog::Accepted) {
        co_return true;
    }
    co_return answer == kServerVersion ? std::optional<bool>(false) : std::nullopt;
}

QCoro::Task<> SharedCustomerEditor::save() {
    if (m_busy || !m_loaded) {
        co_return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setMessage(u"نام مشتری را وارد کنید."_s);
        co_return;
    }
    QPointer<SharedCustomerEditor> self(this);
    setBusy(true);
    const QString phone = m_phone->text().trimmed();
    const QString note = m_note->toPlainText().trimmed();
    // Built anew on each call. While a save is unconfirmed the locked fields and the hidden reload
    // button keep its inputs the same, so a repeat comes out identical.
    const Json edit = {{"id", m_customerId},
                       {"etag", m_loaded->value("etag", Json())},
                       {"patch", {{"name", toStd(name)}, {"phone", toStd(phone)}, {"note", toStd(note)}}}};
    const QString epoch = textOf(*m_loaded, "epoch");
    bool saved = false;
    QString failure;
    std::optional<AppError> refusal;
    try {
        QFuture<Json> sending =
            m_commands->send(QString::fromLatin1(SharedCommands::kUpdateCustomer), edit, epoch);
        co_await std::move(sending);
        saved = true;
    } catch (const AppError& error) {
        failure = error.text();
        // Kept whole because its kind and code decide below whether the server refused the edit.
        refusal = error;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (saved) {
        // The sent values are laid over the record as read, so members the form does not show
        // carry over into m_saved.
        Json record = m_loaded->value("record", Json::object());
        record["name"] = toStd(name);
        record["phone"] = toStd(phone);
        record["note"] = toStd(note);
        m_busy = false;
        try {
            m_saved = Customer::fromMap(rowOf(record));
        } catch (const std::exception&) {
            // Saved all the same: a record the server sent in another shape must not ask for a second save.
            m_saved = Customer(name, phone, note, m_customerId);
        }
        accept();
        showState();
        co_return;
    }
    // A WebApi error is an answer, so the fields unlock; any other failure leaves the outcome
    // open. EDIT_CONFLICT gives unconfirmed false and conflict true, while a plain std::exception
    // gives the reverse.
    const bool refused = refusal && refusal->kind() == AppError::Kind::WebApi;
    setMessage(failure);
    m_unconfirmed = !refused;
    m_conflict = refused && refusal->code() == u"EDIT_CONFLICT"_s;
    // Last, because it redraws the state from the two flags set above.
    setBusy(false);
}
