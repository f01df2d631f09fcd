#pragma once

#include <memory>

#include "core/app_mode.h"

class AppDatabase;
class SqlDatabase;

// The shape of every part of the store: a small object made over the root for one call or a few,
// e.g. CustomerStore(db).customers(query). Behaviour that differs between the modes branches on
// mode() inside the part that holds it.
class StorePart {
public:
    explicit StorePart(AppDatabase& store) : m_store(store) {}

protected:
    AppDatabase& store() const { return m_store; }
    // The root's open database (opened on first use).
    std::shared_ptr<SqlDatabase> database() const;
    AppMode mode() const;

private:
    AppDatabase& m_store;
};
