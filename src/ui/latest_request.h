#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <exception>
#include <optional>
#include <type_traits>

#include "core/let_go.h"

// Awaits future and moves its value out (an empty one when it was cancelled before it had one), so
// that the future, whose last copy the awaiting leaves to be freed later on this thread, does not
// hold a large answer to the last. Its error passes to the caller.
template <class T>
QCoro::Task<T> takeResult(QFuture<T> future) {
    QFuture<void> finished(future);
    co_await std::move(finished);
    co_return future.resultCount() > 0 ? future.takeResult() : T();
}

// Where several loads of one screen can race (searches, chips, drop-downs), only the answer of the
// latest request is used. Make it a child of the screen: once the screen is gone, or a newer
// request has started, load() answers nothing (and swallows the stale request's error).
class LatestRequest : public QObject {
    Q_OBJECT
public:
    explicit LatestRequest(QObject* parent) : QObject(parent) {}

    // Awaits work (a QFuture<T> or a QCoro::Task<T>); the value, or nothing when it is stale.
    // An error of the latest request passes to the caller.
    template <class T, template <class> class Work>
    QCoro::Task<std::optional<T>> load(Work<T> work) {
        const quint64 ticket = ++m_latest;
        QPointer<LatestRequest> self(this);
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
        if (!self || self->m_latest != ticket) {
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

    // As load(), with an empty value in place of an error of the latest request.
    template <class T, template <class> class Work>
    QCoro::Task<std::optional<T>> loadOrEmpty(Work<T> work) {
        std::optional<T> value;
        bool failed = false;
        try {
            value = co_await load(std::move(work));
        } catch (...) {
            failed = true;
        }
        if (failed) {
            value.emplace();
        }
        co_return value;
    }

    // Makes every request under way stale.
    void invalidate() { ++m_latest; }

private:
    quint64 m_latest = 0;
};
