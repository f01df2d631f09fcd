#pragma once

#include <QHash>
#include <memory>
#include <mutex>

#include "core/app_error.h"
#include "data/sql/database_factory.h"

// Passes method calls on to another factory, except the methods told to fail: those raise a
// database error with the given message (a query read as rows counts as "query").
class FailingDatabaseFactory : public DatabaseFactory {
public:
    explicit FailingDatabaseFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}

    void failMethod(const QString& method, const QString& message) {
        std::lock_guard lock(m_mutex);
        m_failing.insert(method, message);
    }

    // Lets the method through again.
    void passMethod(const QString& method) {
        std::lock_guard lock(m_mutex);
        m_failing.remove(method);
    }

    Json invokeMethod(const QString& method, const Json& arguments) override {
        failIfTold(method);
        return m_inner->invokeMethod(method, arguments);
    }

    void queryEach(const Json& arguments, const RowSink& onRow) override {
        failIfTold(QStringLiteral("query"));
        m_inner->queryEach(arguments, onRow);
    }

private:
    void failIfTold(const QString& method) {
        std::lock_guard lock(m_mutex);
        if (m_failing.contains(method)) {
            throw AppError::database(m_failing.value(method));
        }
    }

    std::shared_ptr<DatabaseFactory> m_inner;
    std::mutex m_mutex;
    QHash<QString, QString> m_failing;
};
