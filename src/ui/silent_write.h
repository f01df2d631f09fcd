#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>

// Awaits a write whose failure the screen does not report: whether it finished without an error
// (the error itself is dropped).
template <class T>
QCoro::Task<bool> finishedWithoutError(QFuture<T> work) {
    bool finished = true;
    try {
        co_await std::move(work);
    } catch (...) {
        finished = false;
    }
    co_return finished;
}
