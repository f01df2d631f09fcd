/*
 * Sends commands through the outbox to a fake server and checks three things after each send: what
 * the caller gets back, which requests reached the server, and what stays in the "command-pending"
 * slot. A command is kept in that slot under its account until the server confirms it or refuses
 * it for good, and a later send settles the kept one first. The tests bring about lost answers,
 * refusals and failed writes by priming the fake before the send they are meant for.
 */
#include <QtTest>

#include "core/app_error.h"
#include "services/change_counter.h"
#include "services/shared/shared_commands.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"

namespace {

// The session's storage epoch, 32 characters long. One character fewer is refused before anything
// is sent, as the 31-character row of nothingIsSentWhile shows.
const std::string kEpoch(32, 'e');

// Expected when the server did answer, but with a refusal that does not settle the command, so it
// stays stored and is tried again under the same id.
const QString kKeptAfterRefusal =
    "Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است. عملیات محفوظ است و با همان شناسه بررسی میشود؛ آن را "
    "دوباره بهعنوان پرداخت تازه ثبت نکنید.";
// Expected when no answer came back at all. The server may have applied the command, so it stays
// stored too.
const QString kKeptUnreached =
    "Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات بررسی میشود؛ پرداخت "
    "تازه ثبت نکنید.";

// Only the time of payment varies between calls. Two calls with different times therefore stand
// for one payment typed twice, which the outbox has to recognise although the data is not
// identical.
Json payment(const char* paidAt) {
    return Json{{"customer_id", 4},         {"appointment_id", nullptr}, {"amount", 250000},
                {"method", "cash"},         {"paid_at", paidAt},         {"note", ""},
                {"source_type", "service"}, {"source_id", nullptr}};
}

// The result, or the text of the error the send ended with.
QString outcome(QFuture<Json> future) {
    // result() blocks until the send ends and rethrows what it ended with, so one string
    // comparison covers both success and failure. Anything other than an AppError escapes and
    // fails the test.
    try {
        return QString::fromStdString(future.result().dump());
    } catch (const AppError& error) {
        return error.text() + (error.code().isEmpty() ? QString() : " code " + error.code());
    }
}

}  // namespace

// Qt Test runs init and cleanup around each test and each data row, so the fake server's ids start
// again at 1 and no kept command passes from one row to the next.
class TestSharedCommands : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedAccountFixture>();
        m_rig->api.setSession(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", kEpoch}});
        // The session has to read the fake's sign-in before a send, since the account and the
        // epoch of a command come from it.
        m_rig->session.refreshBlocking();
        m_revision = std::make_unique<ChangeCounter>();
        m_commands = std::make_unique<SharedCommands>(m_rig->session, m_rig->channel, *m_revision);
    }
    // The outbox was built on the rig's session and channel, so it goes first.
    void cleanup() {
        m_commands.reset();
        m_rig.reset();
    }

    void confirmedCommandIsDroppedAndAnnounced() {
        QCOMPARE(outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:00:00"))),
                 QString(R"({"id":1})"));
        const QList<FakeRequest> sent = m_rig->api.requests("/commands");
        QCOMPARE(sent.size(), 1);
        const Json& body = *sent[0].json;
        // Compared as a list, so the order of the keys counts as well as their names.
        QCOMPARE(QStringList({"epoch", "request_id", "operation", "data", "sync_protocol"}), keysOf(body));
        QCOMPARE(body["epoch"], Json(kEpoch));
        // Text that is not a UUID would parse to a null one, which has no random version, so this
        // also catches a malformed id.
        const QUuid requestId(QString::fromStdString(body["request_id"].get<std::string>()));
        QCOMPARE(requestId.version(), QUuid::Random);
        QCOMPARE(body["data"], payment("2026-03-01T10:00:00"));
        QCOMPARE(storedStore(), Json::object());
        // Waits, because the counter may rise a moment after the future has its result.
        QTRY_COMPARE(m_revision->value(), 1);
    }

    // The server applies the first request but its answer is lost. The second send then repeats
    // the stored request, with its old id and its 10:00 time rather than 10:02, and the server
    // answers with the id it already gave: two requests, one payment, one rise of the counter.
    void lostAnswerIsSettledWithTheSameRequestIdAndAppliedOnce() {
        m_rig->api.dropNextCommandAnswer();
        QCOMPARE(outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:00:00"))),
                 kKeptUnreached);
        QCOMPARE(storedStore().size(), size_t(1));

        // Typed again a moment later: the kept payment is confirmed and nothing new is made.
        QCOMPARE(outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:02:00"))),
                 QString(R"({"id":1})"));
        const QList<FakeRequest> sent = m_rig->api.requests("/commands");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].json->at("request_id"), sent[0].json->at("request_id"));
        QCOMPARE(sent[1].json->at("data"), payment("2026-03-01T10:00:00"));
        QCOMPARE(m_rig->api.appliedCommands().size(), 1);
        QCOMPARE(storedStore(), Json::object());
        QTRY_COMPARE(m_revision->value(), 1);
    }

    void keptCommandGoesFirstAndBlocksANewOneWhileUnconfirmed() {
        m_rig->api.dropNextCommandAnswer();
        QCOMPARE(outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:00:00"))),
                 kKeptUnreached);
        m_rig->api.refuseNextCommand("SERVER_BUSY", "بعدا");
        // The caller asks for a package sale, but the refusal meets the kept payment, which goes
        // first. The sale ends with the kept payment's message.
        QCOMPARE(outcome(m_commands->send(SharedCommands::kSellPackage, Json{{"customer_id", 4}})),
                 kKeptAfterRefusal);
        QCOMPARE(m_rig->api.requests("/commands").size(), 2);  // the kept one again; the new one not at all
        // The store maps an account to its one kept command, so the first entry is this account's.
        // It must still be the payment and not the sale.
        QCOMPARE(storedStore().begin().value()["operation"], Json("payment.add"));

        m_commands->flush().waitForFinished();  // now it gets through
        QCOMPARE(storedStore(), Json::object());
        // The payment took id 1 when it was first applied, so the sale gets 2.
        QCOMPARE(outcome(m_commands->send(SharedCommands::kSellPackage, Json{{"customer_id", 4}})),
                 QString(R"({"id":2})"));
    }

    // A send's check runs just before its own command goes: after a command kept from before is
    // settled, and not for a repeat of the kept one (which may stand already). What the check throws
    // ends the send with nothing sent and nothing kept.
    void checkRunsJustBeforeItsOwnCommand_data() {
        QTest::addColumn<QString>("kept");  // the operation kept from before, its answer lost; empty: none
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("sentWhenChecked");  // -1: the check did not run
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("sent");
        const QString refused = "Bad state: نه";
        QTest::newRow("nothing kept") << QString() << false << 0 << R"({"id":1})" << 1;
        QTest::newRow("nothing kept, refused") << QString() << true << 0 << refused << 0;
        // By the time of the check the kept sale has gone out twice, once with its answer lost and
        // once to settle it. The refused payment adds nothing, so the total stays at 2.
        QTest::newRow("another command kept, refused")
            << SharedCommands::kSellPackage << true << 2 << refused << 2;
        // The check would refuse here, yet the send succeeds: the payment of 10:02 counts as the
        // kept one of 10:00, which is repeated without asking the check.
        QTest::newRow("the same payment kept")
            << SharedCommands::kAddPayment << true << -1 << R"({"id":1})" << 2;
    }
    void checkRunsJustBeforeItsOwnCommand() {
        QFETCH(QString, kept);
        QFETCH(bool, refuse);
        QFETCH(int, sentWhenChecked);
        QFETCH(QString, outcome);
        QFETCH(int, sent);
        if (!kept.isEmpty()) {
            m_rig->api.dropNextCommandAnswer();
            const Json data = kept == SharedCommands::kAddPayment ? payment("2026-03-01T10:00:00")
                                                                  : Json{{"customer_id", 4}};
            // The fetched column named outcome hides the function, hence the leading colons.
            QCOMPARE(::outcome(m_commands->send(kept, data)), kKeptUnreached);
        }
        int checkedAt = -1;
        // The lambda refers to locals of this test. That holds because outcome() waits for the
        // send to end before they go.
        const auto check = [&] {
            checkedAt = int(m_rig->api.requests("/commands").size());
            if (refuse) {
                throw AppError::state("نه");
            }
        };
        QCOMPARE(::outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:02:00"),
                                            std::nullopt, check)),
                 outcome);
        QCOMPARE(checkedAt, sentWhenChecked);
        QCOMPARE(m_rig->api.requests("/commands").size(), sent);
        QCOMPARE(storedStore(), Json::object());
    }

    void refusalCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("final");
        // Codes that settle the command: the caller gets the server's own message and code, and
        // the slot is emptied. Any other code leaves the fate open, so the command is kept.
        for (const char* code :
             {"EDIT_CONFLICT", "INVALID_ARGUMENT", "NOT_FOUND", "REQUEST_REUSED", "DATABASE_REPLACED",
              "INSUFFICIENT_STOCK", "PAYMENT_CHANGED", "BOOKING_CONFLICT"}) {
            QTest::newRow(code) << QString(code) << true;
        }
        QTest::newRow("unlisted code") << "RATE_LIMITED" << false;
        QTest::newRow("no code") << "" << false;
    }

    void refusalCodes() {
        QFETCH(QString, code);
        QFETCH(bool, final);
        m_rig->api.refuseNextCommand(code, "موجودی کافی نیست.");
        const QString result =
            outcome(m_commands->send(SharedCommands::kSellPackage, Json{{"package_id", 2}}));
        if (final) {
            QCOMPARE(result, "موجودی کافی نیست. code " + code);
            QCOMPARE(storedStore(), Json::object());
        } else {
            QCOMPARE(result, kKeptAfterRefusal);
            QCOMPARE(storedStore().size(), size_t(1));
        }
        // A refusal changes no data, so nothing is announced.
        QCOMPARE(m_revision->value(), 0);
    }

    void nothingIsSentWhile_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("epoch");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("error");
        const QString epoch = QString::fromStdString(kEpoch);
        // Valid JSON, but not the object keyed by account that the outbox expects. It may hide an
        // unsettled command, so a new one is not sent over it.
        QTest::newRow("store is a list") << "[]" << epoch << "09121234567" << false
                                         << "Bad state: سابقه عملیات نیازمند بررسی است؛ برای جلوگیری از ثبت "
                                            "دوباره، عملیات تازه ارسال نشد.";
        QTest::newRow("epoch of 31 characters") << "" << epoch.left(31) << "09121234567" << false
                                                << "Bad state: اطلاعات حساب را دوباره دریافت کنید.";
        QTest::newRow("nobody signed in")
            << "" << epoch << "" << false << "Bad state: ابتدا وارد حساب سالن شوید.";
        QTest::newRow("store cannot be written") << "" << epoch << "09121234567" << true
                                                 << "Bad state: نگهداری امن عملیات انجام نشد؛ چیزی ثبت نشد.";
    }

    void nothingIsSentWhile() {
        QFETCH(QString, stored);
        QFETCH(QString, epoch);
        QFETCH(QString, phone);
        QFETCH(bool, writeFails);
        QFETCH(QString, error);
        m_rig->channel.storedSlots.insert("command-pending", stored);
        if (writeFails) {
            // The command has to be stored before it is sent. If the write reports false, a lost
            // answer could not be settled later, so the send stops there.
            m_rig->channel.setHandler("write", [](const QVariant&) { return QVariant(false); });
        }
        m_rig->api.setSession(Json{{"phone", phone.toStdString()}});
        m_rig->session.refreshBlocking();
        QCOMPARE(
            outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:00:00"), epoch)),
            error);
        QVERIFY(m_rig->api.requests("/commands").isEmpty());
        // The slot is compared as raw text, since a damaged record must be left exactly as it was
        // found.
        QCOMPARE(m_rig->channel.storedSlots.value("command-pending"), stored);
    }

    // The other account's command is neither settled by this send nor lost when the slot is
    // rewritten: id 1 goes to this payment, and the other entry remains.
    void eachAccountKeepsItsOwnCommand() {
        const Json other = {
            {"epoch", kEpoch}, {"request_id", "r"}, {"operation", "payment.add"}, {"data", Json::object()}};
        m_rig->channel.storedSlots.insert("command-pending",
                                          QString::fromStdString(Json{{"other-account", other}}.dump()));
        QCOMPARE(outcome(m_commands->send(SharedCommands::kAddPayment, payment("2026-03-01T10:00:00"))),
                 QString(R"({"id":1})"));
        QCOMPARE(storedStore(), Json({{"other-account", other}}));
    }

private:
    // A missing slot reads as an empty object, so tests need not tell "never written" from
    // "emptied".
    Json storedStore() const {
        return Json::parse(m_rig->channel.storedSlots.value("command-pending", "{}").toStdString());
    }
    static QStringList keysOf(const Json& object) {
        QStringList keys;
        for (const auto& [key, value] : object.items()) {
            keys << QString::fromStdString(key);
        }
        return keys;
    }

    std::unique_ptr<SharedAccountFixture> m_rig;
    std::unique_ptr<ChangeCounter> m_revision;
    std::unique_ptr<SharedCommands> m_commands;
};

VYR_TEST_MAIN(TestSharedCommands)
#include "tst_shared_commands.moc"
