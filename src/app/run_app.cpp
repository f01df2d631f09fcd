#include "app/run_app.h"

#include <qcoro/qcorofuture.h>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/vyr_mode_launcher.h"
#include "core/app_error.h"
#include "data/app_database.h"
#include "data/iran_locations.h"
#include "data/sql/sqlite_database_factory.h"
#include "net/windows_tls.h"
#include "platform/native_channel.h"
#include "services/appointment_notification_service.h"
#include "services/mode_context.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

namespace {

void showInWindow(QWidget* window, QWidget* content) {
    QLayout* layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(content);
    content->show();
}

// Opens the local database (creating or upgrading it), then asks for the mode. A database that
// cannot be opened does not end the program: the launcher shows why, and shared mode still works.
QCoro::Task<> openDatabaseAndLaunch(QPointer<QWidget> window) {
    QString failure;
    try {
        co_await AppDatabase::instance().run([](AppDatabase& db) { db.database(); });
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!window) {
        co_return;
    }
    auto* launcher = new VyrModeLauncher(window);
    launcher->setErrorText(failure);
    showInWindow(window, launcher);
}

}  // namespace

void runApp(const QStringList& arguments, NativeChannel& channel, QWidget* window) {
    Q_UNUSED(arguments);  // the application takes no arguments
    NativeChannel::setRunning(&channel);
    // The reminders reach the desktop through the runner's notify.

    // The toolkit: bundled fonts, right to left, the launcher's theme.
    AppTheme::light(AppMode::Local).apply();
    // Off the start path: the first window shows while the roots load; requests wait for them.
    configureWindowsTlsInBackground();
    registerIranLocationAttribution();
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>());
    // Local mode runs until the user chooses: its file opens before the choice.
    ModeContext::run(AppMode::Local);
    startTask(window, openDatabaseAndLaunch(window));
}
