// Renders every built screen into PNG files against the demo database, offscreen:
//   vyr_screenshots <output folder>
#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/vyr_mode_launcher.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/sql/sqlite_database_factory.h"
#include "platform/fake_native_channel.h"
#include "screens/catalogue/services_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/free_times_dialog.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/front_desk/start_time_box.h"
#include "screens/customers/crm_screen.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/finance/receive_payment_screen.h"
#include "screens/staff/staff_screen.h"
#include "services/mode_context.h"
#include "support/demo_database.h"
#include "support/screen_driver.h"
#include "ui/dialogs.h"
#include "ui/jalali_date_picker.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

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

// The window with an open popup menu drawn over it where it shows.
void saveWithPopup(QWidget* window, QWidget* popup, const QString& name) {
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    painter.end();
    const QString path = g_output.filePath(name + QStringLiteral(".png"));
    if (!shot.save(path)) {
        ++g_failures;
        return;
    }
    QTextStream(stdout) << path << '\n';
}

template <class T>
T* find(QWidget* root, const char* name = nullptr) {
    return name ? root->findChild<T*>(QString::fromLatin1(name)) : root->findChild<T*>();
}

void shootDialog(QDialog* dialog, const QString& name) {
    dialog->open();
    settle([dialog] { return dialog->isVisible(); });
    save(dialog, name);
    dialog->reject();
    dialog->deleteLater();
}

// Opens the dialog that clicking button starts, saves it (after prepare, if given) and closes it.
void shootOpenedDialog(QWidget* screen, QAbstractButton* button, const QString& name,
                       const std::function<void(FormDialog*)>& prepare = {}) {
    button->click();
    FormDialog* dialog = nullptr;
    settle([&] { return (dialog = screen->findChild<FormDialog*>()) && dialog->isVisible(); });
    if (!dialog) {
        QTextStream(stderr) << "no dialog for " << name << '\n';
        ++g_failures;
        return;
    }
    if (prepare) {
        prepare(dialog);
        settle([] { return true; });
    }
    save(dialog, name);
    dialog->reject();
    settle([&] { return screen->findChild<FormDialog*>() == nullptr; });
}

// The shell's destination index at a narrow and a wide window, as name_700 and name_1180.
template <class Screen>
Screen* shootDestination(QWidget* window, DesktopShell* shell, int index, const QString& name,
                         const std::function<bool(Screen*)>& loaded) {
    shell->findChildren<ShellNavEntry*>().at(index)->click();
    Screen* screen = nullptr;
    for (const int width : {700, 1180}) {
        window->resize(width, 700);
        settle([&] {
            screen = qobject_cast<Screen*>(shell->navigator()->currentPage());
            return shell->width() == width && screen && loaded(screen);
        });
        save(window, QStringLiteral("%1_%2").arg(name).arg(width));
    }
    return screen;
}

// A page pushed on the shell's navigator at a narrow and a wide window, as name_700 and name_1180.
QCoro::Task<QVariant> shootPushed(QWidget* window, DesktopShell* shell, QWidget* page, const QString& name,
                                  const std::function<bool()>& loaded) {
    QCoro::Task<QVariant> closed = shell->navigator()->push(page);
    for (const int width : {700, 1180}) {
        window->resize(width, 700);
        settle([&] { return shell->width() == width && loaded(); });
        save(window, QStringLiteral("%1_%2").arg(name).arg(width));
    }
    return closed;
}

// The dialog that clicking widget opens, with prepare run on it before it is saved; left open.
FormDialog* openedDialog(QWidget* screen, const std::function<void()>& click,
                         const std::function<void(FormDialog*)>& prepare = {}) {
    click();
    FormDialog* dialog = nullptr;
    settle([&] { return (dialog = screen->findChild<FormDialog*>()) && dialog->isVisible(); });
    if (dialog && prepare) {
        prepare(dialog);
        settle([] { return true; });
    }
    return dialog;
}

void closeDialog(QWidget* screen, FormDialog* dialog) {
    dialog->reject();
    settle([&] { return screen->findChild<FormDialog*>() == nullptr; });
}

bool hasTiles(QWidget* screen) {
    return !tileTitles(screen).isEmpty();
}

// Opens the menu of a tile list's row and saves the window with it.
void shootRowMenu(QWidget* window, QWidget* screen, int row, const QString& name) {
    auto* view = screen->findChild<TileListView*>();
    view->openMenu(row);
    settle([&] { return view->rowMenu()->isVisible(); });
    saveWithPopup(window, view->rowMenu(), name);
    view->rowMenu()->close();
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

    // Mid-morning, so the booking grid shows passed and free starts side by side.
    Clock::setFixed(QDateTime(QDate::currentDate(), QTime(10, 5)));
    QTemporaryDir folder;
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder.path()));
    const std::unique_ptr<ModeContext> demo = makeDemoDatabase(folder.path());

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
    shootDialog(new JalaliDatePickerDialog(QDateTime(QDate(2025, 3, 21), QTime(10, 30)), shell),
                QStringLiteral("date_picker"));
    auto* form = new FormDialog(QStringLiteral("ویرایش مشتری"), shell);
    form->addField(QStringLiteral("نام"), new QLineEdit(QStringLiteral("مریم احمدی"), form));
    form->addField(QStringLiteral("شماره تماس"), new QLineEdit(QStringLiteral("09121234567"), form));
    form->setError(QStringLiteral("نام مشتری را وارد کنید."));
    form->setButtons(QStringLiteral("ذخیره"), QStringLiteral("بستن"));
    shootDialog(form, QStringLiteral("form_dialog"));

    for (QWidget* snackBar : shell->findChildren<QWidget*>(QStringLiteral("snackBar"))) {
        delete snackBar;
    }

    // The customers list (a list when narrow, a table when wide), its search and its dialog.
    auto* customers = shootDestination<CustomersScreen>(
        &window, shell, 2, QStringLiteral("customers"), [](CustomersScreen* screen) {
            return screen->findChild<QAbstractItemView*>(QStringLiteral("customerTable"))
                       ->model()
                       ->rowCount() > 0;
        });
    auto* search = find<QLineEdit>(customers, "customerSearch");
    search->setText(QStringLiteral("0912"));
    settle([&] {
        return customers->findChild<QAbstractItemView*>(QStringLiteral("customerTable"))
                   ->model()
                   ->rowCount() == 3;
    });
    save(&window, QStringLiteral("customers_search"));
    search->setText(QStringLiteral("<b>nobody</b>"));
    settle([] { return false; });
    save(&window, QStringLiteral("customers_search_empty"));
    search->clear();
    shootOpenedDialog(customers, find<QAbstractButton>(customers, "newCustomerButton"),
                      QStringLiteral("customers_new_dialog"));

    // The services: cards, the new-service dialog and an edit refused for its price.
    auto* services =
        shootDestination<ServicesScreen>(&window, shell, 5, QStringLiteral("services"), hasTiles);
    shootOpenedDialog(services, find<QAbstractButton>(services, "newServiceButton"),
                      QStringLiteral("services_new_dialog"));
    {
        clickTile(services, tileTitles(services).constFirst());
        FormDialog* dialog = nullptr;
        settle([&] { return (dialog = services->findChild<FormDialog*>()) && dialog->isVisible(); });
        find<QLineEdit>(dialog, "servicePrice")->setText(QStringLiteral("صد هزار"));
        dialog->acceptButton()->click();
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("services_edit_refused"));
        dialog->reject();
        settle([&] { return services->findChild<FormDialog*>() == nullptr; });
    }
    shootRowMenu(&window, services, int(tileTitles(services).size()) - 1, QStringLiteral("services_menu"));

    // The staff: cards of each pay model, the new-staff dialog for a fixed salary, a row menu.
    auto* staff = shootDestination<StaffScreen>(&window, shell, 6, QStringLiteral("staff"), hasTiles);
    shootOpenedDialog(
        staff, find<QAbstractButton>(staff, "newStaffButton"), QStringLiteral("staff_new_dialog"),
        [](FormDialog* dialog) { find<QComboBox>(dialog, "staffWorkType")->setCurrentIndex(1); });
    shootRowMenu(&window, staff, 0, QStringLiteral("staff_menu"));

    // The appointments of the day as a timeline and as a list, the free times, the booking form
    // with its grid, and a past day's history.
    auto* appointments =
        shootDestination<AppointmentsScreen>(&window, shell, 1, QStringLiteral("appointments"), hasTiles);
    find<QAbstractButton>(appointments, "listButton")->click();
    settle([] { return true; });
    save(&window, QStringLiteral("appointments_list_1180"));
    find<QAbstractButton>(appointments, "timelineButton")->click();
    shootOpenedDialog(appointments, find<QAbstractButton>(appointments, "freeTimesButton"),
                      QStringLiteral("appointments_free_times"), [](FormDialog* dialog) {
                          auto* freeTimes = static_cast<FreeTimesDialog*>(dialog);
                          settle([freeTimes] { return !freeTimes->isLoading(); });
                      });
    {
        find<QAbstractButton>(appointments, "newAppointmentButton")->click();
        NewAppointmentScreen* booking = nullptr;
        settle([&] {
            booking = qobject_cast<NewAppointmentScreen*>(shell->navigator()->currentPage());
            return booking && !booking->isLoading();
        });
        booking->customerTile()->clicked();
        CustomerSearchPage* customerSearch = nullptr;
        settle([&] {
            return (customerSearch = qobject_cast<CustomerSearchPage*>(shell->navigator()->currentPage()));
        });
        customerSearch->queryField()->setText(QStringLiteral("مریم"));
        settle([&] { return !customerSearch->isSearching(); });
        save(&window, QStringLiteral("appointment_customer_search"));
        emit customerSearch->list()->clicked(customerSearch->list()->model()->index(0, 0));
        settle([&] { return shell->navigator()->currentPage() == booking; });
        booking->serviceBox()->setCurrentIndex(0);
        booking->staffBox()->setCurrentIndex(0);
        settle([&] { return !booking->isSlotsLoading() && !booking->startBoxes().isEmpty(); });
        for (StartTimeBox* box : booking->startBoxes()) {
            if (!box->isBlocked()) {
                box->click();
                break;
            }
        }
        booking->noteField()->setPlainText(QStringLiteral("Keratin treatment، ۲ رنگ"));
        for (const int width : {1180, 700}) {
            window.resize(width, 700);
            settle([&] { return shell->width() == width; });
            save(&window, QStringLiteral("appointment_form_%1").arg(width));
        }
        window.resize(1180, 700);
        shell->navigator()->pop();
        settle([&] { return shell->navigator()->currentPage() == appointments; });
    }
    {
        auto* history = new NewAppointmentScreen(Clock::now().date().addDays(-1));
        QCoro::Task<QVariant> pushed = shell->navigator()->push(history);
        settle([&] { return history->findChild<ListTile*>(QStringLiteral("historyTile")) != nullptr; });
        save(&window, QStringLiteral("appointment_history"));
        shell->navigator()->pop();
        settle([&] { return shell->navigator()->currentPage() == appointments; });
    }

    // Receive payment: the open debts and the dialog refusing an amount above the remaining one.
    auto* receive = shootDestination<ReceivePaymentScreen>(&window, shell, 3,
                                                           QStringLiteral("receive_payment"), hasTiles);
    if (FormDialog* dialog = openedDialog(
            receive, [&] { emit receive->findChild<TileListView*>()->rowClicked(0); },
            [](FormDialog* opened) {
                find<QLineEdit>(opened, "paymentAmount")->setText(QStringLiteral("۹۰۰٬۰۰۰"));
                opened->acceptButton()->click();
            })) {
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("receive_payment_dialog"));
        closeDialog(receive, dialog);
    }

    // The customer profile with every section, then each of its dialogs.
    const auto customerNumbered = [](qint64 id) {
        return *CustomerStore(AppDatabase::instance()).customerById(id);
    };
    // The pushed pages' tasks, kept until the end.
    std::vector<QCoro::Task<QVariant>> pushed;
    auto* profile = new CustomerProfileScreen(customerNumbered(1));
    pushed.push_back(shootPushed(&window, shell, profile, QStringLiteral("customer_profile"), [&] {
        return !profile->findChildren<ListTile*>(QStringLiteral("paymentTile")).isEmpty() &&
               profile->findChild<QWidget*>(QStringLiteral("crmCard"))->isVisible();
    }));
    // Its lower half: the buttons, points, the packages card opened, visits and payments.
    profile->findChild<QAbstractButton*>(QStringLiteral("packagesToggle"))->click();
    profile->findChild<QScrollArea*>()->verticalScrollBar()->setValue(
        profile->findChild<QScrollArea*>()->verticalScrollBar()->maximum());
    settle([] { return true; });
    save(&window, QStringLiteral("customer_profile_lower_1180"));
    const auto press = [&](const char* button) {
        return [profile, button] { find<QAbstractButton>(profile, button)->click(); };
    };
    if (FormDialog* dialog = openedDialog(profile, press("sellPackageButton"), [](FormDialog* opened) {
            find<QLineEdit>(opened, "paymentAmount")->setText(QStringLiteral("۵۰۰٬۰۰۰"));
        })) {
        save(dialog, QStringLiteral("customer_profile_sell_package"));
        closeDialog(profile, dialog);
    }
    if (FormDialog* chooser = openedDialog(profile, press("settleDebtButton"))) {
        save(chooser, QStringLiteral("customer_profile_debt_chooser"));
        chooser->acceptButton()->click();
        FormDialog* dialog = nullptr;
        settle([&] {
            return (dialog = profile->findChild<FormDialog*>()) && dialog != chooser && dialog->isVisible();
        });
        find<QLineEdit>(dialog, "paymentAmount")->setText(QStringLiteral("abc"));
        dialog->acceptButton()->click();
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("customer_profile_settle_debt"));
        closeDialog(profile, dialog);
    }
    if (FormDialog* dialog = openedDialog(profile, press("editCrmButton"))) {
        save(dialog, QStringLiteral("customer_profile_crm_notes"));
        closeDialog(profile, dialog);
    }
    if (FormDialog* dialog = openedDialog(profile, press("loyaltyButton"))) {
        save(dialog, QStringLiteral("customer_profile_club"));
        closeDialog(profile, dialog);
    }
    if (FormDialog* dialog = openedDialog(profile, press("editCustomerButton"), [](FormDialog* opened) {
            find<QLineEdit>(opened, "customerName")->setText(QStringLiteral("  "));
            opened->acceptButton()->click();
        })) {
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("customer_profile_edit"));
        closeDialog(profile, dialog);
    }
    shell->navigator()->popToFirst();
    // A Latin-led name.
    auto* zoya = new CustomerProfileScreen(customerNumbered(9));
    pushed.push_back(shootPushed(&window, shell, zoya, QStringLiteral("customer_profile_latin"), [&] {
        return !zoya->findChildren<ListTile*>(QStringLiteral("visitTile")).isEmpty();
    }));
    shell->navigator()->popToFirst();

    // The CRM lists.
    auto* crm = new CrmScreen;
    pushed.push_back(shootPushed(&window, shell, crm, QStringLiteral("crm"), [&] { return hasTiles(crm); }));
    find<QAbstractButton>(crm, "segment_inactive")->click();
    settle([&] { return hasTiles(crm); });
    save(&window, QStringLiteral("crm_inactive_1180"));
    shell->navigator()->popToFirst();

    // Shared mode (its own theme): the place of the sign-in gate.
    auto* shared = new BeautySalonApp(AppMode::SharedAccount);
    shared->resize(1180, 700);
    shared->show();
    settle([] { return true; });
    save(shared, QStringLiteral("shared_mode"));
    delete shared;

    return g_failures == 0 ? 0 : 1;
}
