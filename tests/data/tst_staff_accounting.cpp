/*
 * Exercises staff contracts, pay statements, settlements, commissions, time off and staff edits,
 * with a new salon database for every case. The tests write through StaffAccounting and
 * StaffRoster, or with plain SQL where a state has to be set directly, and then compare what the
 * tables or the returned rows hold. refusalOf turns a thrown refusal into its message and gives
 * empty text on success, so one data table can cover accepted and refused input. Tests whose
 * result depends on today keep a PinnedClock at kNow, and salary dates are Jalali because salary
 * is split by Jalali month.
 */
#include <QCalendar>
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/records.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// Gives local midnight at the start of a Jalali day. The pro-rata figures below rest on months 4
// and 5 having 31 days each.
QDateTime jalali(int year, int month, int day) {
    return QCalendar(QCalendar::System::Jalali).dateFromParts(year, month, day).startOfDay();
}

// 1 Shahrivar 1403, 10:00.
const QDateTime kNow = jalali(1403, 6, 1).addSecs(10 * 3600);

}  // namespace

// Contract periods here are half-open: end_at is the midnight after the last day. A contract whose
// last day is 1403/6/1 is stored with 1403/6/2, and a following contract may start on exactly the
// value where the earlier one ends.
class TestStaffAccounting : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the state left by an earlier contract; the new one is always asked to start
    // on 1403/5/10.
    void startsContracts_data() {
        QTest::addColumn<QString>("workType");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QDateTime>("earlierEnd");  // an earlier contract from 1403/3/1; invalid: open
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("refusal");
        const QDateTime open;
        // The same midnight at which the new contract starts, so the two touch without sharing a
        // day.
        const QDateTime ended = jalali(1403, 5, 10);
        QTest::newRow("after the earlier one") << "rent" << true << ended << qint64(5'000'000) << "";
        // Zero is the lowest accepted amount; the "negative" row checks the other side of that
        // limit.
        QTest::newRow("zero amount") << "fixed" << true << ended << qint64(0) << "";
        QTest::newRow("inactive") << "fixed" << false << ended << qint64(1) << "پرسنل فعال انتخاب کنید.";
        QTest::newRow("commission staff")
            << "percent" << true << ended << qint64(1) << "این پرسنل قرارداد ماهانه ندارد.";
        QTest::newRow("negative") << "fixed" << true << ended << qint64(-1) << "مبلغ قرارداد نامعتبر است.";
        QTest::newRow("earlier one open")
            << "fixed" << true << open << qint64(1)
            << "قرارداد قبلی را ابتدا خاتمه دهید؛ تاریخ قراردادها نباید همپوشانی داشته باشد.";
        // Ending on 5/11 means 5/10 is still covered by the earlier contract, so a single shared
        // day is enough for a refusal.
        QTest::newRow("before the earlier end")
            << "fixed" << true << jalali(1403, 5, 11) << qint64(1)
            << "قرارداد قبلی را ابتدا خاتمه دهید؛ تاریخ قراردادها نباید همپوشانی داشته باشد.";
    }

    // Checks both outcomes of starting a contract: an accepted one adds an open row and updates
    // the staff record, a refused one leaves the contracts as they were.
    void startsContracts() {
        QFETCH(QString, workType);
        QFETCH(bool, active);
        QFETCH(QDateTime, earlierEnd);
        QFETCH(qint64, amount);
        QFETCH(QString, refusal);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", workType);
        // Inserted with SQL, not through startStaffContract, because that call refuses commission
        // staff and the "commission staff" row needs an earlier contract too. For it the kind
        // falls back to "fixed".
        salon.sql().insert(
            "staff_contracts",
            Row::of({{"staff_id", staff},
                     {"kind", workType == "rent" ? "rent" : "fixed"},
                     {"monthly_amount", 1},
                     {"start_at", isoLocalText(jalali(1403, 3, 1))},
                     {"end_at", earlierEnd.isValid() ? QVariant(isoLocalText(earlierEnd)) : QVariant()}}));
        // No WHERE is needed while the fixture holds a single staff member.
        salon.sql().execute("UPDATE staff SET active=?", {active ? 1 : 0});
        // The time of day is dropped: the contract starts at the day's midnight.
        QCOMPARE(refusalOf([&] {
                     StaffAccounting(salon.db())
                         .startStaffContract(staff, jalali(1403, 5, 10).addSecs(3600), amount);
                 }),
                 refusal);
        // An empty refusal marks the accepted rows of the table.
        if (refusal.isEmpty()) {
            // The highest id is the contract just added. COALESCE is needed because joining NULL
            // with || makes the whole text NULL in SQL, and an open contract has no end_at.
            QCOMPARE(salon.column("SELECT kind || '|' || monthly_amount || '|' || start_at || '|' || "
                                  "COALESCE(end_at, 'open') FROM staff_contracts ORDER BY id DESC LIMIT 1"),
                     QStringList{QString("%1|%2|%3|open")
                                     .arg(workType)
                                     .arg(amount)
                                     .arg(isoLocalText(jalali(1403, 5, 10)))});
            // Starting a contract also copies the amount to the staff row, into monthly_rent for
            // renters and fixed_salary for salaried staff.
            QCOMPARE(salon
                         .value(workType == "rent" ? "SELECT monthly_rent FROM staff"
                                                   : "SELECT fixed_salary FROM staff")
                         .toLongLong(),
                     amount);
        } else {
            // Just the earlier contract is left, so the refusal came without a partial write.
            QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_contracts").toInt(), 1);
        }
    }

    // lastDay is the last day that still counts, not the stored end.
    void endsContracts_data() {
        QTest::addColumn<QDateTime>("start");  // invalid: no open contract
        QTest::addColumn<QDateTime>("lastDay");
        QTest::addColumn<QString>("refusal");
        // 13:00 today is later than the pinned 10:00, yet only the date matters: the stored end
        // becomes midnight of 1403/6/2.
        QTest::newRow("today") << jalali(1403, 5, 10) << kNow.addSecs(3 * 3600) << "";
        // The last day would be 1403/5/31, giving an end of 6/1 at midnight, which already lies
        // behind the pinned time.
        QTest::newRow("yesterday") << jalali(1403, 5, 10) << kNow.addDays(-1)
                                   << "پایان قرارداد نمیتواند به گذشته برگردد؛ ماندههای قبلی باید حفظ شوند.";
        // The contract starts on 6/10 and today is 6/1, so the last day is valid as a date but
        // falls before the contract begins.
        QTest::newRow("before its start")
            << jalali(1403, 6, 10) << kNow << "تاریخ پایان قبل از شروع قرارداد است.";
        QTest::newRow("nothing open") << QDateTime() << kNow << "قرارداد بازی وجود ندارد.";
    }

    // An invalid start skips the contract altogether, which leaves the table empty and lets the
    // same body check the "nothing open" row.
    void endsContracts() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, lastDay);
        QFETCH(QString, refusal);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", "fixed");
        StaffAccounting accounting(salon.db());
        if (start.isValid()) {
            accounting.startStaffContract(staff, start, 1000);
        }
        QCOMPARE(refusalOf([&] { accounting.endStaffContract(staff, lastDay); }), refusal);
        // Three outcomes: no rows without a contract, the midnight after today when ending worked,
        // and a contract that is still open after a refusal.
        QCOMPARE(salon.column("SELECT COALESCE(end_at, 'open') FROM staff_contracts"),
                 !start.isValid()    ? QStringList()
                 : refusal.isEmpty() ? QStringList{isoLocalText(jalali(1403, 6, 2))}
                                     : QStringList{"open"});
    }

    // Follows a salaried member from hiring through a part month of pay to a balance of zero, in
    // two payments.
    void salaryStatementAndSettlement() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = StaffRoster(salon.db())
                                 .addStaff({.name = " سارا ",
                                            .phone = "0912",
                                            .note = "",
                                            .workType = "fixed",
                                            .commissionValue = 55,
                                            .fixedSalary = 10'000'000,
                                            .monthlyRent = 0,
                                            .contractStart = jalali(1403, 5, 10)});
        // The name is trimmed, and the commission of 55 is stored as 0.0 because a "fixed" member
        // earns none.
        QCOMPARE(salon.column("SELECT name || '|' || commission_value || '|' || fixed_salary FROM staff"),
                 QStringList{"سارا|0.0|10000000"});
        // Done work of salaried staff earns no commission entries.
        salon.addAppointmentRow(salon.addCustomer(), staff, kNow.addDays(-3), kNow.addDays(-3).addSecs(3600),
                                "done", {salon.addService("کوتاهی", 100)}, 40);
        StaffAccounting accounting(salon.db());
        StaffStatement statement = accounting.staffAccount(staff);
        // The contract came from contractStart in addStaff; no separate startStaffContract call
        // was made.
        QCOMPARE(statement.contracts.size(), 1);
        // Month 6 has just begun at the pinned time and gives no entry, although the contract runs
        // on. Only month 5 is listed.
        QCOMPARE(statement.entries.size(), 1);
        QCOMPARE(rowText(statement.entries[0], u"title"), "حقوق 1403/5");
        // From 5/10 to 5/31 is 22 of 31 days: 10,000,000 * 22 / 31 = 7,096,774.19, with the
        // fraction dropped.
        QCOMPARE(statement.due, 7'096'774);
        QCOMPARE(statement.balance, 7'096'774);

        // One unit more than the balance is refused, and the exact balance is accepted in two
        // parts below, so the limit is inclusive.
        QCOMPARE(refusalOf([&] { accounting.settleStaff(staff, 7'096'775, "cash", ""); }),
                 "مبلغ از مانده قابل تسویه بیشتر است.");
        // 7,000,000 + 96,774 = 7,096,774, which clears the balance without a remainder.
        accounting.settleStaff(staff, 7'000'000, "card", "مرداد");
        accounting.settleStaff(staff, 96'774, "cash", "");
        statement = accounting.staffAccount(staff);
        QCOMPARE(statement.paid, 7'096'774);
        QCOMPARE(statement.balance, 0);
        QCOMPARE(rowInt(statement.settlements[0], u"amount"), 96'774);  // same time: higher id first
        // The settlement takes its kind from the member's work type and its time from the pinned
        // clock. Both rows therefore carry the same paid_at, and only the id tells their order.
        QCOMPARE(
            salon.column("SELECT kind || '|' || method || '|' || paid_at FROM staff_settlements ORDER BY id"),
            QStringList({"fixed|card|" + isoLocalText(kNow), "fixed|cash|" + isoLocalText(kNow)}));
        // With the balance at zero even the smallest positive amount is too much.
        QCOMPARE(refusalOf([&] { accounting.settleStaff(staff, 1, "cash", ""); }),
                 "مبلغ از مانده قابل تسویه بیشتر است.");
    }

    // Checks which appointments earn commission for a percentage member, and that the newest comes
    // first.
    void commissionStatement() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", "percent", 10);
        const qint64 customer = salon.addCustomer();
        const SalonService cut = salon.addService("کوتاهی", 100);
        const SalonService colour = salon.addService("رنگ", 200);
        const QDateTime older = kNow.addDays(-2);
        // Two services with 150 as the last argument give the expected 300. Taking the member's 10
        // percent of the prices, 100 + 200, would give 30 instead, so the statement does not
        // recompute from the current rate.
        const qint64 first =
            salon.addAppointmentRow(customer, staff, older, older.addSecs(3600), "done", {cut, colour}, 150);
        // Starts exactly at the pinned time and is still listed, so the limit includes now.
        // Without services it appears with an amount of 0.
        const qint64 second =
            salon.addAppointmentRow(customer, staff, kNow, kNow.addSecs(3600), "done", {}, 0);
        // Done, but it starts 60 seconds after now, so it is left out and its 70 does not reach
        // the sum.
        salon.addAppointmentRow(customer, staff, kNow.addSecs(60), kNow.addSecs(3600), "done", {cut}, 70);
        // Lies in the past but is only reserved; without "done" it earns nothing.
        salon.addAppointmentRow(customer, staff, older.addSecs(7200), older.addSecs(9000), "reserved", {cut},
                                70);

        const StaffStatement statement = StaffAccounting(salon.db()).staffAccount(staff);
        QStringList entries;
        for (const Row& entry : statement.entries) {
            entries << QString("%1|%2|%3|%4")
                           .arg(rowText(entry, u"kind"), rowText(entry, u"at"), rowText(entry, u"title"),
                                rowText(entry, u"amount"));
        }
        // Each text is kind, time, title and amount. The title carries the appointment id, which
        // ties an entry to the row it came from.
        QCOMPARE(
            entries,
            QStringList(
                {"percent|" + isoLocalText(kNow) + "|پورسانت نوبت #" + QString::number(second) + "|0",
                 "percent|" + isoLocalText(older) + "|پورسانت نوبت #" + QString::number(first) + "|300"}));
        QCOMPARE(statement.due, 300);
    }

    // Amount, method and balance are checked separately, each with its own message.
    void refusesSettlements_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("zero") << qint64(0) << "cash"
                              << "مبلغ باید بیشتر از صفر باشد.";
        // An amount of 1 is also above the empty balance, so this message shows that the method is
        // checked before the balance.
        QTest::newRow("unknown method") << qint64(1) << "cheque"
                                        << "روش پرداخت نامعتبر است.";
        QTest::newRow("nothing due") << qint64(1) << "online"
                                     << "مبلغ از مانده قابل تسویه بیشتر است.";
    }

    // Tries to settle with a member who has earned nothing, then with a member who does not exist.
    void refusesSettlements() {
        QFETCH(qint64, amount);
        QFETCH(QString, method);
        QFETCH(QString, refusal);
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        QCOMPARE(refusalOf([&] { StaffAccounting(salon.db()).settleStaff(staff, amount, method, ""); }),
                 refusal);
        // The id after the only member belongs to nobody, and settling with it must throw an
        // AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, StaffAccounting(salon.db()).settleStaff(staff + 1, 1, "cash", ""));
        // Neither of the two attempts may leave a settlement row.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_settlements").toInt(), 0);
    }

    // Covers the limits of the commission, the name, the work type and the rent, all of which
    // share one refusal text.
    void addsStaff_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("workType");
        QTest::addColumn<double>("commission");
        QTest::addColumn<qint64>("rent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("percent 100") << "سارا"
                                     << "percent" << 100.0 << qint64(0) << true;
        QTest::newRow("percent above 100") << "سارا"
                                           << "percent" << 100.5 << qint64(0) << false;
        // The ceiling of 100 holds for "percent" staff only: 150 is accepted here, while 100.5 is
        // refused in the row above.
        QTest::newRow("fixed above 100") << "سارا"
                                         << "fixed" << 150.0 << qint64(0) << true;
        // Infinity is refused even for "fixed" staff, where no upper limit applies.
        QTest::newRow("not finite") << "سارا"
                                    << "fixed" << qInf() << qint64(0) << false;
        // Two spaces are not empty as typed, but count as no name.
        QTest::newRow("blank name") << "  "
                                    << "percent" << 10.0 << qint64(0) << false;
        QTest::newRow("unknown work type") << "سارا"
                                           << "hourly" << 10.0 << qint64(0) << false;
        QTest::newRow("negative rent") << "سارا"
                                       << "rent" << 0.0 << qint64(-1) << false;
    }

    // Adds one member without a contract start and checks that a refusal leaves no staff row.
    void addsStaff() {
        QFETCH(QString, name);
        QFETCH(QString, workType);
        QFETCH(double, commission);
        QFETCH(qint64, rent);
        QFETCH(bool, accepted);
        SalonFixture salon;
        QString refusal = refusalOf([&] {
            StaffRoster(salon.db())
                .addStaff({.name = name,
                           .phone = "",
                           .note = "",
                           .workType = workType,
                           .commissionValue = commission,
                           .fixedSalary = 0,
                           .monthlyRent = rent,
                           .contractStart = std::nullopt});
        });
        QCOMPARE(refusal, accepted ? QString() : "نام، درصد (۰ تا ۱۰۰) یا مبلغ پرسنل نامعتبر است.");
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff").toInt(), accepted ? 1 : 0);
        // With no contractStart, an accepted member gets no contract either.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_contracts").toInt(), 0);
    }

    // Deactivating a member closes the open contract, whether it is running or has yet to start,
    // and activating the member again does not reopen it.
    void deactivationEndsRunningContracts() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 running = salon.addStaff("سارا", "fixed");
        const qint64 upcoming = salon.addStaff("مینا", "rent");
        StaffAccounting accounting(salon.db());
        accounting.startStaffContract(running, jalali(1403, 5, 1), 1000);
        // Starts on 1403/6/8, seven days after the pinned day.
        accounting.startStaffContract(upcoming, kNow.addDays(7), 1000);
        StaffRoster(salon.db()).setStaffActive(running, false);
        StaffRoster(salon.db()).setStaffActive(upcoming, false);
        // The running contract ends after today, at midnight of 6/2. The upcoming one ends at its
        // own start, 6/8, which gives it zero days instead of an end before its start.
        QCOMPARE(salon.column("SELECT end_at FROM staff_contracts ORDER BY id"),
                 QStringList(
                     {isoLocalText(jalali(1403, 6, 2)), isoLocalText(kNow.addDays(7).date().startOfDay())}));
        StaffRoster(salon.db()).setStaffActive(running, true);
        QCOMPARE(salon.column("SELECT active FROM staff ORDER BY id"), QStringList({"1", "0"}));
        // Both ends stay set after the first member is active again; a new contract has to be
        // started for further pay.
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_contracts WHERE end_at IS NULL").toInt(), 0);
        // Passing true lists active staff only, which leaves out the second member.
        QCOMPARE(StaffRoster(salon.db()).staff(true).size(), 1);
        QCOMPARE(rowText(StaffRoster(salon.db()).staff()[0], u"name"), "سارا");
    }

    // type and value are QVariant so that a row can leave one of them empty.
    void setsServiceCommissions_data() {
        QTest::addColumn<QString>("workType");
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("percent") << "percent" << QVariant("percent") << QVariant(100.0) << "";
        // A fixed amount is not bound by the limit of 100 that applies to percentages.
        QTest::newRow("fixed amount") << "percent" << QVariant("fixed") << QVariant(250000.0) << "";
        QTest::newRow("percent above 100") << "percent" << QVariant("percent") << QVariant(101.0)
                                           << "درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد.";
        // Type and value go together: giving just one is refused, while leaving out both clears
        // the commission.
        QTest::newRow("type without value") << "percent" << QVariant("fixed") << QVariant()
                                            << "درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد.";
        QTest::newRow("unknown type") << "percent" << QVariant("share") << QVariant(1.0)
                                      << "درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد.";
        QTest::newRow("salaried staff") << "fixed" << QVariant("percent") << QVariant(10.0)
                                        << "پورسانت خدمت فقط برای پرسنل پورسانتی قابل تعیین است.";
    }

    // Sets a commission for one service, reads the list back, then clears it again.
    void setsServiceCommissions() {
        QFETCH(QString, workType);
        QFETCH(QVariant, type);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا", workType);
        const qint64 service = *salon.addService("کوتاهی", 100).id();
        // This second service is made inactive and must stay out of the list below.
        salon.addService("قدیمی", 100);
        salon.sql().execute("UPDATE services SET active=0 WHERE title='قدیمی'");
        const StaffServiceCommission commission{
            .staffId = staff,
            .serviceId = service,
            .commissionType = type.isNull() ? std::nullopt : std::optional<QString>(type.toString()),
            .commissionValue = value.isNull() ? std::nullopt : std::optional<double>(value.toDouble())};
        QCOMPARE(refusalOf([&] { StaffRoster(salon.db()).setStaffServiceCommission(commission); }), refusal);
        const Rows rows = StaffRoster(salon.db()).staffServiceCommissions(staff);
        // The active service is listed whether or not a commission was stored for it, so refused
        // rows of the table also get one line.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].keys(), QStringList({"service_id", "title", "category", "price", "commission_type",
                                              "commission_value"}));
        // After a refusal the type is null, which means the service has no commission of its own.
        QCOMPARE(rows[0].value(u"commission_type"), refusal.isEmpty() ? type : QVariant());
        // Clearing deletes the staff_services row instead of storing nulls. It runs outside
        // refusalOf, so it must also succeed for salaried staff, who may not set a commission.
        StaffRoster(salon.db())
            .setStaffServiceCommission({.staffId = staff,
                                        .serviceId = service,
                                        .commissionType = std::nullopt,
                                        .commissionValue = std::nullopt});
        QCOMPARE(salon.value("SELECT COUNT(*) FROM staff_services").toInt(), 0);
    }

    // Checks which time off falls in a range, the order of both lists, and deletion.
    void keepsTimeOff() {
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        const QDateTime from(QDate(2024, 6, 11), QTime(0, 0));
        const QDateTime to = from.addDays(1);
        // Begins an hour before the range and ends an hour into it; a partial overlap is enough to
        // be listed.
        StaffRoster(salon.db()).addStaffTimeOff(staff, from.addSecs(-3600), from.addSecs(3600), "inside");
        // Ends exactly where the range starts, so it shares no time with it and is left out of the
        // ranged list.
        StaffRoster(salon.db()).addStaffTimeOff(staff, from.addSecs(-7200), from, "touching");
        // Begins inside the range and runs an hour past its end.
        StaffRoster(salon.db()).addStaffTimeOff(staff, from.addSecs(12 * 3600), to.addSecs(3600), "later");
        const qint64 gone = StaffRoster(salon.db()).addStaffTimeOff(staff, to, to.addSecs(60), "gone");
        StaffRoster(salon.db()).deleteStaffTimeOff(gone);
        // Deleting an entry that is already gone must pass without an error.
        StaffRoster(salon.db()).deleteStaffTimeOff(gone);
        // Start and end are equal; time off of no length is refused.
        QCOMPARE(refusalOf([&] { StaffRoster(salon.db()).addStaffTimeOff(staff, from, from, ""); }),
                 "پایان مرخصی باید بعد از شروع آن باشد.");

        QStringList ranged;
        for (const Row& row : StaffRoster(salon.db()).staffTimeOff(staff, from, to)) {
            ranged << rowText(row, u"note");
        }
        // With a range the earliest start comes first.
        QCOMPARE(ranged, QStringList({"inside", "later"}));
        QStringList all;
        for (const Row& row : StaffRoster(salon.db()).staffTimeOff(staff)) {
            all << rowText(row, u"note");
        }
        // Without a range the order is reversed, latest start first, and the entry touching the
        // range is back.
        QCOMPARE(all, QStringList({"later", "inside", "touching"}));
    }

    // Checks the list of finished work over 30 days for a commission member and a renter.
    void listsCompletedWork() {
        SalonFixture salon;
        const qint64 percent = salon.addStaff("سارا", "percent", 10);
        const qint64 rent = salon.addStaff("مینا", "rent");
        const qint64 customer = salon.addCustomer("نگار");
        const SalonService cut = salon.addService("کوتاهی", 100);
        const SalonService colour = salon.addService("رنگ", 200);
        const QDateTime from(QDate(2024, 6, 1), QTime(0, 0));
        salon.addAppointmentRow(customer, percent, from, from.addSecs(3600), "done", {cut, colour}, 15);
        // Has no services, so the list shows a general word for the service and zero for both
        // sums.
        salon.addAppointmentRow(customer, percent, from.addDays(1), from.addDays(1).addSecs(3600), "done");
        salon.addAppointmentRow(customer, percent, from.addDays(2), from.addDays(2).addSecs(3600), "reserved",
                                {cut});
        // Starts exactly at the end of the queried period, which is exclusive, so it is not
        // listed.
        salon.addAppointmentRow(customer, percent, from.addDays(30), from.addDays(30).addSecs(3600), "done",
                                {cut});
        salon.addAppointmentRow(customer, rent, from, from.addSecs(3600), "done", {cut}, 15);

        // Reduces each row to customer, services, service value and commission, for a compact
        // comparison.
        const auto describe = [&](qint64 staff) {
            QStringList texts;
            for (const Row& row :
                 StaffRoster(salon.db()).staffActivityDetails(staff, from, from.addDays(30))) {
                texts << QString("%1|%2|%3|%4")
                             .arg(rowText(row, u"customer_name"), rowText(row, u"services"),
                                  rowText(row, u"service_value"), rowText(row, u"commission"));
            }
            return texts;
        };
        // Newest first. The two services are joined into one text: 100 + 200 = 300 in value and 2
        // * 15 = 30 in commission.
        QCOMPARE(describe(percent), QStringList({"نگار|خدمت|0|0", "نگار|کوتاهی، رنگ|300|30"}));
        // A renter's work is listed with its value, but its commission reads 0 even though the
        // appointment was added with 15.
        QCOMPARE(describe(rent), QStringList({"نگار|کوتاهی|100|0"}));
    }

    // Checks how contract amounts are shared out by day when a contract covers only part of a
    // period. 3,100 over a month of 31 days is 100 a day.
    void costsContractsOverAPeriod() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 fixed = salon.addStaff("سارا", "fixed");
        const qint64 other = salon.addStaff("مینا", "fixed");
        const qint64 rent = salon.addStaff("نازی", "rent");
        StaffAccounting accounting(salon.db());
        accounting.startStaffContract(fixed, jalali(1403, 4, 16), 3'100);
        accounting.startStaffContract(other, jalali(1403, 5, 1), 3'100);
        accounting.startStaffContract(rent, jalali(1403, 5, 1), 9'999);
        // Set with SQL because endStaffContract refuses an end in the past.
        salon.sql().execute("UPDATE staff_contracts SET end_at=? WHERE staff_id=?",
                            {isoLocalText(jalali(1403, 5, 11)), other});
        const QDateTime from = jalali(1403, 5, 1);
        const QDateTime to = jalali(1403, 6, 1);
        SqlExecutor& sql = salon.sql();
        // The first contract covers all of month 5 and costs 3,100. The second covers 5/1 to 5/10,
        // ten days, and costs 1,000. The rent contract is of another kind and is not added.
        QCOMPARE(StaffAccounting::contractCost(sql, "fixed", from, to), 3'100 + 1'000);
        // The optional last argument limits the sum to one staff member.
        QCOMPARE(StaffAccounting::contractCost(sql, "fixed", from, to, other), 1'000);
        // In month 4 the contract runs from the 16th to the 31st: 16 days at 100 give 1,600.
        QCOMPARE(StaffAccounting::contractCost(sql, "fixed", jalali(1403, 4, 1), from, fixed), 1'600);
        QCOMPARE(StaffAccounting::contractCost(sql, "rent", from, to), 9'999);
        // No contract had started by then, so the cost is zero.
        QCOMPARE(StaffAccounting::contractCost(sql, "rent", jalali(1403, 2, 1), jalali(1403, 3, 1)), 0);
    }

    // Each row lists the contracts expected afterwards, including those that must stay unchanged
    // after a refusal.
    void editsStaff_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QDateTime>("changeDate");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("contracts");  // monthly|start|end
        const QString started = isoLocalText(jalali(1403, 5, 1));
        const QString today = isoLocalText(jalali(1403, 6, 1));
        // 40 days back is 1403/4/23, before the contract even started. The date is ignored because
        // the amount does not change.
        QTest::newRow("same amount, any date")
            << qint64(1000) << kNow.addDays(-40) << "" << QStringList{"1000|" + started + "|open"};
        // The old contract ends at the midnight where the new one starts, so no day is paid twice
        // or left out. The 10:00 in kNow is dropped.
        QTest::newRow("new amount from today")
            << qint64(2000) << kNow << ""
            << QStringList({"1000|" + started + "|" + today, "2000|" + today + "|open"});
        // Changing the amount from yesterday would alter pay for a day that is over.
        QTest::newRow("new amount in the past")
            << qint64(2000) << kNow.addDays(-1)
            << "تاریخ تغییر مبلغ نمیتواند در گذشته باشد؛ سوابق مالی باید حفظ شوند."
            << QStringList{"1000|" + started + "|open"};
    }

    // Edits the contact details and the monthly amount in one call, which must be applied as a
    // whole or not at all.
    void editsStaff() {
        QFETCH(qint64, amount);
        QFETCH(QDateTime, changeDate);
        QFETCH(QString, refusal);
        QFETCH(QStringList, contracts);
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", "fixed");
        StaffAccounting accounting(salon.db());
        accounting.startStaffContract(staff, jalali(1403, 5, 1), 1000);
        QCOMPARE(refusalOf([&] {
                     accounting.updateStaff({.staffId = staff,
                                             .name = " مینا ",
                                             .phone = " 0912 ",
                                             .note = "",
                                             .commissionPercent = 0,
                                             .monthlyAmount = amount,
                                             .changeDate = changeDate});
                 }),
                 refusal);
        QCOMPARE(salon.column("SELECT monthly_amount || '|' || start_at || '|' || COALESCE(end_at, 'open') "
                              "FROM staff_contracts ORDER BY id"),
                 contracts);
        // On success name and phone are trimmed and the salary follows the new amount. On refusal
        // even the valid name and phone are not saved.
        QCOMPARE(
            salon.column("SELECT name || '|' || phone || '|' || fixed_salary FROM staff"),
            QStringList{refusal.isEmpty() ? QString("مینا|0912|%1").arg(amount) : QString("سارا||1000")});
    }

    // An amount can't be changed from today while the open contract starts only in ten days.
    void editRefusesAFutureContract() {
        SalonFixture salon;
        PinnedClock clock(kNow);
        const qint64 staff = salon.addStaff("سارا", "rent");
        StaffAccounting accounting(salon.db());
        accounting.startStaffContract(staff, kNow.addDays(10), 1000);
        const auto changeRent = [&](qint64 id) {
            return refusalOf([&] {
                accounting.updateStaff({.staffId = id,
                                        .name = "سارا",
                                        .phone = "",
                                        .note = "",
                                        .commissionPercent = 0,
                                        .monthlyAmount = 5,
                                        .changeDate = kNow});
            });
        };
        // The change date, 6/1, lies before the contract's start on 6/11.
        QCOMPARE(changeRent(staff), "قرارداد آینده ثبت شده است؛ تاریخ تغییر را پس از شروع آن انتخاب کنید.");
        QCOMPARE(changeRent(staff + 1), "پرسنل پیدا نشد.");
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
VYR_TEST_MAIN(TestStaffAccounting)
#include "tst_staff_accounting.moc"
