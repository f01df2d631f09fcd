/*
 * Opens the Jalali date picker, works its drop-downs and buttons as a user would, and checks the
 * date it answers. Each test goes through pick(), which starts the awaiting coroutine, finds the
 * dialog under a temporary parent, passes it to the test's callback and then waits for the answer.
 * The callback has to press accept or reject, since that is what ends the wait.
 */
#include <qcoro/qcorotask.h>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "support/test_main.h"
#include "ui/jalali_date_picker.h"

class JalaliDatePickerTest : public QObject {
    Q_OBJECT

private:
    static QComboBox* box(QWidget* dialog, const char* name) {
        return dialog->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    // Selects by stored value, not by position. A value that is not offered gives index -1, which
    // clears the selection.
    static void choose(QComboBox* combo, int value) { combo->setCurrentIndex(combo->findData(value)); }

    // Opens the picker on initial, lets act work on the open dialog and returns what it answers.
    static std::optional<QDateTime> pick(const QDateTime& initial,
                                         const std::function<void(JalaliDatePickerDialog*)>& act) {
        QWidget parent;
        // The outer optional says whether the picker has answered, the inner one what it answered:
        // a cancel is an engaged outer holding an empty inner.
        std::optional<std::optional<QDateTime>> answer;
        // The lambda captures nothing and takes its inputs as parameters, because the coroutine's
        // frame keeps those after the temporary lambda is gone. The task runs at once up to its
        // first suspension, so the dialog can be looked up right after.
        [](QWidget* context, QDateTime start, auto* out) -> QCoro::Task<> {
            *out = co_await showJalaliDatePickerSimple(context, start);
        }(&parent, initial, &answer);
        auto* dialog = parent.findChild<JalaliDatePickerDialog*>();
        if (!dialog || !dialog->isVisible()) {
            QTest::qFail("the picker did not open", __FILE__, __LINE__);
            return std::nullopt;
        }
        act(dialog);
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, kWaitMs)) {
            QTest::qFail("the picker did not answer", __FILE__, __LINE__);
        }
        // A timeout and a cancel both come out empty here; only the failure recorded above tells
        // them apart.
        return answer.value_or(std::nullopt);
    }

private slots:
    void dayFollowsMonthLength_data() {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("expectedDay");
        QTest::addColumn<int>("dayCount");
        // 1404/01/31 is 20 April 2025.
        QTest::newRow("31 into month 7") << QDate(2025, 4, 20) << 31 << 7 << 1404 << 30 << 30;
        QTest::newRow("30 into Esfand of a common year")
            << QDate(2025, 4, 20) << 30 << 12 << 1404 << 29 << 29;
        // Esfand has 30 days in 1403 but 29 in 1404, so day 30 survives here.
        QTest::newRow("30 into Esfand of a leap year") << QDate(2025, 4, 20) << 30 << 12 << 1403 << 30 << 30;
        QTest::newRow("short day kept") << QDate(2025, 4, 20) << 15 << 12 << 1404 << 15 << 29;
    }
    void dayFollowsMonthLength() {
        QFETCH(QDate, initial);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(int, expectedDay);
        QFETCH(int, dayCount);
        const auto chosen = pick(initial.startOfDay(), [&](JalaliDatePickerDialog* dialog) {
            choose(box(dialog, "day"), day);
            // The year goes before the month: with 1404 still set, choosing Esfand would cut day
            // 30 to 29 before 1403 was reached.
            choose(box(dialog, "year"), year);
            choose(box(dialog, "month"), month);
            QCOMPARE(box(dialog, "day")->count(), dayCount);
            QCOMPARE(box(dialog, "day")->currentData().toInt(), expectedDay);
            dialog->acceptButton()->click();
        });
        QVERIFY(chosen);
        QCOMPARE(*chosen, QDate(year, month, expectedDay, QCalendar(QCalendar::System::Jalali)).startOfDay());
    }

    void confirmWithoutChangesGivesInitialDayAtMidnight() {
        const auto chosen =
            pick(QDateTime(QDate(2025, 3, 21), QTime(17, 45)), [](JalaliDatePickerDialog* dialog) {
                // 21 March 2025 is 1404/01/01, so the eight years run from two before it, 1402, to
                // five after, 1409.
                QCOMPARE(box(dialog, "year")->count(), 8);
                QCOMPARE(box(dialog, "year")->itemData(0).toInt(), 1402);
                QCOMPARE(box(dialog, "year")->itemData(7).toInt(), 1409);
                dialog->acceptButton()->click();
            });
        QVERIFY(chosen);
        QCOMPARE(*chosen, QDateTime(QDate(2025, 3, 21), QTime(0, 0)));
    }

    void cancelGivesNothing() {
        const auto chosen = pick(QDate(2025, 3, 21).startOfDay(),
                                 [](JalaliDatePickerDialog* dialog) { dialog->rejectButton()->click(); });
        QVERIFY(!chosen);
    }
};

VYR_TEST_MAIN(JalaliDatePickerTest)
#include "tst_jalali_date_picker.moc"
