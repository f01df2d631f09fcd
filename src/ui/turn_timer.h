#pragma once

#include <QObject>
#include <QTimer>
#include <utility>

// A timer that, once started, runs step on a turn of the event loop of its own (start it again for
// another). A timer rather than a posted call: a step posted while the layout and painting of what the
// last step made are posted too runs in the same stretch as them, and holds the window as long as all.
template <class Step>
QTimer* turnTimer(QObject* owner, Step step) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(step));
    return timer;
}
