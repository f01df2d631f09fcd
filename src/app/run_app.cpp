#include "app/run_app.h"

#include <memory>

#include "data/iran_locations.h"
#include "data/sql/sqlite_database_factory.h"
#include "net/windows_tls.h"

void runApp(const QStringList& arguments, NativeChannel& channel, QWidget* window) {
    Q_UNUSED(arguments);
    Q_UNUSED(channel);
    Q_UNUSED(window);
    configureWindowsTls();
    registerIranLocationAttribution();
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>());
}
