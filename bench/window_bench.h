#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "core/memory_reuse.h"

// What the benchmarks of the window share.
namespace bench {

// Call first thing in main, before the application is made: freed memory kept for reuse, Tehran's
// time, and the offscreen platform unless another is named.
inline void prepareWindowBench() {
    keepFreedMemoryForReuse();
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The longest gap between two turns of the event loop while it runs until done() or limitMs; start
// runs on the loop's first turn, so what it does counts too.
inline double longestStallMs(const std::function<bool()>& done, const std::function<void()>& start = {},
                             qint64 limitMs = 120'000) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    if (start) {
        QTimer::singleShot(0, start);
    }
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // As the application's own loop does on each turn; processEvents() alone leaves them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return double(longest) / 1e6;
}

}  // namespace bench
