/*
 * Drives the customer editor of shared-account mode against a fake API, from loading the record to
 * the command that saves it. init() signs in, has customer 5 answered with the tag "etag-1", opens
 * the editor and waits until its fields are enabled, so each test starts from a loaded record. The
 * tests then type, save and compare the messages, the buttons and the requests sent to
 * "/commands". A save carries the tag of the record last read; a refused save needs a fresh read
 * first, and an unanswered one is repeated under its old request id.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/native_channel.h"
#include "screens/customers/shared_customer_editor.h"
#include "services/mode_context.h"
#include "services/shared/web_session.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/dialogs.h"

namespace {

// Used for the session, for the record read and for the expected command, so the test can tell
// that a save names the epoch it belongs to.
const std::string kEpoch(32, 'e');

// Wraps a record as the read command answers it; the tag given here is the one the next save is
// expected to send back.
Json customerRead(const Json& record, const char* etag) {
    return Json{{"result", {{"record", record}, {"etag", etag}, {"epoch", kEpoch}}}};
}

// The phone is null and there is no note at all; the editor has to show both as empty fields.
Json sara() {
    return Json{{"id", 5}, {"name", "Sara"}, {"phone", nullptr}, {"created_at", "2026-01-10T09:00:00.000"}};
}

}  // namespace

// Each test gets its own rig, parent and editor, so refusals and dropped answers set up in one
// cannot reach the next.
class SharedCustomerEditorTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", kEpoch}});
        // Set before open(), which starts the read.
        m_rig->account.api.answerPost("/commands/customer", customerRead(sara(), "etag-1"));
        m_parent = std::make_unique<QWidget>();
        m_parent->show();
        m_editor = new SharedCustomerEditor(5, m_parent.get());
        m_editor->open();
        // The fields stay disabled until the record is in, so this is the sign that typing can
        // begin.
        QTRY_VERIFY(field("customerName")->isEnabled());
    }
    void cleanup() {
        // Deletes the editor as its child, while the rig it works with still exists.
        m_parent.reset();
        m_rig.reset();
    }

    // The fields wait for the record; once it is in, the name takes the keyboard, and what is typed
    // goes there.
    void nameTakesTheKeyboardOnceLoaded() {
        QVERIFY(waitUntilActive(m_editor));
        QTRY_COMPARE(keyboardHolder(m_editor), field("customerName"));
        typeIntoWindow(m_editor, "ab cd");
        // Only the end is compared, because the field already holds "Sara" and the typed text may
        // replace it or follow it. The space matters too: on a focused button it would press that
        // button instead of being typed.
        QVERIFY2(field("customerName")->text().endsWith("ab cd"), qPrintable(field("customerName")->text()));
        QVERIFY(m_editor->isVisible());
    }

    void readsTheRecordAndSavesThroughTheOutbox() {
        QCOMPARE(field("customerName")->text(), QStringLiteral("Sara"));
        QVERIFY(field("customerPhone")->text().isEmpty());
        QVERIFY(note()->toPlainText().isEmpty());
        QVERIFY(!buttonWithText(m_editor, "دریافت نسخهٔ تازه"));

        // Spaces alone count as no name: the save stops at the message and sends nothing. The read
        // made in init() went to "/commands/customer" and is not counted under "/commands".
        retype(field("customerName"), "   ");
        save()->click();
        QCOMPARE(m_editor->message(), QStringLiteral("نام مشتری را وارد کنید."));
        QVERIFY(m_rig->account.api.requests("/commands").isEmpty());

        retype(field("customerName"), " Sara Ahmadi ");
        typeText(field("customerPhone"), "۰۹۱۲۰۰۰۰۰۰۰");
        save()->click();
        QTRY_VERIFY(m_editor->savedCustomer());
        QCOMPARE(m_editor->result(), int(QDialog::Accepted));
        QCOMPARE(m_editor->savedCustomer()->name(), QStringLiteral("Sara Ahmadi"));
        QCOMPARE(m_editor->savedCustomer()->id(), std::optional<qint64>(5));
        const QList<FakeRequest> sent = m_rig->account.api.requests("/commands");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json->at("operation").dump(), Json("customer.update").dump());
        QCOMPARE(sent[0].json->at("epoch").dump(), Json(kEpoch).dump());
        // The patch holds all three fields, also the untouched note as an empty text. The name has
        // lost its outer spaces, while the phone goes out in the Persian digits it was typed in.
        QCOMPARE(sent[0].json->at("data").dump(),
                 Json({{"id", 5},
                       {"etag", "etag-1"},
                       {"patch", {{"name", "Sara Ahmadi"}, {"phone", "۰۹۱۲۰۰۰۰۰۰۰"}, {"note", ""}}}})
                     .dump());
    }

    // Name and phone are what the fields must show after the choice, and conflict tells whether
    // the editor is still blocked then.
    void editConflict_data() {
        QTest::addColumn<QString>("choice");  // empty: the conflict dialog is escaped
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("conflict");
        QTest::newRow("server's version") << "استفاده از نسخهٔ سرور"
                                          << "Sara B"
                                          << "09120000000" << false;
        // The typed form is kept whole: its empty phone stays empty although the server's record
        // now has a number.
        QTest::newRow("typed version") << "بررسی شد؛ نوشتهٔ من حفظ شود"
                                       << "Sara Typed"
                                       << "" << false;
        QTest::newRow("escaped") << ""
                                 << "Sara Typed"
                                 << "" << true;
    }

    void editConflict() {
        QFETCH(QString, choice);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, conflict);
        retype(field("customerName"), "Sara Typed");
        // Refuses just the next command, so the save after the conflict is settled can go through.
        m_rig->account.api.refuseNextCommand("EDIT_CONFLICT", "مشتری در دستگاه دیگری تغییر کرده است.");
        save()->click();
        QTRY_VERIFY(m_editor->hasConflict());
        QCOMPARE(m_editor->message(), QStringLiteral("مشتری در دستگاه دیگری تغییر کرده است."));
        // Saving stays off while the conflict stands, since the editor still holds the tag that
        // was refused.
        QVERIFY(!save()->isEnabled());

        Json changed = sara();
        changed["name"] = "Sara B";
        changed["phone"] = "09120000000";
        // Replaces the answer from init() before the button asks for it: another name, a phone and
        // the new tag "etag-2".
        m_rig->account.api.answerPost("/commands/customer", customerRead(changed, "etag-2"));
        QVERIFY(clickButton(m_editor, "دریافت نسخهٔ تازه"));
        auto* question = waitForDialog<FormDialog>(m_editor);
        QVERIFY(question);
        QVERIFY(buttonWithText(question, "بررسی شد؛ نوشتهٔ من حفظ شود"));
        if (choice.isEmpty()) {
            QTest::keyClick(question, Qt::Key_Escape);
        } else {
            QVERIFY(clickButton(question, choice));
        }
        QTRY_VERIFY(!m_editor->isBusy());
        QCOMPARE(field("customerName")->text(), name);
        QCOMPARE(field("customerPhone")->text(), phone);
        QCOMPARE(m_editor->hasConflict(), conflict);
        QCOMPARE(save()->isEnabled(), !conflict);
        // After Escape the conflict is still open and saving is off, so there is no second save to
        // look at.
        if (conflict) {
            return;
        }
        save()->click();
        QTRY_VERIFY(m_editor->savedCustomer());
        // Holds for both choices: even when the typed text is kept, the save names the version
        // just read, not "etag-1".
        QCOMPARE(m_rig->account.api.appliedCommands().last().data.at("etag").dump(), Json("etag-2").dump());
    }

    void unansweredSaveIsRepeatedWithTheSameRequest() {
        retype(field("customerName"), "Sara Ahmadi");
        // The command is carried out but its answer is lost, so the editor cannot know whether the
        // save took place.
        m_rig->account.api.dropNextCommandAnswer();
        save()->click();
        QTRY_VERIFY(m_editor->isUnconfirmed());
        QVERIFY(m_editor->message().startsWith("Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است."));
        QCOMPARE(save()->text(), QStringLiteral("بررسی همان ذخیره"));
        // The fields are locked because the next click must repeat the same save; changed text
        // under the old request id would be a different one.
        QVERIFY(!field("customerName")->isEnabled());

        save()->click();
        QTRY_VERIFY(m_editor->savedCustomer());
        const QList<FakeRequest> sent = m_rig->account.api.requests("/commands");
        QCOMPARE(sent.size(), 2);
        // The equal id marks the second request as a repeat, which is why two requests lead to a
        // single applied command.
        QCOMPARE(sent[1].json->at("request_id").dump(), sent[0].json->at("request_id").dump());
        QCOMPARE(m_rig->account.api.appliedCommands().size(), 1);
    }

private:
    // Finds the field by its object name, so renaming it in the editor makes this return null.
    QLineEdit* field(const char* name) const {
        return m_editor->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPlainTextEdit* note() const { return m_editor->findChild<QPlainTextEdit*>("customerNote"); }
    QPushButton* save() const { return m_editor->findChild<QPushButton*>("saveButton"); }

    std::unique_ptr<SharedModeRig> m_rig;
    std::unique_ptr<QWidget> m_parent;
    // Becomes null when m_parent deletes the editor. The tests read the result after a save has
    // closed the dialog, so closing must not delete it.
    QPointer<SharedCustomerEditor> m_editor;
};

VYR_TEST_MAIN(SharedCustomerEditorTest)
#include "tst_shared_customer_editor.moc"
