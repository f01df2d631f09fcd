#include <QTest>
#include <atomic>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/records.h"
#include "data/appointments.h"
#include "data/settings.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// Monday 10 June 2024, 08:00.
const QDateTime kNow(QDate(2024, 6, 10), QTime(8, 0));

QDateTime later(int days, const QString& time) {
    return QDateTime(kNow.date().addDays(days), QTime::fromString(time, "HH:mm"));
}

// Adds the other run's reminder right before this run's guarded insert of an automatic one, as an
// overlapping run of ensureAutomaticReminders would.
class OverlappingRun : public DatabaseFactory {
public:
    explicit OverlappingRun(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}

    Json invokeMethod(const QString& method, const Json& arguments) override {
        if (method == "insert" && arguments.value("sql", "").find("'auto'") != std::string::npos &&
            !m_done.exchange(true)) {
            Json other = Json::object();
            other["id"] = arguments["id"];
            other["sql"] =
                "INSERT INTO appointment_reminders(appointment_id, remind_at, channel) VALUES (?, ?, 'auto')";
            other["arguments"] = Json::array({arguments["arguments"][0], arguments["arguments"][1]});
            m_inner->invokeMethod("insert", other);
        }
        return m_inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<DatabaseFactory> m_inner;
    std::atomic<bool> m_done{false};
};

}  // namespace

class TestAppointments : public QObject {
    Q_OBJECT

private slots:
    void freezesTheCommission_data() {
        QTest::addColumn<QString>("workType");
        QTest::addColumn<QString>("staffType");
        QTest::addColumn<double>("staffValue");
        QTest::addColumn<QVariant>("overrideType");  // both null: no override row
        QTest::addColumn<QVariant>("overrideValue");
        QTest::addColumn<qint64>("expected");
        const QVariant null;
        QTest::newRow("general percent") << "percent"
                                         << "percent" << 10.0 << null << null << qint64(25'000);
        QTest::newRow("override type only") << "percent"
                                            << "percent" << 30.0 << QVariant("fixed") << null << qint64(30);
        QTest::newRow("override value only") << "percent"
                                             << "percent" << 30.0 << null << QVariant(12.5) << qint64(31'250);
        QTest::newRow("override both")
            << "percent"
            << "percent" << 30.0 << QVariant("fixed") << QVariant(1500.5) << qint64(1501);
        QTest::newRow("unknown type earns nothing") << "percent"
                                                    << "share" << 30.0 << null << null << qint64(0);
        QTest::newRow("salaried staff") << "fixed"
                                        << "percent" << 30.0 << null << null << qint64(0);
        QTest::newRow("chair rent") << "rent"
                                    << "fixed" << 30.0 << QVariant("fixed") << QVariant(500.0) << qint64(0);
    }

    void freezesTheCommission() {
        QFETCH(QString, workType);
        QFETCH(QString, staffType);
        QFETCH(double, staffValue);
        QFETCH(QVariant, overrideType);
        QFETCH(QVariant, overrideValue);
        QFETCH(qint64, expected);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", workType, staffValue, staffType);
        const SalonService service = salon.addService("رنگ مو", 250'000);
        if (!overrideType.isNull() || !overrideValue.isNull()) {
            salon.sql().insert("staff_services", Row::of({{"staff_id", staff},
                                                          {"service_id", *service.id()},
                                                          {"commission_type", overrideType},
                                                          {"commission_value", overrideValue}}));
        }
        const qint64 id = AppointmentBook(salon.db())
                              .addAppointment(salon.addCustomer(), staff, service, later(1, "10:00"),
                                              later(1, "11:00"), "");
        QCOMPARE(
            salon.column("SELECT commission_amount FROM appointment_services WHERE appointment_id=?", {id}),
            QStringList{QString::number(expected)});
        // Later changes of the rate leave the booked line alone.
        salon.sql().execute("UPDATE staff SET commission_value=99");
        QCOMPARE(
            salon.column("SELECT commission_amount FROM appointment_services WHERE appointment_id=?", {id}),
            QStringList{QString::number(expected)});
    }

    void booksWithSnapshotAndReminder_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("remindAt");
        QTest::newRow("a day ahead") << later(2, "10:00") << later(1, "10:00");
        QTest::newRow("a minute ahead") << kNow.addSecs(60) << kNow;
    }

    void booksWithSnapshotAndReminder() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, remindAt);
        SalonFixture salon;
        PinnedClock clock(kNow);
        SalonSettings(salon.db()).saveSetting("opening_hour", "8");
        const qint64 staff = salon.addStaff("سارا");
        const SalonService service = salon.addService("کوتاهی", 180'000);
        const qint64 id =
            AppointmentBook(salon.db())
                .addAppointment(salon.addCustomer(), staff, service, start, start.addSecs(3600), "یادداشت");
        QCOMPARE(salon.column("SELECT status || '|' || note || '|' || total_amount || '|' || discount_amount "
                              "FROM appointments WHERE id=?",
                              {id}),
                 QStringList{"reserved|یادداشت|180000|0"});
        QCOMPARE(salon.column("SELECT title_snapshot || '|' || price FROM appointment_services"),
                 QStringList{"کوتاهی|180000"});
        QCOMPARE(salon.column("SELECT remind_at || '|' || channel || '|' || sent FROM appointment_reminders"),
                 QStringList{isoLocalText(remindAt) + "|manual|0"});
    }

    void refusedBookingWritesNothing_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("past") << kNow
                              << "برای زمان گذشته نمیتوان نوبت جدید ثبت کرد؛ سوابق همان روز را مشاهده کنید.";
        QTest::newRow("outside the hours") << later(1, "20:30") << "این بازه خارج از ساعت کاری سالن است.";
        QTest::newRow("staff booked") << later(1, "09:30") << "این پرسنل در این بازه نوبت دیگری دارد.";
    }

    void refusedBookingWritesNothing() {
        QFETCH(QDateTime, start);
        QFETCH(QString, refusal);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا");
        const qint64 customer = salon.addCustomer();
        salon.addAppointmentRow(customer, staff, later(1, "09:00"), later(1, "10:00"));
        QCOMPARE(errorTextOf([&] {
                     AppointmentBook(salon.db())
                         .addAppointment(customer, staff, salon.addService("کوتاهی", 1000), start,
                                         start.addSecs(3600), "");
                 }),
                 "Bad state: " + refusal);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM appointments").toInt(), 1);
        QCOMPARE(salon.value("SELECT COUNT(*) FROM appointment_reminders").toInt(), 0);
    }

    void listsAPeriod() {
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        const qint64 customer = salon.addCustomer("نگار");
        const SalonService cut = salon.addService("کوتاهی", 100);
        const SalonService colour = salon.addService("رنگ", 200);
        const QDateTime from = later(1, "00:00");
        const QDateTime to = later(2, "00:00");
        const qint64 first =
            salon.addAppointmentRow(customer, staff, from, from.addSecs(3600), "reserved", {cut, colour});
        const qint64 second =
            salon.addAppointmentRow(customer, staff, later(1, "12:00"), later(1, "13:00"), "done");
        salon.addAppointmentRow(customer, staff, to, to.addSecs(3600));
        salon.addAppointmentRow(customer, staff, from.addSecs(-1), from.addSecs(3600));

        const Rows rows = AppointmentBook(salon.db()).appointments(from, to);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].keys(), QStringList({"id", "customer_id", "staff_id", "start_at", "end_at", "status",
                                              "note", "total_amount", "discount_amount", "discount_code",
                                              "work_type", "staff_name", "customer_name", "service_title"}));
        QCOMPARE(rowInt(rows[0], u"id"), first);
        QCOMPARE(rowText(rows[0], u"service_title"), "کوتاهی، رنگ");
        QCOMPARE(rowInt(rows[1], u"id"), second);
        QCOMPARE(rowText(rows[1], u"service_title"), "خدمت");
        QCOMPARE(rowText(rows[1], u"staff_name"), "سارا");
        QCOMPARE(rowText(rows[1], u"customer_name"), "نگار");
        QCOMPARE(AppointmentBook(salon.db()).appointmentsRange(from, to), rows);
    }

    void readsTheInvoice() {
        SalonFixture salon;
        const qint64 id = salon.addAppointmentRow(salon.addCustomer("نگار", "0912"), salon.addStaff("سارا"),
                                                  later(1, "10:00"), later(1, "11:00"), "done",
                                                  {salon.addService("کوتاهی", 100)});
        salon.sql().insert("payments", Row::of({{"appointment_id", id}, {"amount", 300}, {"paid_at", "x"}}));
        salon.sql().insert("payments", Row::of({{"appointment_id", id}, {"amount", 200}, {"paid_at", "x"}}));
        const Row invoice = AppointmentBook(salon.db()).appointmentInvoice(id);
        QCOMPARE(invoice.keys().mid(10), QStringList({"work_type", "customer_name", "customer_phone",
                                                      "staff_name", "service_title", "paid"}));
        QCOMPARE(rowText(invoice, u"customer_phone"), "0912");
        QCOMPARE(rowText(invoice, u"service_title"), "کوتاهی");
        QCOMPARE(rowInt(invoice, u"paid"), 500);
        QVERIFY(AppointmentBook(salon.db()).appointmentInvoice(id + 1).isEmpty());
    }

    void replacesAndListsReminders() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا");
        const qint64 customer = salon.addCustomer("نگار", "0912");
        const qint64 id = salon.addAppointmentRow(customer, staff, later(3, "10:00"), later(3, "11:00"));
        const qint64 done =
            salon.addAppointmentRow(customer, staff, later(3, "12:00"), later(3, "13:00"), "done");
        AppointmentBook(salon.db()).addReminder(done, later(2, "12:00"));
        AppointmentBook(salon.db()).addReminder(id, later(2, "09:00"));
        AppointmentBook(salon.db())
            .markReminderSent(rowInt(*AppointmentBook(salon.db()).appointmentReminder(id), u"id"));
        AppointmentBook(salon.db()).addReminder(id, later(2, "10:00"));
        AppointmentBook(salon.db()).addReminder(id, later(1, "10:00"));

        QCOMPARE(
            salon.column("SELECT remind_at || '|' || sent FROM appointment_reminders WHERE appointment_id=? "
                         "ORDER BY id",
                         {id}),
            QStringList({isoLocalText(later(2, "09:00")) + "|1", isoLocalText(later(1, "10:00")) + "|0"}));
        QCOMPARE(rowText(*AppointmentBook(salon.db()).appointmentReminder(id), u"remind_at"),
                 isoLocalText(later(1, "10:00")));
        const Rows pending = AppointmentBook(salon.db()).pendingReminders();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].keys(), QStringList({"id", "appointment_id", "remind_at", "channel", "sent",
                                                 "customer_name", "phone", "start_at", "service_title"}));
        QCOMPARE(rowText(pending[0], u"start_at"), isoLocalText(later(3, "10:00")));
        QCOMPARE(rowText(pending[0], u"service_title"), "خدمت");
        AppointmentBook(salon.db()).removeAppointmentReminder(id);
        QVERIFY(!AppointmentBook(salon.db()).appointmentReminder(id));
        QVERIFY(AppointmentBook(salon.db()).pendingReminders().isEmpty());
    }

    // A reminder switched off or marked done used to come back as an automatic one at the next run.
    void automaticRemindersRespectTheUser_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("pending");  // remind_at|channel of the appointment's pending rows
        QTest::addColumn<QStringList>("closed");   // channels of its closed rows: switched off stays apart from done
        const QString dayBefore = isoLocalText(later(2, "10:00"));
        QTest::newRow("never had one") << "" << QStringList{dayBefore + "|auto"} << QStringList();
        QTest::newRow("switched off") << "off" << QStringList() << QStringList{"off"};
        QTest::newRow("switched off before it had one") << "off-first" << QStringList() << QStringList{"off"};
        QTest::newRow("marked done") << "done" << QStringList() << QStringList{"manual"};
        QTest::newRow("moved") << "move" << QStringList{isoLocalText(later(1, "09:00")) + "|manual"}
                               << QStringList();
    }

    void automaticRemindersRespectTheUser() {
        QFETCH(QString, action);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, closed);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 id = salon.addAppointmentRow(salon.addCustomer(), salon.addStaff("سارا"),
                                                  later(3, "10:00"), later(3, "11:00"));
        if (action == "off-first") {
            AppointmentBook(salon.db()).removeAppointmentReminder(id);
        } else if (!action.isEmpty()) {
            AppointmentBook(salon.db()).addReminder(id, later(2, "08:00"));
        }
        if (action == "off") {
            AppointmentBook(salon.db()).removeAppointmentReminder(id);
        } else if (action == "done") {
            AppointmentBook(salon.db())
                .markReminderSent(rowInt(*AppointmentBook(salon.db()).appointmentReminder(id), u"id"));
        } else if (action == "move") {
            AppointmentBook(salon.db()).addReminder(id, later(1, "09:00"));
        }
        AppointmentBook(salon.db()).ensureAutomaticReminders();
        AppointmentBook(salon.db()).ensureAutomaticReminders();
        QCOMPARE(salon.column("SELECT remind_at || '|' || channel FROM appointment_reminders "
                              "WHERE appointment_id=? AND sent=0",
                              {id}),
                 pending);
        QCOMPARE(salon.column("SELECT channel FROM appointment_reminders WHERE appointment_id=? AND sent=1 ORDER BY id",
                              {id}),
                 closed);
    }

    void automaticRemindersCoverTheComingWeek() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا");
        const qint64 customer = salon.addCustomer();
        const qint64 soon = salon.addAppointmentRow(customer, staff, kNow.addSecs(3600), kNow.addSecs(7200));
        salon.addAppointmentRow(customer, staff, kNow.addDays(7).addSecs(60), kNow.addDays(7).addSecs(3600));
        salon.addAppointmentRow(customer, staff, kNow.addSecs(-60), kNow.addSecs(3600));
        salon.addAppointmentRow(customer, staff, later(1, "10:00"), later(1, "11:00"), "cancelled");
        AppointmentBook(salon.db()).ensureAutomaticReminders();
        QCOMPARE(salon.column("SELECT appointment_id || '|' || remind_at FROM appointment_reminders"),
                 QStringList{QString::number(soon) + "|" + isoLocalText(kNow)});
    }

    void overlappingRunsAddOneReminder() {
        SalonFixture salon([](std::shared_ptr<DatabaseFactory> sqlite) {
            return std::make_shared<OverlappingRun>(std::move(sqlite));
        });
        PinnedClock clock(kNow);
        const qint64 id = salon.addAppointmentRow(salon.addCustomer(), salon.addStaff("سارا"),
                                                  later(3, "10:00"), later(3, "11:00"));
        AppointmentBook(salon.db()).ensureAutomaticReminders();
        QCOMPARE(
            salon.value("SELECT COUNT(*) FROM appointment_reminders WHERE appointment_id=?", {id}).toInt(),
            1);
    }
};

VYR_TEST_MAIN(TestAppointments)
#include "tst_appointments.moc"
