#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"

// For GUI tests: AppDatabase::instance() answers a fresh store on a file in a temporary folder,
// opened through factory (SQLite on that folder unless given); everything is put back at the end.
class ScopedAppDatabase {
public:
    explicit ScopedAppDatabase(std::shared_ptr<DatabaseFactory> factory = {}) {
        if (!factory) {
            factory = std::make_shared<SqliteDatabaseFactory>(m_folder.path());
        }
        DatabaseFactory::setDefaultFactory(std::move(factory));
        m_store =
            std::make_unique<AppDatabase>(QDir(m_folder.path()).filePath(QStringLiteral("beauty_salon.db")));
        AppDatabase::setInstance(m_store.get());
    }
    ~ScopedAppDatabase() {
        AppDatabase::setInstance(nullptr);
        m_store.reset();
        DatabaseFactory::setDefaultFactory(nullptr);
    }
    ScopedAppDatabase(const ScopedAppDatabase&) = delete;
    ScopedAppDatabase& operator=(const ScopedAppDatabase&) = delete;

    AppDatabase& store() { return *m_store; }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<AppDatabase> m_store;
};
