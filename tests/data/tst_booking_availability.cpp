#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/booking_availability.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "support/salon_fixture.h"
#include "support/test_main.h"

namespace {

// The grid's day, a Tuesday.
const QDate kDay(2024, 6, 11);

QDateTime onDay(const QString& time) {
    return QDateTime(kDay, QTime::fromString(time, "HH:mm"));
}

}  // namespace

class TestBookingAvailability : public QObject {
    Q_OBJECT

private slots:
    void grid_data() {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("now");              // time on the grid's day; empty: the day before
        QTest::addColumn<QString>("staffBooking");     // "10:00-11:00 status"
        QTest::addColumn<QString>("customerBooking");  // the customer with another staff member
        QTest::addColumn<QString>("timeOff");
        QTest::addColumn<bool>("withCustomer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");  // "HH:mm=reason", nothing after "=" for free

        const QString none;
        QTest::newRow("closing-time edge") << "9"
                                           << "21" << none << 60 << none << none << none << none << false
                                           << 24 << QStringList{"09:00=", "20:00=", "20:30=زمان کافی نیست"};
        QTest::newRow("unreadable hours fall back")
            << "x"
            << "" << none << 60 << none << none << none << none << false << 24 << QStringList{"09:00="};
        QTest::newRow("own hours") << "10"
                                   << "12" << none << 30 << none << none << none << none << false << 4
                                   << QStringList{"10:00=", "11:30="};
        QTest::newRow("opening after closing")
            << "21"
            << "9" << none << 60 << none << none << none << none << false << 0 << QStringList();
        QTest::newRow("equal hours") << "9"
                                     << "9" << none << 60 << none << none << none << none << false << 0
                                     << QStringList();
        QTest::newRow("staff booking")
            << "9"
            << "21" << none << 60 << none << "10:00-11:00 reserved" << none << none << false << 24
            << QStringList{"09:00=", "09:30=رزرو شده", "10:00=رزرو شده", "10:30=رزرو شده", "11:00="};
        QTest::newRow("done blocks") << "9"
                                     << "21" << none << 30 << none << "10:00-11:00 done" << none << none
                                     << false << 24 << QStringList{"09:30=", "10:00=رزرو شده"};
        QTest::newRow("cancelled blocks nothing") << "9"
                                                  << "21" << none << 60 << none << "10:00-11:00 cancelled"
                                                  << none << none << false << 24 << QStringList{"10:00="};
        QTest::newRow("no-show blocks nothing") << "9"
                                                << "21" << none << 60 << none << "10:00-11:00 no_show" << none
                                                << none << false << 24 << QStringList{"10:00="};
        QTest::newRow("customer conflict")
            << "9"
            << "21" << none << 60 << none << none << "10:00-11:00" << none << true << 24
            << QStringList{"09:00=", "09:30=تداخل مشتری", "10:30=تداخل مشتری", "11:00="};
        QTest::newRow("customer not chosen") << "9"
                                             << "21" << none << 60 << none << none << "10:00-11:00" << none
                                             << false << 24 << QStringList{"10:00="};
        QTest::newRow("own booking wins over the customer's")
            << "9"
            << "21" << none << 60 << none << "10:00-11:00 reserved"
            << "10:00-11:00" << none << true << 24 << QStringList{"10:00=رزرو شده"};
        QTest::newRow("time off") << "9"
                                  << "21" << none << 60 << none << none << none << "12:00-13:00" << false
                                  << 24
                                  << QStringList{"11:00=", "11:30=مرخصی", "12:00=مرخصی", "12:30=مرخصی",
                                                 "13:00="};
        QTest::newRow("time off before booking")
            << "9"
            << "21" << none << 60 << none << "12:00-13:00 reserved" << none << "12:00-13:00" << false << 24
            << QStringList{"12:00=مرخصی"};
        QTest::newRow("past") << "9"
                              << "21" << none << 60 << "10:00" << none << none << none << false << 24
                              << QStringList{"09:00=زمان گذشته", "10:00=زمان گذشته", "10:30="};
        QTest::newRow("closed weekday") << "9"
                                        << "21"
                                        << "2" << 60 << "10:00" << none << none << none << false << 24
                                        << QStringList{"10:00=زمان گذشته", "10:30=تعطیل", "20:30=تعطیل"};
        QTest::newRow("closed list") << "9"
                                     << "21"
                                     << "5,2" << 60 << none << none << none << none << false << 24
                                     << QStringList{"09:00=تعطیل"};
        QTest::newRow("a space closes nothing")
            << "9"
            << "21"
            << "5, 2" << 60 << none << none << none << none << false << 24 << QStringList{"09:00="};
    }

    void grid() {
        QFETCH(QString, opening);
        QFETCH(QString, closing);
        QFETCH(QString, closed);
        QFETCH(int, minutes);
        QFETCH(QString, now);
        QFETCH(QString, staffBooking);
        QFETCH(QString, customerBooking);
        QFETCH(QString, timeOff);
        QFETCH(bool, withCustomer);
        QFETCH(int, count);
        QFETCH(QStringList, expected);

        SalonFixture salon;
        PinnedClock clock(now.isEmpty() ? onDay("12:00").addDays(-1) : onDay(now));
        SalonSettings(salon.db()).saveSetting("opening_hour", opening);
        SalonSettings(salon.db()).saveSetting("closing_hour", closing);
        SalonSettings(salon.db()).saveSetting("closed_weekdays", closed);
        const qint64 staff = salon.addStaff("سارا");
        const qint64 other = salon.addStaff("مینا");
        const qint64 customer = salon.addCustomer();
        const auto range = [](const QString& text) {
            const QStringList parts = text.section(' ', 0, 0).split('-');
            return std::pair{onDay(parts[0]), onDay(parts[1])};
        };
        if (!staffBooking.isEmpty()) {
            const auto [start, end] = range(staffBooking);
            salon.addAppointmentRow(customer, staff, start, end, staffBooking.section(' ', 1));
        }
        if (!customerBooking.isEmpty()) {
            const auto [start, end] = range(customerBooking);
            salon.addAppointmentRow(customer, other, start, end);
        }
        if (!timeOff.isEmpty()) {
            const auto [start, end] = range(timeOff);
            StaffRoster(salon.db()).addStaffTimeOff(staff, start, end, {});
        }

        const QList<BookingSlot> grid =
            BookingAvailability(salon.db())
                .bookingSlots(onDay("15:00"), minutes, staff,
                              withCustomer ? std::optional<qint64>(customer) : std::nullopt);
        QCOMPARE(grid.size(), count);
        for (qsizetype i = 1; i < grid.size(); ++i) {
            QCOMPARE(grid[i - 1].start().secsTo(grid[i].start()), 1800);
        }
        for (const QString& expectation : expected) {
            const QDateTime start = onDay(expectation.section('=', 0, 0));
            const auto found = std::find_if(grid.cbegin(), grid.cend(),
                                            [&](const BookingSlot& slot) { return slot.start() == start; });
            QVERIFY2(found != grid.cend(), qPrintable(expectation));
            QCOMPARE(found->reason().value_or(QString()), expectation.section('=', 1));
        }
    }

    // Bookings and time off that began on an earlier day and run into the grid's day, read from the
    // end of what overlaps the day rather than from its start.
    void spansFromEarlierDays_data() {
        QTest::addColumn<QString>("kind");          // "staff", "customer" or "time off"
        QTest::addColumn<int>("daysBefore");        // it starts at 20:00 that many days before
        QTest::addColumn<QString>("ends");          // on the grid's day
        QTest::addColumn<QStringList>("expected");  // "HH:mm=reason" of the grid, 60-minute service
        QTest::addColumn<QString>("refusal");       // of checkBooking 09:00-09:30, empty: allowed
        QTest::newRow("own booking from days before")
            << "staff" << 3 << "10:00" << QStringList{"09:00=رزرو شده", "09:30=رزرو شده", "10:00="}
            << "این پرسنل در این بازه نوبت دیگری دارد.";
        QTest::newRow("the customer's booking from the day before")
            << "customer" << 1 << "09:30" << QStringList{"09:00=تداخل مشتری", "09:30="}
            << "این مشتری در این بازه نوبت دیگری دارد.";
        QTest::newRow("time off from a week before")
            << "time off" << 7 << "11:00" << QStringList{"10:30=مرخصی", "11:00="}
            << "این پرسنل در بخشی از زمان انتخابشده مرخصی دارد.";
        QTest::newRow("a booking that ended at midnight blocks nothing")
            << "staff" << 2 << "00:00" << QStringList{"09:00="} << "";
    }

    void spansFromEarlierDays() {
        QFETCH(QString, kind);
        QFETCH(int, daysBefore);
        QFETCH(QString, ends);
        QFETCH(QStringList, expected);
        QFETCH(QString, refusal);

        SalonFixture salon;
        PinnedClock clock(onDay("12:00").addDays(-10));
        const qint64 staff = salon.addStaff("سارا");
        const qint64 other = salon.addStaff("مینا");
        const qint64 customer = salon.addCustomer();
        const QDateTime start = onDay("20:00").addDays(-daysBefore);
        if (kind == "staff") {
            salon.addAppointmentRow(customer, staff, start, onDay(ends));
        } else if (kind == "customer") {
            salon.addAppointmentRow(customer, other, start, onDay(ends));
        } else {
            StaffRoster(salon.db()).addStaffTimeOff(staff, start, onDay(ends), {});
        }
        // History of the staff member that ended before the day.
        salon.addAppointmentRow(salon.addCustomer("دیگری"), staff, onDay("09:00").addDays(-1),
                                onDay("10:00").addDays(-1));

        const QList<BookingSlot> grid =
            BookingAvailability(salon.db()).bookingSlots(onDay("00:00"), 60, staff, customer);
        for (const QString& expectation : expected) {
            const QDateTime slotStart = onDay(expectation.section('=', 0, 0));
            const auto found = std::find_if(grid.cbegin(), grid.cend(), [&](const BookingSlot& slot) {
                return slot.start() == slotStart;
            });
            QVERIFY2(found != grid.cend(), qPrintable(expectation));
            QCOMPARE(found->reason().value_or(QString()), expectation.section('=', 1));
        }
        QCOMPARE(errorTextOf([&] {
                     BookingAvailability::checkBooking(
                         salon.sql(), staff, onDay("09:00"), onDay("09:30"),
                         {.customerId = customer, .excludeId = std::nullopt, .workingHours = false});
                 }),
                 refusal.isEmpty() ? refusal : "Bad state: " + refusal);
    }

    void availableSlotsKeepsTheFreeStarts() {
        SalonFixture salon;
        PinnedClock clock(onDay("19:10"));
        const qint64 staff = salon.addStaff("سارا");
        salon.addAppointmentRow(salon.addCustomer(), staff, onDay("20:00"), onDay("20:30"));
        QCOMPARE(BookingAvailability(salon.db()).availableSlots(onDay("00:00"), 30, staff),
                 QList<QDateTime>({onDay("19:30"), onDay("20:30")}));
    }

    void refusesANonPositiveDuration() {
        SalonFixture salon;
        QCOMPARE(errorTextOf([&] { BookingAvailability(salon.db()).bookingSlots(onDay("00:00"), 0, 1); }),
                 "Invalid argument(s): مدت خدمت و فاصله ساعتها باید مثبت باشد.");
    }

    void check_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<bool>("workingHours");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<QString>("refusal");  // empty: allowed
        // The staff member has time off 09:00-10:00 and a booking 12:00-13:00; the customer has a
        // booking 15:00-16:00 with another staff member; the salon opens 9 to 21, closed Fridays.
        QTest::newRow("end equal to start")
            << "11:00"
            << "11:00" << false << false << false << false << "بازه زمانی نوبت معتبر نیست.";
        QTest::newRow("time off") << "09:30"
                                  << "10:30" << false << false << false << false
                                  << "این پرسنل در بخشی از زمان انتخابشده مرخصی دارد.";
        QTest::newRow("time off before an inactive staff member")
            << "09:30"
            << "10:30" << false << false << true << true << "این پرسنل در بخشی از زمان انتخابشده مرخصی دارد.";
        QTest::newRow("staff booked")
            << "12:30"
            << "13:30" << false << false << false << false << "این پرسنل در این بازه نوبت دیگری دارد.";
        QTest::newRow("touching is free") << "13:00"
                                          << "14:00" << false << false << true << false << "";
        QTest::newRow("own old time") << "12:00"
                                      << "13:00" << false << true << false << false << "";
        QTest::newRow("customer busy")
            << "15:30"
            << "16:30" << true << false << false << false << "این مشتری در این بازه نوبت دیگری دارد.";
        QTest::newRow("customer not asked") << "15:30"
                                            << "16:30" << false << false << false << false << "";
        QTest::newRow("inactive staff")
            << "10:00"
            << "11:00" << false << false << true << true << "پرسنل انتخابشده فعال نیست.";
        QTest::newRow("inactive staff, hours not asked") << "20:30"
                                                         << "21:30" << false << false << false << true << "";
        QTest::newRow("before opening")
            << "08:30"
            << "09:00" << false << false << true << false << "این بازه خارج از ساعت کاری سالن است.";
        QTest::newRow("after closing")
            << "20:30"
            << "21:30" << false << false << true << false << "این بازه خارج از ساعت کاری سالن است.";
        QTest::newRow("ends at closing") << "20:00"
                                         << "21:00" << false << false << true << false << "";
    }

    void check() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, customer);
        QFETCH(bool, exclude);
        QFETCH(bool, workingHours);
        QFETCH(bool, inactive);
        QFETCH(QString, refusal);

        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        const qint64 other = salon.addStaff("مینا");
        const qint64 client = salon.addCustomer();
        SalonSettings(salon.db()).saveSetting("closed_weekdays", "5");
        StaffRoster(salon.db()).addStaffTimeOff(staff, onDay("09:00"), onDay("10:00"), {});
        const qint64 booked =
            salon.addAppointmentRow(salon.addCustomer("دیگری"), staff, onDay("12:00"), onDay("13:00"));
        salon.addAppointmentRow(client, other, onDay("15:00"), onDay("16:00"));
        if (inactive) {
            StaffRoster(salon.db()).setStaffActive(staff, false);
        }
        const BookingCheckOptions options{
            .customerId = customer ? std::optional<qint64>(client) : std::nullopt,
            .excludeId = exclude ? std::optional<qint64>(booked) : std::nullopt,
            .workingHours = workingHours};
        QCOMPARE(errorTextOf([&] {
                     BookingAvailability::checkBooking(salon.sql(), staff, onDay(start), onDay(end), options);
                 }),
                 refusal.isEmpty() ? refusal : "Bad state: " + refusal);
    }

    void closedWeekdayIsOutsideTheHours() {
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        SalonSettings(salon.db()).saveSetting("closed_weekdays", "2");
        QVERIFY_THROWS_EXCEPTION(
            AppError, BookingAvailability::checkBooking(
                          salon.sql(), staff, onDay("10:00"), onDay("11:00"),
                          {.customerId = std::nullopt, .excludeId = std::nullopt, .workingHours = true}));
    }

    void onlineBookingLeavesItsOwnAppointmentOut() {
        SalonFixture salon;
        const qint64 staff = salon.addStaff("سارا");
        const qint64 own =
            salon.addAppointmentRow(salon.addCustomer(), staff, onDay("10:00"), onDay("11:00"));
        salon.sql().insert("online_booking_imports", Row::of({{"remote_id", "r-1"},
                                                              {"appointment_id", own},
                                                              {"imported_at", "2024-06-01T00:00:00.000"}}));
        BookingAvailability availability(salon.db());
        availability.validateOnlineBooking(
            {.remoteId = "r-1", .staffId = staff, .start = onDay("10:30"), .end = onDay("11:30")});
        QCOMPARE(
            refusalOf([&] {
                availability.validateOnlineBooking(
                    {.remoteId = "r-2", .staffId = staff, .start = onDay("10:30"), .end = onDay("11:30")});
            }),
            "این پرسنل در این بازه نوبت دیگری دارد.");
    }
};

VYR_TEST_MAIN(TestBookingAvailability)
#include "tst_booking_availability.moc"
