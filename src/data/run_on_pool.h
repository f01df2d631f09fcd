#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <type_traits>
#include <utility>

// Runs work() on pool; its result or exception arrives in the future. The promise form keeps the
// work's own exception (an AppError) instead of QUnhandledException.
template <class Work>
auto runOnPool(QThreadPool& pool, Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    return QtConcurrent::run(&pool, [work = std::move(work)](QPromise<Result>& promise) mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise.addResult(work());
            }
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}
