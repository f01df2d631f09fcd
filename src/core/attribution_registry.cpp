/*
 * Keeps a mutex-guarded list of producers and runs them when the notices are asked for.
 */
#include "core/attribution_registry.h"

#include <mutex>

namespace {
// As function-local statics, the mutex and the list are created on first use, so registering works
// even during static initialization.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}
QList<AttributionRegistry::Producer>& producers() {
    static QList<AttributionRegistry::Producer> list;
    return list;
}
}  // namespace

void AttributionRegistry::add(Producer producer) {
    std::lock_guard lock(registryMutex());
    producers().append(std::move(producer));
}

QList<AttributionNotice> AttributionRegistry::notices() {
    QList<Producer> current;
    {
        // Only the copy is made under the lock. A producer may then call add() without
        // deadlocking; its new entry appears in the next collection.
        std::lock_guard lock(registryMutex());
        current = producers();
    }
    QList<AttributionNotice> result;
    result.reserve(current.size());
    for (const Producer& produce : current) {
        result.append(produce());
    }
    return result;
}
