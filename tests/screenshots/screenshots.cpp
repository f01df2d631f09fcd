// Renders every built screen into PNG files against the demo database, offscreen:
//   vyr_screenshots <output folder>
#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <functional>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/vyr_mode_launcher.h"
#include "data/app_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "platform/fake_native_channel.h"
#include "support/demo_database.h"
#include "ui/dialogs.h"
#include "ui/jalali_date_picker.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

namespace {

QDir g_output;
int g_failures = 0;

bool settle(const std::function<bool()>& ready) {
    for (int i = 0; i < 200 && !ready(); ++i) {
        QTest::qWait(10);
    }
    QTest::qWait(30);
    return ready();
}

void save(QWidget* widget, const QString& name) {
    const QString path = g_output.filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        QTextStream(stderr) << "could not write " << path << '\n';
        ++g_failures;
        return;
    }
    QTextStream(stdout) << path << '\n';
}

template <class T>
T* find(QWidget* root, const char* name = nullptr) {
    return name ? root->findChild<T*>(QString::fromLatin1(name)) : root->findChild<T*>();
}

void shootDialog(QWidget* parent, QDialog* dialog, const QString& name) {
    dialog->open();
    settle([dialog] { return dialog->isVisible(); });
    save(dialog, name);
    dialog->reject();
    dialog->deleteLater();
    Q_UNUSED(parent);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    g_output = QDir(arguments.value(1, QStringLiteral("screenshots")));
    g_output.mkpath(QStringLiteral("."));

    QTemporaryDir folder;
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder.path()));
    const std::unique_ptr<AppDatabase> demo = makeDemoDatabase(folder.path());
    AppDatabase::setInstance(demo.get());

    FakeNativeChannel channel;
    QWidget window;
    window.resize(1180, 700);
    window.show();
    runApp({}, channel, &window);

    // The launcher, then the same with an error line.
    VyrModeLauncher* launcher = nullptr;
    settle([&] { return (launcher = find<VyrModeLauncher>(&window)) != nullptr; });
    save(&window, QStringLiteral("launcher"));
    launcher->setErrorText(QStringLiteral("DatabaseException(no such table: app_settings)"));
    settle([] { return true; });
    save(&window, QStringLiteral("launcher_error"));
    launcher->setErrorText({});

    // Local mode: the shell with the review banner, at 1180, 1000 and 999 pixels.
    find<QAbstractButton>(&window, "localModeButton")->click();
    DesktopShell* shell = nullptr;
    settle([&] { return (shell = find<DesktopShell>(&window)) && shell->inboxCount() == 2; });
    save(&window, QStringLiteral("shell_1180"));
    for (const int width : {1000, 999}) {
        window.resize(width, 700);
        settle([&] { return shell->width() == width; });
        save(&window, QStringLiteral("shell_%1").arg(width));
    }
    window.resize(1180, 700);
    settle([&] { return shell->width() == 1180; });

    // A section picked from the panel, with a snack bar over the content.
    find<QAbstractButton>(&window, "reviewBannerButton")->click();
    showSnackBar(shell->navigator()->currentPage(),
                 QStringLiteral("ساعات کاری ذخیره و با رزرو آنلاین همگام شد."));
    settle([] { return true; });
    save(&window, QStringLiteral("shell_section_snack_bar"));

    // The dialogs of the kit.
    shootDialog(shell, new JalaliDatePickerDialog(QDateTime(QDate(2025, 3, 21), QTime(10, 30)), shell),
                QStringLiteral("date_picker"));
    auto* form = new FormDialog(QStringLiteral("ویرایش مشتری"), shell);
    form->addField(QStringLiteral("نام"), new QLineEdit(QStringLiteral("مریم احمدی"), form));
    form->addField(QStringLiteral("شماره تماس"), new QLineEdit(QStringLiteral("09121234567"), form));
    form->setError(QStringLiteral("نام مشتری را وارد کنید."));
    form->setButtons(QStringLiteral("ذخیره"), QStringLiteral("بستن"));
    shootDialog(shell, form, QStringLiteral("form_dialog"));

    // Shared mode (its own theme): the place of the sign-in gate.
    auto* shared = new BeautySalonApp(AppDatabase::Mode::SharedAccount);
    shared->resize(1180, 700);
    shared->show();
    settle([] { return true; });
    save(shared, QStringLiteral("shared_mode"));
    delete shared;

    AppDatabase::setInstance(nullptr);
    return g_failures == 0 ? 0 : 1;
}
