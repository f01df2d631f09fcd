#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QFuture>
#include <QObject>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "core/let_go.h"
#include "core/request_stop.h"

// Awaits future and moves its value out (an empty one when it was cancelled before it had one), so
// that the future, whose last copy the awaiting leaves to be freed later on this thread, does not
// hold a large answer to the last. Its error passes to the caller.
template <class T>
QCoro::Task<T> takeResult(QFuture<T> future) {
    QFuture<void> finished(future);
    co_await std::move(finished);
    co_return future.resultCount() > 0 ? future.takeResult() : T();
}

// The value of a piece of work: of a QFuture<T> or a QCoro::Task<T>, T.
template <class Work>
struct WorkValue;
template <class T>
struct WorkValue<QFuture<T>> {
    using Type = T;
};
template <class T>
struct WorkValue<QCoro::Task<T>> {
    using Type = T;
};

// Where several loads of one screen can race (searches, chips, drop-downs), only the answer of the
// latest request is used, and the requests it made stale cost nothing more: their store work that has
// not begun never begins, and a read of theirs under way stops (a write never does). Make it a child
// of the screen: once the screen is gone, or a newer request has started, load() answers nothing (and
// swallows the stale request's error).
class LatestRequest : public QObject {
    Q_OBJECT
public:
    explicit LatestRequest(QObject* parent) : QObject(parent) {}
    // The screen goes: its request under way stops.
    ~LatestRequest() override { m_stop.request_stop(); }

    // Starts a request whose work make() makes (a QFuture<T> or a QCoro::Task<T>); every request
    // before it is stale from now on. The store work that make starts (AppDatabase::run, a task's
    // before its first co_await) belongs to the request. Awaits the work: its value, or nothing when
    // it is stale. An error of the latest request passes to the caller.
    template <class Make, class T = typename WorkValue<std::invoke_result_t<Make&>>::Type>
    QCoro::Task<std::optional<T>> load(Make make) {
        stopRequest();
        const std::stop_token request = m_stop.get_token();
        std::invoke_result_t<Make&> work = [&] {
            const RequestStop::Scope scope(request);
            return make();
        }();
        return awaitLatest(request, std::move(work));
    }

    // As load(), with an empty value in place of an error of the latest request.
    template <class Make, class T = typename WorkValue<std::invoke_result_t<Make&>>::Type>
    QCoro::Task<std::optional<T>> loadOrEmpty(Make make) {
        return emptyOnError(load(std::move(make)));
    }

    // Makes every request under way stale.
    void invalidate() { stopRequest(); }

private:
    // Stops the request under way, which makes it stale; the next one has a source of its own.
    void stopRequest() {
        m_stop.request_stop();
        m_stop = std::stop_source();
    }

    // request is stopped once the request is stale: a newer one started, invalidate(), or the
    // LatestRequest (its screen) went.
    template <class T, template <class> class Work>
    static QCoro::Task<std::optional<T>> awaitLatest(std::stop_token request, Work<T> work) {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_same_v<Work<T>, QFuture<T>>) {
                QCoro::Task<T> taking = takeResult(std::move(work));
                value.emplace(co_await std::move(taking));
            } else {
                value.emplace(co_await std::move(work));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Used on a turn of its own: an answer that comes while the window's thread is busy (putting
        // its screen up) would otherwise be shown in that same stretch, before the window paints.
        QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turn);
        if (request.stop_requested()) {
            // A stale answer may hold many thousands of rows: freed off this thread.
            if (value) {
                letGoElsewhere(std::move(value));
            }
            co_return std::nullopt;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return value;
    }

    template <class T>
    static QCoro::Task<std::optional<T>> emptyOnError(QCoro::Task<std::optional<T>> loading) {
        std::optional<T> value;
        bool failed = false;
        try {
            value = co_await std::move(loading);
        } catch (...) {
            failed = true;
        }
        if (failed) {
            value.emplace();
        }
        co_return value;
    }

    std::stop_source m_stop;  // the latest request's
};
