#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <type_traits>

// The booking jobs of one mode (syncs, review decisions) run strictly one after another: a job
// starts once the one before it has settled, whatever its outcome, so a failed job never blocks the
// next, and its caller receives the job's own result or error.
class BookingJobChain {
public:
    template <class T>
    QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> job);

    // Whether a job is waiting or running.
    bool isBusy() const { return !m_tail.isFinished(); }

private:
    // Settles the chain's link when the job's coroutine leaves, by return or by error.
    struct Settle {
        std::shared_ptr<QPromise<void>> link;
        ~Settle() { link->finish(); }
    };

    QFuture<void> m_tail = QtFuture::makeReadyFuture();
};

template <class T>
QCoro::Task<T> BookingJobChain::enqueue(std::function<QCoro::Task<T>()> job) {
    QFuture<void> previous = m_tail;
    auto link = std::make_shared<QPromise<void>>();
    link->start();
    m_tail = link->future();
    const Settle settle{link};
    // The chain's links never fail: waiting on one only waits.
    co_await std::move(previous);
    QCoro::Task<T> running = job();
    if constexpr (std::is_void_v<T>) {
        co_await std::move(running);
    } else {
        co_return co_await std::move(running);
    }
}
