/*
 * Tests the row menu of the appointments screen: changing a status, setting a reminder, taking a
 * payment and opening the invoice. A typical test seeds a database with kNow as the present, shows
 * the screen, chooses a menu entry, answers the dialogs that follow and compares the snack bar,
 * the card and the stored data with the expected values. Local tests read the outcome from the
 * salon's own database. Tests whose names begin with "shared" run against a fake server instead:
 * openShared() shows the screen, serveInvoice() fixes the answer to the invoice read, and the
 * command sent is compared field by field.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "data/appointments.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/settings.h"
#include "screens/front_desk/appointment_payment.h"
#include "screens/front_desk/appointment_reminder_dialog.h"
#include "screens/front_desk/appointment_row_actions.h"
#include "screens/front_desk/appointment_status_change.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/invoice_screen.h"
#include "services/change_counter.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/label_tables.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {

// Tuesday 1404/01/05, 10:00.
const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));
// One hour before kNow, so an appointment at this time has begun and may be marked done or paid.
const QString kPast = "2025-03-25T09:00:00.000";
// One hour after kNow but on the same day: the card is still listed, while marking it done or
// paying for it is refused.
const QString kLater = "2025-03-25T11:00:00.000";

// The epoch of the shared account's invoice reads, unlike the session's.
const std::string kInvoiceEpoch(32, 'i');

// The sentence of the outbox when a command's answer was lost.
const QString kUnconfirmed =
    "نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات بررسی میشود؛ پرداخت تازه ثبت نکنید.";

}  // namespace

// Qt Test runs the private slots as tests, so the helpers stay above that section. A slot named
// like a test with "_data" added supplies its rows, and init() and cleanup() run around every row,
// which gives each row a fresh database.
class AppointmentActionsTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() for every row, also for the shared tests, which then show their screen
    // through m_shared.
    std::unique_ptr<SeededScreen> m_salon;
    // Set by each test before use, through open(), openShared() or directly. The helpers for the
    // chip, the menu, the dialogs and the snack bar work on whichever screen it points to.
    AppointmentsScreen* m_screen = nullptr;
    qint64 m_customer = 0;
    qint64 m_staff = 0;
    // The inventory item that the seeded service consumes; stock() reads its quantity.
    qint64 m_dye = 0;

    // The local salon's seed. value(), status() and stock() go through it, so they say nothing
    // about the server's database; shared tests have to look at m_shared instead.
    MoneySeed& seed() { return m_salon->seed(); }
    QVariant value(const QString& sql, const QVariantList& arguments = {}) {
        return seed().db().rawQueryValue(sql, arguments);
    }
    QString status(qint64 id) {
        return value("SELECT status FROM appointments WHERE id = ?", {id}).toString();
    }
    // Starts at 10 from init(). One appointment marked done takes 2 units, so the tests expect 8
    // after that and 10 again once it is undone.
    double stock() { return value("SELECT stock FROM inventory_items WHERE id = ?", {m_dye}).toDouble(); }
    QString snack() { return currentSnackBarText(m_screen); }

    // An appointment of 400,000 toman whose service uses 2 of the 10 units of dye in stock.
    qint64 appointment(const QString& startAt, const QString& status = "reserved") {
        // The title is that of the service seeded in init(), which is how the appointment comes to
        // use the dye. With another title the stock checks would lose their basis.
        return seed().appointment(m_customer, m_staff, startAt, status, 400000, {"رنگ مو"});
    }
    // Call this after the appointment is seeded, so that the first read of the list already finds
    // it.
    void open() {
        m_screen = new AppointmentsScreen;
        QVERIFY(m_salon->show(m_screen, 1000));
    }
    TileListView* view() { return m_screen->findChild<TileListView*>(); }
    // The status chip's text of the card at row; empty while the card is not shown.
    QString chip(int row = 0) {
        return view()->model()->index(row, 0).data(TileListModel::MenuTextRole).toString();
    }
    // Chooses the entry by its value, either a status such as "cancelled" or an action such as
    // "pay", not by its visible text. Returns false when the card never appears, so the calling
    // test can fail with QVERIFY.
    bool choose(const QString& value, int row = 0) {
        // The list may fill only after the screen is shown. A chip text is the sign that the card
        // at this row is there and its menu can be used.
        if (!QTest::qWaitFor([&] { return !chip(row).isEmpty(); }, kWaitMs)) {
            return false;
        }
        return chooseMenuEntry(view(), row, value);
    }
    // Fills the bill dialog and takes it.
    bool fillBill(const QString& code, bool usePoints, const QString& method = "cash") {
        // Finds the dialog also when the test has already waited for it and left it open, so a
        // test can check the bill first and fill it afterwards.
        auto* dialog = waitForDialog<AppointmentBillDialog>(m_screen);
        if (!dialog) {
            return false;
        }
        typeText(dialog->findChild<QLineEdit*>("discountCode"), code);
        // The checkbox is optional here: when the dialog has none, usePoints has no effect and the
        // rest is still filled in.
        if (auto* points = dialog->findChild<QCheckBox*>("usePoints")) {
            points->setChecked(usePoints);
        }
        auto* methods = dialog->findChild<QComboBox*>("paymentMethod");
        // Selected by its data, such as "cash" or "card", so the visible wording of the methods
        // can change without touching the tests.
        methods->setCurrentIndex(methods->findData(method));
        return clickButton(dialog, "محاسبه مبلغ نهایی");
    }
    // The same, answering the confirmation dialog that follows (null when none shows).
    FinalAmountDialog* bill(const QString& code, bool usePoints, const QString& method = "cash") {
        // Null also when the bill dialog itself never came. Tests that expect a refusal straight
        // after the bill call fillBill() instead, since waiting here for a confirmation would run
        // into the timeout.
        return fillBill(code, usePoints, method) ? waitForDialog<FinalAmountDialog>(m_screen) : nullptr;
    }
    AppointmentRowActions* actions() { return m_screen->findChild<AppointmentRowActions*>(); }

    // The shared account: the same appointment (400,000 toman, reserved, started an hour ago) in the
    // server's database, the discount code and a point worth 10,000 toman; the screen is shown.
    std::unique_ptr<SharedSeededScreen> m_shared;
    // The id in the server's database, set by openShared(); the expected commands must carry it.
    qint64 m_sharedAppointment = 0;
    void openShared() {
        m_shared = std::make_unique<SharedSeededScreen>(kNow);
        MoneySeed& server = m_shared->seed();
        // Unlike the local appointment, this one names no service, so the shared tests make no
        // statement about materials.
        const qint64 customer = server.customer("Sara رضایی", "09121111111");
        m_sharedAppointment = server.appointment(customer, server.staff("نیلو"), kPast, "reserved", 400000);
        server.db().rawInsert(
            "INSERT INTO discount_codes(code, type, value, max_discount, active) VALUES ('OFF50', 'fixed', "
            "50000, 0, 1)");
        server.setting("loyalty_point_value", "10000");
        m_screen = new AppointmentsScreen;
        QVERIFY(m_shared->show(m_screen, 1000));
        // Waiting for this chip ensures that the list has read the appointment as reserved before
        // a test changes the server's answer. Tests with a different server status depend on this
        // difference between list and invoice.
        QTRY_COMPARE(chip(), QString("رزرو شده"));
    }
    // What the server's invoice read answers from now on.
    void serveInvoice(const QString& status, qint64 paid, qint64 debt, const QString& workType = "percent",
                      qint64 points = 0, qint64 pointValue = 10000) {
        // A fixed answer, independent of the seeded database, so a test can make the invoice
        // disagree with the list. The etag and the epoch given here must come back in the command
        // that follows.
        m_shared->api().answerPost(
            "/commands/invoice",
            Json{{"result",
                  {{"record",
                    {{"id", m_sharedAppointment}, {"status", toStd(status)}, {"work_type", toStd(workType)}}},
                   {"paid", paid},
                   {"debt", debt},
                   {"points", points},
                   {"point_value", pointValue},
                   {"etag", "etag-7"},
                   {"epoch", kInvoiceEpoch}}}});
    }
    // The row of the shared appointment as the list read it.
    Row sharedRow() {
        // Lets a test call run() directly with a row, as a second choice made while a dialog of
        // the first is still open.
        return AppointmentBook(m_shared->context().store())
            .appointments(kNow.date().startOfDay(), kNow)
            .value(0);
    }
    // The one command sent: its operation, epoch and data.
    void verifySentCommand(const char* operation, const Json& data) {
        // Waits until the server has applied the command; the checks below then need no waiting of
        // their own.
        QTRY_COMPARE(m_shared->api().appliedCommands().size(), 1);
        // Counts the posts to this path alone. The invoice read goes to "/commands/invoice" and is
        // counted separately, so a size of 1 means that nothing was sent twice.
        const QList<FakeRequest> sent = m_shared->api().requests("/commands");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent[0].json->at("operation").get<std::string>()),
                 QString(operation));
        // The epoch has to be the one of the invoice answer, which shows that the command was
        // built on that read.
        QCOMPARE(sent[0].json->at("epoch").get<std::string>(), kInvoiceEpoch);
        // Compared as text, so a failure prints both sides, and an amount sent as 150000.0 would
        // not pass for 150000.
        QCOMPARE(QString::fromStdString(sent[0].json->at("data").dump()),
                 QString::fromStdString(data.dump()));
    }
    // A dialog that was closed can remain a child of the screen for a while, so being visible is
    // what counts, not being found.
    QWidget* visibleDialog() {
        for (QDialog* dialog : m_screen->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

private slots:
    // Seeds the salon that the local tests share: one customer, one staff member, a service of
    // 400,000 that uses dye, a paid earlier appointment that earned the points, and the code
    // OFF50.
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_customer = seed().customer("Sara رضایی", "09121111111");
        m_staff = seed().staff("نیلو");
        const qint64 service = seed().service("رنگ مو", 400000);
        // With min_stock 0 and 10 in stock, five such appointments could be done before the dye
        // runs out; doneRefusedForLackOfStock() lowers the stock to reach the refusal.
        m_dye = seed().db().rawInsert(
            "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price, active) "
            "VALUES ('رنگ', 'گرم', 10, 0, 1000, 1)");
        seed().db().rawInsert("INSERT INTO service_materials(service_id, item_id, quantity) VALUES (?, ?, 2)",
                              {service, m_dye});
        // 1,000,000 toman paid before: 10 club points of 10,000 toman each.
        const qint64 earlier =
            seed().appointment(m_customer, m_staff, "2025-03-01T10:00:00.000", "done", 1000000);
        // The earlier appointment is dated weeks before kNow, so it does not appear among the
        // day's cards and row 0 stays the appointment under test.
        seed().servicePayment(m_customer, earlier, 1000000);
        seed().setting("loyalty_point_value", "10000");
        seed().db().rawInsert(
            "INSERT INTO discount_codes(code, type, value, max_discount, active) VALUES ('OFF50', 'fixed', "
            "50000, 0, 1)");
    }
    // Torn down in the reverse order of creation. m_shared is null after a local test, and reset()
    // then does nothing.
    void cleanup() {
        m_shared.reset();
        m_salon.reset();
    }

    // Each row gives the status before, the entry chosen, the answer to the question if one is
    // asked, and the state afterwards. The stock column shows whether materials were taken or
    // given back: 8 while the appointment is done, otherwise 10.
    void statusChanges_data() {
        QTest::addColumn<QString>("startAt");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("answer");  // the leave-done question: "" not asked
        QTest::addColumn<QString>("expected");
        QTest::addColumn<double>("expectedStock");
        QTest::addColumn<QString>("expectedSnack");
        QTest::newRow("done takes the materials") << kPast << "reserved"
                                                  << "done"
                                                  << ""
                                                  << "done" << 8.0 << "";
        // The status cannot show that the choice was handled, because it is "reserved" before and
        // after; the snack text is the evidence.
        QTest::newRow("not started yet") << kLater << "reserved"
                                         << "done"
                                         << ""
                                         << "reserved" << 10.0 << AppointmentStatusTexts::notStartedYet();
        // The setup marks the appointment done, which lowers the stock from 10 to 8; cancelling
        // returns the 2 units.
        QTest::newRow("leaving done gives them back") << kPast << "done"
                                                      << "cancelled"
                                                      << "اصلاح وضعیت"
                                                      << "cancelled" << 10.0 << "";
        // Declining must leave both the status and the stock as they were, so the materials stay
        // taken at 8.
        QTest::newRow("leaving done declined") << kPast << "done"
                                               << "reserved"
                                               << "انصراف"
                                               << "done" << 8.0 << "";
        // The setup passes through done and on to cancelled, so the stock goes from 10 to 8 and
        // back to 10 before the screen opens. Moving on to no_show must not give the materials
        // back a second time.
        QTest::newRow("between the others nothing asked") << kPast << "cancelled"
                                                          << "no_show"
                                                          << ""
                                                          << "no_show" << 10.0 << "";
    }
    void statusChanges() {
        QFETCH(QString, startAt);
        QFETCH(QString, from);
        QFETCH(QString, chosen);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(double, expectedStock);
        QFETCH(QString, expectedSnack);
        const qint64 id = appointment(startAt);
        // The state is reached through the accounting and not by a plain UPDATE, so that the stock
        // agrees with the status. When from is "done", the second call repeats the first and must
        // not take the dye twice; the expected 8 depends on that.
        if (from != "reserved") {
            InventoryAccounting(m_salon->store()).setAppointmentStatus(id, "done");
            InventoryAccounting(m_salon->store()).setAppointmentStatus(id, from);
        }
        open();
        QVERIFY(choose(chosen));
        if (!answer.isEmpty()) {
            auto* question = waitForDialog(m_screen);
            QVERIFY(question);
            QCOMPARE(question->windowTitle(), AppointmentStatusTexts::leaveDoneTitle());
            QVERIFY(clickButton(question, answer));
        }
        // Waited for before the status is compared. For a refused change the status already has
        // its expected value, so that comparison alone would pass before the choice had been
        // handled.
        if (!expectedSnack.isEmpty()) {
            QTRY_COMPARE(snack(), expectedSnack);
        }
        QTRY_COMPARE(status(id), expected);
        QTRY_COMPARE(chip(), appointmentStatusLabel(expected));
        // No waiting is needed: the stored status and the chip have both settled, and the stock
        // belongs to the same change.
        QCOMPARE(stock(), expectedStock);
    }

    // The service needs 2 units and 1 is left, so the change is refused as a whole and the status
    // stays reserved. The local path shows the message with its "Bad state: " prefix, which the
    // shared failures must not have.
    void doneRefusedForLackOfStock() {
        seed().db().execute("UPDATE inventory_items SET stock = 1");
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("done"));
        QTRY_COMPARE(snack(), QString("Bad state: موجودی رنگ برای مجموع خدمات این نوبت کافی نیست."));
        QCOMPARE(status(id), QString("reserved"));
    }

    // Every row starts from an appointment on 2025-03-31 at 10:00. The typed hours are subtracted
    // from that: 3 hours give 07:00 on the same day, while 24 hours give 10:00 on the day before.
    void reminderDialog_data() {
        QTest::addColumn<int>("storedMinutesBefore");  // -1: no reminder
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<QString>("shownHours");
        QTest::addColumn<QString>("typed");  // empty: switch it off
        QTest::addColumn<QString>("expectedAt");
        QTest::addColumn<QString>("expectedSnack");
        const QString saved = "یادآوری نوبت ذخیره شد و اعلان گوشی زمانبندی شد.";
        QTest::newRow("none, Persian digits read") << -1 << false << "24"
                                                   << "۳"
                                                   << "2025-03-31T07:00:00.000" << saved;
        QTest::newRow("Arabic-Indic digits read") << -1 << false << "24"
                                                  << "٢"
                                                  << "2025-03-31T08:00:00.000" << saved;
        // Text that is not a whole number falls back to 24 hours instead of being rounded, hence
        // the previous day and not 08:00 or 07:00.
        QTest::newRow("a fraction counts as 24") << -1 << false << "24"
                                                 << "2.5"
                                                 << "2025-03-30T10:00:00.000" << saved;
        // 30 minutes is less than one whole hour, so the field offers 24 and not 0.
        QTest::newRow("under an hour shows 24") << 30 << true << "24"
                                                << "5"
                                                << "2025-03-31T05:00:00.000" << saved;
        // 300 stored minutes are shown as 5 hours. A negative entry counts as 0, so the reminder
        // falls on the start at 10:00 and not at 15:00 after it.
        QTest::newRow("negative at the start") << 300 << true << "5"
                                               << "-5"
                                               << "2025-03-31T10:00:00.000" << saved;
        QTest::newRow("switched off") << 300 << true << "5"
                                      << ""
                                      << ""
                                      << "یادآوری این نوبت غیرفعال شد.";
    }
    void reminderDialog() {
        QFETCH(int, storedMinutesBefore);
        QFETCH(bool, switchedOn);
        QFETCH(QString, shownHours);
        QFETCH(QString, typed);
        QFETCH(QString, expectedAt);
        QFETCH(QString, expectedSnack);
        const QDateTime start(QDate(2025, 3, 31), QTime(10, 0));
        const qint64 id = appointment("2025-03-31T10:00:00.000");
        // The value -1 skips this, which leaves the appointment without a stored reminder. The
        // minutes are turned into negative seconds: 300 becomes -18,000 seconds, thus 05:00.
        if (storedMinutesBefore >= 0) {
            AppointmentBook(m_salon->store()).addReminder(id, start.addSecs(-60 * storedMinutesBefore));
        }
        // The appointment lies six days after kNow, so the screen is opened on that day instead of
        // through open().
        m_screen = new AppointmentsScreen(start.date());
        QVERIFY(m_salon->show(m_screen, 1000));
        QVERIFY(choose("reminder"));
        auto* dialog = waitForDialog<AppointmentReminderDialog>(m_screen);
        QVERIFY(dialog);
        auto* toggle = dialog->findChild<QCheckBox*>("reminderSwitch");
        auto* hours = dialog->findChild<QLineEdit*>("reminderHours");
        QCOMPARE(toggle->isChecked(), switchedOn);
        // The hours field is shown only while the switch is on. The switch is turned on below, so
        // the offered hours can be compared also for an appointment without a reminder.
        QCOMPARE(hours->isVisible(), switchedOn);
        toggle->setChecked(true);
        QCOMPARE(hours->text(), shownHours);
        if (typed.isEmpty()) {
            toggle->setChecked(false);
        } else {
            retype(hours, typed);
        }
        QVERIFY(clickButton(dialog, "ذخیره"));
        QTRY_COMPARE(snack(), expectedSnack);
        // What was saved stays so after the next planning run.
        AppointmentBook(m_salon->store()).ensureAutomaticReminders();
        // For the row that switches the reminder off, this checks that planning does not bring it
        // back. A missing reminder and one without a time both compare as an empty string.
        const std::optional<Row> reminder = AppointmentBook(m_salon->store()).appointmentReminder(id);
        QCOMPARE(reminder ? rowText(*reminder, ReminderColumn::remindAt) : QString(), expectedAt);
    }

    // Follows a full local payment: 400,000 less 50,000 for the code and 10 points of 10,000 each
    // leaves 250,000. One confirmation must write the payment, the points spent, the totals, the
    // status and the materials together.
    void paymentWithCodeAndPoints() {
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("pay"));
        auto* billDialog = waitForDialog<AppointmentBillDialog>(m_screen);
        QVERIFY(billDialog);
        QCOMPARE(billDialog->findChild<QCheckBox*>("usePoints")->text(),
                 QString("استفاده از امتیاز باشگاه (10 امتیاز)"));
        QCOMPARE(billLineTexts(billDialog), QStringList{"مانده قبل از تخفیف | 400,000 تومان"});
        // The code is typed in lower case with spaces around it and must still match OFF50. The
        // dialog checked above is still open and is the one filled in here.
        FinalAmountDialog* confirmation = bill(" off50 ", true, "card");
        QVERIFY(confirmation);
        QCOMPARE(billLineTexts(confirmation),
                 (QStringList{"مبلغ قبل از تخفیف | 400,000 تومان", "تخفیف کد OFF50 | - 50,000 تومان",
                              "تخفیف امتیاز باشگاه | - 100,000 تومان",
                              "مبلغ نهایی قابل پرداخت | 250,000 تومان (b)"}));
        QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        QTRY_COMPARE(snack(), QString("پرداخت 250,000 تومان ثبت شد. • نوبت خودکار انجامشده ثبت شد."));
        // group_concat joins all payments of the appointment, so a second row would show up in the
        // text as well.
        QCOMPARE(
            value("SELECT group_concat(amount || ' ' || method) FROM payments WHERE appointment_id = ?", {id})
                .toString(),
            QString("250000 card"));
        // The ledger holds only the points spent, 100,000 divided by 10,000. The 10 points earned
        // by the earlier payment are not entered in it, hence -10 and not 0.
        QCOMPARE(value("SELECT SUM(points) FROM loyalty_ledger WHERE customer_id = ?", {m_customer}).toInt(),
                 -10);
        // The stored total is the amount after discounts, and the discount is the sum of both:
        // 50,000 for the code plus 100,000 for the points.
        QCOMPARE(
            value("SELECT total_amount || ' ' || discount_amount || ' ' || discount_code FROM appointments "
                  "WHERE id = ?",
                  {id})
                .toString(),
            QString("250000 150000 OFF50"));
        QCOMPARE(status(id), QString("done"));
        QCOMPARE(stock(), 8.0);
        QTRY_COMPARE(chip(), QString("انجام شده"));
    }

    void secondPaymentStartIgnored() {
        const qint64 id = appointment(kPast);
        open();
        // run() is called directly below, without the wait that choose() does, so the list has to
        // be loaded first.
        QTRY_VERIFY(!chip().isEmpty());
        const Row row =
            AppointmentBook(m_salon->store()).appointments(kNow.date().startOfDay(), kNow).value(0);
        auto* actions = m_screen->findChild<AppointmentRowActions*>();
        // Both calls come before any dialog is answered. The second must be dropped while the
        // first is running, or there would be two bills and possibly two payments of 400,000.
        actions->run("pay", row);
        actions->run("pay", row);
        QVERIFY(actions->paymentRunning());
        QVERIFY(waitForDialog<AppointmentBillDialog>(m_screen));
        QCOMPARE(m_screen->findChildren<AppointmentBillDialog*>().size(), 1);
        FinalAmountDialog* confirmation = bill("", false);
        QVERIFY(confirmation);
        QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        // The flag falls only when the whole action has ended, so the payment can be counted right
        // after it.
        QTRY_VERIFY(!actions->paymentRunning());
        QCOMPARE(value("SELECT COUNT(*) || ' ' || SUM(amount) FROM payments WHERE appointment_id = ?", {id})
                     .toString(),
                 QString("1 400000"));
        // Once it ended a payment can start again: nothing is owed now.
        QVERIFY(choose("pay"));
        QTRY_COMPARE(snack(), QString("این نوبت بدهی ندارد."));
    }

    // The trouble is an SQL statement that makes saving fail after the bill was worked out. The
    // first row aborts the insert of the payment; the second uses up the 10 points, so the
    // discount already shown is no longer covered.
    void failureLeavesNothingHalfDone_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("expectedSnack");  // its start
        QTest::newRow("the payment fails") << "CREATE TRIGGER broken BEFORE INSERT ON payments "
                                              "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END"
                                           << "ثبت نشد: ";
        QTest::newRow("the points were spent meanwhile")
            << "INSERT INTO loyalty_ledger(customer_id, points, created_at, note) "
               "SELECT id, -10, '2025-03-25T09:59:00.000', 'elsewhere' FROM customers"
            << "امتیاز باشگاه مشتری برای این تخفیف دیگر کافی نیست؛ صورتحساب را دوباره باز کنید.";
    }
    void failureLeavesNothingHalfDone() {
        QFETCH(QString, trouble);
        QFETCH(QString, expectedSnack);
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("pay"));
        FinalAmountDialog* confirmation = bill("OFF50", true);
        QVERIFY(confirmation);
        // Has to come between the confirmation appearing and its button being clicked. Any
        // earlier, and the bill itself would already take the changed points into account.
        seed().db().execute(trouble);
        QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        // Only the beginning is compared, because in the first row the database's own error text
        // follows it.
        QTRY_VERIFY(snack().startsWith(expectedSnack));
        // The two spaces before "reserved" enclose an empty discount code. The appointment must
        // look as it did before the payment, with the full 400,000 and no discount.
        QCOMPARE(
            value("SELECT total_amount || ' ' || discount_amount || ' ' || discount_code || ' ' || status "
                  "FROM appointments WHERE id = ?",
                  {id})
                .toString(),
            QString("400000 0  reserved"));
        QCOMPARE(value("SELECT COUNT(*) FROM payments WHERE appointment_id = ?", {id}).toInt(), 0);
        // Leaves out the entry that the test itself made, so that only points taken by the failed
        // payment would count.
        QCOMPARE(value("SELECT COUNT(*) FROM loyalty_ledger WHERE note <> 'elsewhere'").toInt(), 0);
        QCOMPARE(stock(), 10.0);
    }

    // With a point value of 0 a discount could not be expressed in points. Locally the refusal is
    // awaited right after the bill dialog, which is why fillBill() is used and not bill().
    void pointValueOfZeroRefused() {
        seed().setting("loyalty_point_value", "0");
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("pay"));
        QVERIFY(fillBill("", true));
        QTRY_COMPARE(snack(), pointValueRefusal());
        QCOMPARE(value("SELECT COUNT(*) FROM payments WHERE appointment_id = ?", {id}).toInt(), 0);
    }

    // The first two rows are refused before a bill is shown and therefore have no code to type;
    // the unknown code is refused only once the bill is taken.
    void paymentRefusals_data() {
        QTest::addColumn<QString>("startAt");
        QTest::addColumn<qint64>("paidBefore");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expectedSnack");
        QTest::newRow("not started")
            << kLater << qint64(0) << ""
            << "هنوز زمان این نوبت نرسیده است. ثبت پرداخت و تکمیل نوبت پس از شروع زمان "
               "نوبت امکانپذیر است.";
        QTest::newRow("paid in full") << kPast << qint64(400000) << ""
                                      << "این نوبت بدهی ندارد.";
        QTest::newRow("unknown code") << kPast << qint64(0) << "NOPE"
                                      << "کد تخفیف معتبر نیست یا منقضی شده است.";
    }
    void paymentRefusals() {
        QFETCH(QString, startAt);
        QFETCH(qint64, paidBefore);
        QFETCH(QString, code);
        QFETCH(QString, expectedSnack);
        const qint64 id = appointment(startAt);
        if (paidBefore > 0) {
            seed().servicePayment(m_customer, id, paidBefore);
        }
        open();
        QVERIFY(choose("pay"));
        if (!code.isEmpty()) {
            QVERIFY(fillBill(code, false));
        }
        QTRY_COMPARE(snack(), expectedSnack);
        // The payment seeded for the row is allowed for, so the check is that the refused attempt
        // added none.
        QCOMPARE(value("SELECT COUNT(*) FROM payments WHERE appointment_id = ?", {id}).toLongLong(),
                 paidBefore > 0 ? 1 : 0);
        QCOMPARE(status(id), QString("reserved"));
    }

    // A renter's customer pays the renter, not the salon. The full 400,000 is recorded after a
    // single question, without bill or discounts, under the method "other" and with a note that
    // keeps it out of the salon's income.
    void chairRenterPaidDirectly() {
        seed().db().execute("UPDATE staff SET work_type = 'rent'");
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("pay"));
        auto* question = waitForDialog(m_screen);
        QVERIFY(question);
        QCOMPARE(question->windowTitle(), QString("پرداخت مستقیم به مستأجر صندلی"));
        QVERIFY(clickButton(question, "ثبت پرداخت مستقیم"));
        QTRY_COMPARE(status(id), QString("done"));
        QCOMPARE(value("SELECT amount || ' ' || method || ' ' || note FROM payments WHERE appointment_id = ?",
                       {id})
                     .toString(),
                 QString("400000 other پرداخت مستقیم مشتری به مستأجر صندلی؛ خارج از درآمد سالن"));
        QCOMPARE(stock(), 10.0);  // the renter's own materials
        QCOMPARE(snack(), QString());
    }

    void invoiceOpensFromTheMenu() {
        const qint64 id = appointment(kPast);
        open();
        QVERIFY(choose("invoice"));
        InvoiceScreen* invoice = nullptr;
        // The page may open after the menu closes, so the current page is polled. The assignment
        // stays null until that page is an invoice screen, and the extra parentheses make it
        // usable as a condition.
        QTRY_VERIFY((invoice = qobject_cast<InvoiceScreen*>(m_salon->navigator()->currentPage())));
        QCOMPARE(invoice->appointmentId(), id);
    }

    // The shared account: the status goes to the server as "appointment.status" against the invoice it
    // just read, asking first when the server's status differs, when leaving "done" or when a paid
    // appointment is cancelled or missed.
    void sharedStatusChange_data() {
        QTest::addColumn<QString>("serverStatus");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("question");  // the check's text; empty: nothing asked
        QTest::addColumn<QString>("answer");
        const QString warning =
            "\n\nمصرف مواد متناسب با وضعیت اصلاح میشود. پرداختهای قبلی خودکار حذف یا بازپرداخت نمیشوند.";
        QTest::newRow("unpaid reserved cancelled at once") << "reserved" << qint64(0) << "cancelled"
                                                           << ""
                                                           << "";
        // The card still says reserved while the server says done. Choosing done would then change
        // nothing, yet the user is asked because the list was out of date.
        QTest::newRow("changed elsewhere, asked even for a harmless change")
            << "done" << qint64(0) << "done"
            << "وضعیت فعلی: انجامشده\nوضعیت انتخابی: انجامشده\nپرداخت ثبتشده: 0 تومان" + warning
            << "تأیید تغییر وضعیت";
        // Money has been paid, so missing the appointment needs a confirmation. Declining it must
        // end the action without sending a command.
        QTest::newRow("a paid appointment missed, declined")
            << "reserved" << qint64(150000) << "no_show"
            << "وضعیت فعلی: رزروشده\nوضعیت انتخابی: عدم مراجعه\nپرداخت ثبتشده: 150,000 تومان" + warning
            << "انصراف";
    }
    void sharedStatusChange() {
        QFETCH(QString, serverStatus);
        QFETCH(qint64, paid);
        QFETCH(QString, chosen);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        openShared();
        // Paid and debt add up to the 400,000 of the appointment, so 150,000 paid leaves 250,000
        // owed.
        serveInvoice(serverStatus, paid, 400000 - paid);
        QVERIFY(choose(chosen));
        if (!question.isEmpty()) {
            auto* dialog = waitForDialog(m_screen);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("بررسی آخرین وضعیت نوبت"));
            QStringList texts;
            // The text is looked for among all labels of the dialog, so its place in the layout
            // does not matter; on failure the message lists every label found.
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                texts << label->text();
            }
            QVERIFY2(texts.contains(question), qPrintable(texts.join(" | ")));
            QVERIFY(clickButton(dialog, answer));
        }
        // Waiting for the end of the action makes the empty request list below meaningful: a
        // command sent late would otherwise be missed.
        QTRY_VERIFY(!actions()->statusChangeRunning());
        if (answer == "انصراف") {
            QVERIFY(m_shared->api().requests("/commands").isEmpty());
            return;
        }
        QVERIFY(question.isEmpty() || !visibleDialog());
        verifySentCommand(
            "appointment.status",
            Json{{"appointment_id", m_sharedAppointment}, {"etag", "etag-7"}, {"status", toStd(chosen)}});
    }

    // The amount paid makes the cancellation ask first, which holds the action open. A second
    // choice made in that time must neither replace the first nor be queued.
    void sharedSecondStatusChoiceDropped() {
        openShared();
        serveInvoice("reserved", 150000, 250000);
        QVERIFY(choose("cancelled"));
        auto* question = waitForDialog(m_screen);
        QVERIFY(question);
        actions()->run("done", sharedRow());
        QVERIFY(actions()->statusChangeRunning());
        QVERIFY(clickButton(question, "تأیید تغییر وضعیت"));
        verifySentCommand(
            "appointment.status",
            Json{{"appointment_id", m_sharedAppointment}, {"etag", "etag-7"}, {"status", "cancelled"}});
        QTRY_VERIFY(!actions()->statusChangeRunning());
        // One read shows that the second choice was dropped before it reached the server, not
        // merely refused later.
        QCOMPARE(m_shared->api().requests("/commands/invoice").size(), 1);
        QVERIFY(!visibleDialog());
    }

    // The bill comes from the server's invoice (its debt, points and point value) and ends in one
    // "invoice.settle" with the keys of the settlement.
    void sharedPaymentSettlesInOneCommand_data() {
        QTest::addColumn<QString>("workType");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<qint64>("pointValue");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("settlement");  // the data after appointment_id and etag
        QTest::addColumn<QString>("expectedSnack");
        const QString finalised = " • نوبت و صورتحساب با هم نهایی شدند.";
        // The debt of 300,000 less 50,000 for the code and 10 points of 10,000 leaves 150,000. The
        // code is sent trimmed but in the case it was typed.
        QTest::newRow("code and points by card")
            << "percent" << qint64(10) << qint64(10000) << " off50 "
            << "card"
            << QByteArray(R"({"code":"off50","code_discount":50000,"points":10,"point_discount":100000,)"
                          R"("payment":150000,"method":"card","direct_to_renter":false})")
            << "پرداخت 150,000 تومان ثبت شد." + finalised;
        // 50 points of 30,000 would be worth 1,500,000, so the discount stops at the debt of
        // 300,000, which takes 10 points. Counted at the server's setting of 10,000 it would have
        // taken 30. A code of blanks is sent as an empty one.
        QTest::newRow("points cover the rest, counted at the invoice's point value")
            << "percent" << qint64(50) << qint64(30000) << "   "
            << "cash"
            << QByteArray(R"({"code":"","code_discount":0,"points":10,"point_discount":300000,)"
                          R"("payment":0,"method":"cash","direct_to_renter":false})")
            << "صورتحساب با تخفیف کامل تسویه شد." + finalised;
        // The points on the invoice are not used for a renter: the whole debt is sent as one
        // direct payment, and no snack is expected.
        QTest::newRow("chair renter paid directly")
            << "rent" << qint64(10) << qint64(10000) << ""
            << ""
            << QByteArray(R"({"code":"","code_discount":0,"points":0,"point_discount":0,)"
                          R"("payment":300000,"method":"other","direct_to_renter":true})")
            << "";
    }
    void sharedPaymentSettlesInOneCommand() {
        QFETCH(QString, workType);
        QFETCH(qint64, points);
        QFETCH(qint64, pointValue);
        QFETCH(QString, code);
        QFETCH(QString, method);
        QFETCH(QByteArray, settlement);
        QFETCH(QString, expectedSnack);
        openShared();
        // 100,000 of the 400,000 were paid on another device.
        serveInvoice("reserved", 100000, 300000, workType, points, pointValue);
        QVERIFY(choose("pay"));
        // The work type comes from the invoice and decides the path: a renter brings a single
        // question, other staff the bill and its confirmation.
        if (workType == "rent") {
            auto* question = waitForDialog(m_screen);
            QVERIFY(question);
            QCOMPARE(question->windowTitle(), QString("پرداخت مستقیم به مستأجر صندلی"));
            QVERIFY(clickButton(question, "ثبت پرداخت مستقیم"));
        } else {
            auto* billDialog = waitForDialog<AppointmentBillDialog>(m_screen);
            QVERIFY(billDialog);
            // The bill shows the invoice's debt of 300,000 and not the 400,000 on the card, so a
            // payment made elsewhere is not asked for again.
            QCOMPARE(billLineTexts(billDialog), QStringList{"مانده قبل از تخفیف | 300,000 تومان"});
            QCOMPARE(billDialog->findChild<QCheckBox*>("usePoints")->text(),
                     QString("استفاده از امتیاز باشگاه (%1 امتیاز)").arg(points));
            FinalAmountDialog* confirmation = bill(code, true, method);
            QVERIFY(confirmation);
            QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        }
        Json data = {{"appointment_id", m_sharedAppointment}, {"etag", "etag-7"}};
        // Adds the row's settlement to the fields that are the same for every command.
        data.update(Json::parse(settlement.toStdString()));
        verifySentCommand("invoice.settle", data);
        QTRY_VERIFY(!actions()->paymentRunning());
        QTRY_COMPARE(snack(), expectedSnack);
    }

    // The second start comes while the bill is open. The counts at the end show that it caused
    // neither another invoice read nor another settlement.
    void sharedSecondPaymentDropped() {
        openShared();
        serveInvoice("reserved", 0, 400000);
        QVERIFY(choose("pay"));
        QVERIFY(waitForDialog<AppointmentBillDialog>(m_screen));
        actions()->run("pay", sharedRow());
        QVERIFY(actions()->paymentRunning());
        FinalAmountDialog* confirmation = bill("", false);
        QVERIFY(confirmation);
        QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        QTRY_VERIFY(!actions()->paymentRunning());
        QCOMPARE(m_shared->api().requests("/commands/invoice").size(), 1);
        QCOMPARE(m_shared->api().appliedCommands().size(), 1);
    }

    // A refusal says the server's sentence; a lost answer the outbox's, without "Bad state: ". The
    // action ends, so the next choice starts afresh.
    void sharedFailureSaid_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("refusal");  // the server's code; empty: the answer is lost
        QTest::addColumn<QString>("expectedSnack");
        QTest::newRow("status refused") << "cancelled"
                                        << "EDIT_CONFLICT"
                                        << "نوبت در دستگاه دیگری تغییر کرده است.";
        QTest::newRow("status answer lost") << "cancelled"
                                            << "" << kUnconfirmed;
        QTest::newRow("payment answer lost") << "pay"
                                             << "" << kUnconfirmed;
    }
    void sharedFailureSaid() {
        QFETCH(QString, choice);
        QFETCH(QString, refusal);
        QFETCH(QString, expectedSnack);
        openShared();
        serveInvoice("reserved", 0, 400000);
        // Arranged before the menu choice, because it applies to the next command, whichever
        // action sends it. The refusal carries the expected sentence itself, so the snack must
        // show the server's words unchanged.
        if (refusal.isEmpty()) {
            m_shared->api().dropNextCommandAnswer();
        } else {
            m_shared->api().refuseNextCommand(refusal, expectedSnack);
        }
        QVERIFY(choose(choice));
        if (choice == "pay") {
            FinalAmountDialog* confirmation = bill("", false);
            QVERIFY(confirmation);
            QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        }
        QTRY_COMPARE(snack(), expectedSnack);
        // Both flags must fall after a failure; one left standing would block the later choices of
        // that kind.
        QTRY_VERIFY(!actions()->paymentRunning() && !actions()->statusChangeRunning());
    }

    // An invoice whose point value is not above 0 cannot turn the points discount into points (no
    // division by 0): refused before anything is sent.
    void sharedPointValueOfZeroRefused() {
        openShared();
        serveInvoice("reserved", 0, 400000, "percent", 10, 0);
        QVERIFY(choose("pay"));
        // Here the confirmation still appears, and the refusal comes only when it is accepted,
        // unlike in the local test.
        FinalAmountDialog* confirmation = bill("", true);
        QVERIFY(confirmation);
        QVERIFY(clickButton(confirmation, "تأیید و ثبت پرداخت"));
        QTRY_COMPARE(snack(), pointValueRefusal());
        QTRY_VERIFY(!actions()->paymentRunning());
        QVERIFY(m_shared->api().requests("/commands").isEmpty());
    }

    // The status menu is open on an appointment while the list is read again (the minute's rebuild,
    // another device's write): it stays open on that appointment though another now stands before
    // it, and the entry then chosen changes that appointment; it closes once its appointment is gone.
    void menuStaysOnItsAppointmentThroughAReload_data() {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("gone");
        QTest::newRow("the minute's rebuild, one booked before it") << false << false;
        QTest::newRow("another device's write, one booked before it") << true << false;
        QTest::newRow("the minute's rebuild, its appointment gone") << false << true;
    }
    void menuStaysOnItsAppointmentThroughAReload() {
        QFETCH(bool, shared);
        QFETCH(bool, gone);
        qint64 id = 0;
        if (shared) {
            openShared();
            id = m_sharedAppointment;
            serveInvoice("reserved", 0, 400000);
        } else {
            id = appointment(kPast);
            open();
        }
        // The menu must be opened on a loaded card, so that it is tied to this appointment before
        // the data changes beneath it.
        QTRY_COMPARE(chip(), QString("رزرو شده"));
        QVERIFY(clickRowButton(view(), 0));
        QTRY_VERIFY(view()->rowMenu()->isVisible());

        // Chooses the database that the shown screen reads from; a change in the other one would
        // never reach the list.
        MoneySeed& data = shared ? m_shared->seed() : seed();
        if (gone) {
            data.db().execute("DELETE FROM appointments WHERE id = ?", {id});
        } else {
            const qint64 customer =
                data.db().rawQueryValue("SELECT customer_id FROM appointments").toLongLong();
            const qint64 staff = data.db().rawQueryValue("SELECT staff_id FROM appointments").toLongLong();
            // 08:00 sorts before the 09:00 appointment, which moves the latter from row 0 to row
            // 1. A menu bound to the row number would now act on the wrong appointment.
            data.appointment(customer, staff, "2025-03-25T08:00:00.000", "reserved", 250000);
        }
        // Writing to the database does not update the list. A published revision stands for
        // another device's write, and refreshIfShown() for the minute's rebuild.
        if (shared) {
            m_shared->context().sharedRevision().publish();
        } else {
            m_screen->refreshIfShown();
        }
        if (gone) {
            QTRY_VERIFY(!view()->rowMenu()->isVisible());
            return;
        }
        // The second card proves that the list was read again; only then does the menu still being
        // open mean anything.
        QTRY_COMPARE(view()->model()->rowCount(), 2);
        QVERIFY(view()->rowMenu()->isVisible());
        QVERIFY(chooseShownEntry(view()->rowMenu(), "cancelled"));
        if (shared) {
            QTRY_VERIFY(!actions()->statusChangeRunning());
            verifySentCommand("appointment.status",
                              Json{{"appointment_id", id}, {"etag", "etag-7"}, {"status", "cancelled"}});
            return;
        }
        QTRY_COMPARE(status(id), QString("cancelled"));
        // The one left reserved is the 08:00 appointment. The earlier seeded one is done, so a
        // count of 0 or 2 would mean that the wrong one was changed.
        QCOMPARE(value("SELECT COUNT(*) FROM appointments WHERE status = 'reserved'").toInt(), 1);
        QTRY_COMPARE(chip(1), QString("لغو شده"));
    }

    // openShared() has already seen the card as reserved, so the new chip text can only come from
    // a second read, set off by the published revision.
    void sharedRevisionReloadsTheList() {
        openShared();
        m_shared->seed().db().rawUpdate("UPDATE appointments SET status = 'done'", {});
        m_shared->context().sharedRevision().publish();
        QTRY_COMPARE(chip(), QString("انجام شده"));
    }
};

// The moc include has to stay after the class: Q_OBJECT is used in a source file, and the
// generated code needs the full class definition.
VYR_TEST_MAIN(AppointmentActionsTest)
#include "tst_appointment_actions.moc"
