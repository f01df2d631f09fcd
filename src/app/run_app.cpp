#include "app/run_app.h"

#include <memory>

#include "data/sql/sqlite_database_factory.h"

void runApp(const QStringList& arguments, NativeChannel& channel, QWidget* window) {
    Q_UNUSED(arguments);
    Q_UNUSED(channel);
    Q_UNUSED(window);
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>());
}
