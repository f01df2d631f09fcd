#pragma once

#include <QList>
#include <mutex>

#include "data/sql/database_factory.h"

// Passes every method call on to another factory and keeps a copy of it, for tests that check
// exactly what the layer sends. A query read as rows is kept as the "query" call it stands for.
class RecordingDatabaseFactory : public DatabaseFactory {
public:
    struct Call {
        QString method;
        Json arguments;
        QString text() const { return method + QLatin1Char(' ') + QString::fromStdString(arguments.dump()); }
    };

    explicit RecordingDatabaseFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {}

    Json invokeMethod(const QString& method, const Json& arguments) override {
        record(method, arguments);
        return m_inner->invokeMethod(method, arguments);
    }

    void queryEach(const Json& arguments, const RowSink& onRow) override {
        record(QStringLiteral("query"), arguments);
        m_inner->queryEach(arguments, onRow);
    }

    QList<Call> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList callTexts() const {
        QStringList texts;
        for (const Call& call : calls()) {
            texts << call.text();
        }
        return texts;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    void record(const QString& method, const Json& arguments) {
        std::lock_guard lock(m_mutex);
        m_calls.append({method, arguments});
    }

    std::shared_ptr<DatabaseFactory> m_inner;
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
};
