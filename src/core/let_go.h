#pragma once

#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

// Frees value on the thread pool. Freeing many thousands of rows or cards takes milliseconds, which
// on the window's thread hold the window up. Its parts must be safe to free on another thread (Qt's
// implicitly shared data is).
template <class T>
void letGoElsewhere(T&& value) {
    static_assert(!std::is_lvalue_reference_v<T>, "moved in, so that this thread keeps no part of it");
    QThreadPool::globalInstance()->start([going = std::make_shared<T>(std::move(value))] {});
}
