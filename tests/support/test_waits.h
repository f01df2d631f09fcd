#pragma once

#include <QTest>
#include <chrono>
#include <functional>

// How long a test waits for something that will happen: many times what a machine busy with other
// builds takes, as a wait ends the moment its condition holds (a green run stays fast). Also the
// time limit of exchanges with the local fakes that are meant to succeed. A timeout a test is about
// comes from a stall or a fake clock, never from this.
inline constexpr int kWaitMs = 60'000;
inline constexpr std::chrono::milliseconds kWaitLimit{kWaitMs};

// Qt's QTRY_* forms without a limit of their own wait five seconds, near what some of these waits
// take on a loaded machine: here they wait kWaitMs.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kWaitMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, kWaitMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, kWaitMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, kWaitMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, kWaitMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, kWaitMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, kWaitMs)

#include <QTimer>

// Until the event loop has run the turns queued by now and turns more: what a step left for a later
// turn (a second look once this turn's layouts have run) has run too. It waits for turns, not time.
[[nodiscard]] inline bool turnsPassed(int turns = 2) {
    int left = turns;
    std::function<void()> next = [&] {
        if (--left > 0) {
            QTimer::singleShot(0, next);
        }
    };
    QTimer::singleShot(0, next);
    return QTest::qWaitFor([&] { return left <= 0; }, kWaitMs);
}

#ifdef QT_WIDGETS_LIB
#include <QWidget>

// Until the keyboard is in widget's window. Qt's qWaitForWindowActive takes a dialog for active as
// soon as the window it stands over is, before the dialog itself is made active: a click sent then
// moves no keyboard, and a key reaches the window behind.
[[nodiscard]] inline bool waitUntilActive(QWidget* widget) {
    return QTest::qWaitFor([widget] { return widget->isActiveWindow(); }, kWaitMs);
}
#endif
