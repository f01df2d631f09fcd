#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "services/mode_context.h"

// For GUI tests: runs mode with a fresh context whose store lies on a file in a temporary folder,
// opened through factory (SQLite on that folder unless given); everything is put back at the end,
// local mode running again.
class ScopedAppDatabase {
public:
    explicit ScopedAppDatabase(std::shared_ptr<DatabaseFactory> factory = {}, AppMode mode = AppMode::Local) {
        if (!factory) {
            factory = std::make_shared<SqliteDatabaseFactory>(m_folder.path());
        }
        DatabaseFactory::setDefaultFactory(std::move(factory));
        m_context = std::make_unique<ModeContext>(
            mode, QDir(m_folder.path()).filePath(QStringLiteral("beauty_salon.db")));
        ModeContext::install(*m_context);
        ModeContext::run(mode);
    }
    ~ScopedAppDatabase() {
        m_context.reset();
        ModeContext::run(AppMode::Local);
        DatabaseFactory::setDefaultFactory(nullptr);
    }
    ScopedAppDatabase(const ScopedAppDatabase&) = delete;
    ScopedAppDatabase& operator=(const ScopedAppDatabase&) = delete;

    ModeContext& context() { return *m_context; }
    AppDatabase& store() { return m_context->store(); }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ModeContext> m_context;
};
