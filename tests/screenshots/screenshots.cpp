// Renders every built screen into PNG files against the demo database, offscreen:
//   vyr_screenshots <output folder>
#include <qcoro/qcorotask.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/beauty_salon_app.h"
#include "app/desktop_shell.h"
#include "app/run_app.h"
#include "app/shell_destinations.h"
#include "app/sign_in_page.h"
#include "app/vyr_mode_launcher.h"
#include "app/web_account_gate.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/staff_contract.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "platform/fake_native_channel.h"
#include "screens/analytics/advanced_dashboard_screen.h"
#include "screens/backup/backup_account_dialog.h"
#include "screens/backup/backup_name_dialog.h"
#include "screens/backup/backup_screen.h"
#include "screens/backup/shared_backup_screen.h"
#include "screens/booking/online_booking_screen.h"
#include "screens/campaign/return_campaign_screen.h"
#include "screens/catalogue/service_materials_screen.h"
#include "screens/catalogue/services_screen.h"
#include "screens/commerce/commercial_management_screen.h"
#include "screens/commercial/reminders_screen.h"
#include "screens/customers/crm_screen.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/money_cards.h"
#include "screens/finance/real_profit_screen.h"
#include "screens/finance/receive_payment_screen.h"
#include "screens/finance/service_profitability_screen.h"
#include "screens/front_desk/appointment_payment.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/free_times_dialog.h"
#include "screens/front_desk/invoice_screen.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/front_desk/operations_settings_screen.h"
#include "screens/front_desk/staff_time_off_screen.h"
#include "screens/front_desk/start_time_box.h"
#include "screens/home/home_screen.h"
#include "screens/home/module_grid.h"
#include "screens/insight/advisor_screen.h"
#include "screens/insight/analysis_screen.h"
#include "screens/messaging/salon_sms_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/reports/trend_chart.h"
#include "screens/staff/staff_account_screen.h"
#include "screens/staff/staff_commission_screen.h"
#include "screens/staff/staff_performance_screen.h"
#include "screens/staff/staff_profitability_screen.h"
#include "screens/staff/staff_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "screens/stock/inventory_screen.h"
#include "services/booking_notice.h"
#include "services/mode_context.h"
#include "services/salon_sms.h"
#include "services/shared/web_session.h"
#include "support/demo_database.h"
#include "support/salon_fixture.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/figure_cards.h"
#include "ui/file_chooser.h"
#include "ui/focus_keeper.h"
#include "ui/jalali_date_picker.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"
#include "ui/time_picker.h"
// settings and the release check
#include <QStandardPaths>
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/installation_settings.h"
#include "screens/settings/settings_screen.h"
#include "services/release_check.h"
#include "support/scoped_installation_settings.h"

namespace {

// Set once at the start of main, before the first shot; the two saving helpers build their file
// paths from it.
QDir g_output;
// Counts shots that could not be written and some of the dialogs or widgets that never appeared.
// Main turns a count above zero into exit code 1. A wait that runs out does not add to it by
// itself.
int g_failures = 0;

// Runs the event loop until ready holds, for 200 rounds of 10 ms or about two seconds at most. It
// tells by its result whether the condition held at the end, but most callers go on and take the
// shot either way. The condition can be called up to 201 times, so it must bear repetition; many
// callers use it to look up and store a pointer as well.
bool settle(const std::function<bool()>& ready) {
    for (int i = 0; i < 200 && !ready(); ++i) {
        QTest::qWait(10);
    }
    // Time for the layout and painting that follow the awaited change. It passes even when the
    // condition held at once, so settle with a condition that is simply true serves as a short
    // pause of 30 ms.
    QTest::qWait(30);
    return ready();
}

// The widget is drawn straight into a picture, with its children but without other windows, so an
// open menu is missing from it; saveWithPopup is for those. A picture that cannot be written is
// counted and the run goes on.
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
    // A menu is a window of its own and is not part of this picture, so it is grabbed apart and
    // painted over it.
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    // The menu's corner goes through global coordinates into those of the window. A menu whose
    // corner is 300 right and 200 below the window's corner is drawn at (300, 200); what reaches
    // past the window's edge is cut off.
    painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    // The painter has to let go of the picture before it is read for saving.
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
    // Searches the whole tree below root and gives null when nothing fits. Without a name the
    // first child of the type is taken, so that form suits a type that occurs once, or a caller
    // that wants the first.
    return name ? root->findChild<T*>(QString::fromLatin1(name)) : root->findChild<T*>();
}

// Takes the dialog over: it must come from new and must not be used after the call, since it is
// deleted on a later turn of the event loop. It is opened with open(), which returns at once;
// exec() would block here until someone closed the dialog.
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
    // The lookup is repeated and stored on each round, because the dialog may be made some turns
    // after the click. The dialog has to be a child of the screen to be found.
    settle([&] { return (dialog = screen->findChild<FormDialog*>()) && dialog->isVisible(); });
    if (!dialog) {
        QTextStream(stderr) << "no dialog for " << name << '\n';
        ++g_failures;
        return;
    }
    if (prepare) {
        prepare(dialog);
        // Lets the changes that prepare made be laid out and painted. If prepare starts something
        // longer, it has to wait for that itself, as the callers for the free times and the
        // owner's number do.
        settle([] { return true; });
    }
    save(dialog, name);
    dialog->reject();
    // A rejected dialog can live on for some turns. Waiting until it is gone keeps the next lookup
    // of a FormDialog under this screen from finding the old one.
    settle([&] { return screen->findChild<FormDialog*>() == nullptr; });
}

// Removes the snack bars shown under root. A snack bar outlives the screen that raised it for its few
// seconds, in the app as it should; the shots follow one another faster, and each shows its own
// screen only.
void clearSnackBars(QWidget* root) {
    // The list is a copy of its own, so deleting while walking it is possible. The bars are
    // deleted at once, not by deleteLater, so that a grab right after this call no longer has
    // them.
    for (QWidget* snackBar : root->findChildren<QWidget*>(QStringLiteral("snackBar"))) {
        delete snackBar;
    }
}

// The shell's destination index at a narrow and a wide window, as name_700 and name_1180.
template <class Screen>
Screen* shootDestination(QWidget* window, DesktopShell* shell, int index, const QString& name,
                         const std::function<bool(Screen*)>& loaded) {
    clearSnackBars(window);
    // The index counts the navigation entries in the order in which findChildren gives them, so a
    // change in the order of the shell's entries moves the numbers that main passes.
    shell->findChildren<ShellNavEntry*>().at(index)->click();
    Screen* screen = nullptr;
    // The wide size comes last, so the window is 1180 wide when this returns. The shots that
    // callers take afterwards under names ending in _1180 rest on that order.
    for (const int width : {700, 1180}) {
        window->resize(width, 700);
        settle([&] {
            // Read anew on each round, since the page can change after the click. The cast gives
            // null while a page of another type is still in front, and loaded is asked only once
            // the right one is there.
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
    clearSnackBars(window);
    // Starts the push without waiting for its result, which comes when the page closes. This
    // function holds no co_await and so is a plain function that merely returns a task: the shots
    // are taken before it returns. The caller has to keep the task while the page is open.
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
    // Differs from shootOpenedDialog in what it leaves to the caller: the saving, the closing, and
    // the case that no dialog came. That case gives null and counts no failure, so the callers put
    // their steps inside an if.
    click();
    FormDialog* dialog = nullptr;
    settle([&] { return (dialog = screen->findChild<FormDialog*>()) && dialog->isVisible(); });
    // Prepare runs on a dialog that was found, so it may use it without a check for null.
    if (dialog && prepare) {
        prepare(dialog);
        settle([] { return true; });
    }
    return dialog;
}

void closeDialog(QWidget* screen, FormDialog* dialog) {
    dialog->reject();
    // Waits until no FormDialog at all is left under the screen, not just this one, because the
    // next lookup takes the first it meets.
    settle([&] { return screen->findChild<FormDialog*>() == nullptr; });
}

// Takes a plain QWidget, so it can be handed over as it stands as the loaded condition of
// shootDestination for any screen type that shows tiles.
bool hasTiles(QWidget* screen) {
    return !tileTitles(screen).isEmpty();
}

// Opens the menu of a tile list's row and saves the window with it.
void shootRowMenu(QWidget* window, QWidget* screen, int row, const QString& name) {
    // Takes the first tile list of the screen, so a screen with several lists needs another way.
    // The row has to exist in that list.
    auto* view = screen->findChild<TileListView*>();
    view->openMenu(row);
    settle([&] { return view->rowMenu()->isVisible(); });
    saveWithPopup(window, view->rowMenu(), name);
    // Left open, the menu would stay over the window while the next steps run.
    view->rowMenu()->close();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object and before the first date is read, so the local times in
    // the pictures do not depend on the zone of the machine.
    qputenv("TZ", "Asia/Tehran");
    // A platform chosen from outside is kept, so the run can also be watched on a real display.
    // The variable is read when the application object is made, so this has to stand above it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Without an argument the pictures go to a folder named screenshots below the working
    // directory.
    g_output = QDir(arguments.value(1, QStringLiteral("screenshots")));
    // The dot stands for the folder itself: it is made along with its missing parents, since
    // saving a picture does not make folders.
    g_output.mkpath(QStringLiteral("."));

    // Mid-morning, so the booking grid shows passed and free starts side by side.
    Clock::setFixed(QDateTime(QDate::currentDate(), QTime(10, 5)));
    // Declared before the demo database and the window, so it is destroyed after them and the
    // files are still there while those are being closed.
    QTemporaryDir folder;
    // The factory and the demo database get the same folder, so what the app opens later is the
    // data that the demo filled in.
    DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(folder.path()));
    const std::unique_ptr<ModeContext> demo = makeDemoDatabase(folder.path());

    // Stands before the window and so outlives it and the pages in it, which may reach the channel
    // until they are destroyed.
    FakeNativeChannel channel;
    QWidget window;
    window.resize(1180, 700);
    window.show();
    runApp({}, channel, &window);

    // The launcher, then the same with an error line.
    VyrModeLauncher* launcher = nullptr;
    // The launcher is not taken for granted right after runApp: the loop runs until it appears in
    // the window, and the pointer is kept for the steps below.
    settle([&] { return (launcher = find<VyrModeLauncher>(&window)) != nullptr; });
    save(&window, QStringLiteral("launcher"));
    // The text is put in by hand; nothing has failed here. It is a Latin message in a
    // right-to-left window, which makes the direction of the line visible.
    launcher->setErrorText(QStringLiteral("DatabaseException(no such table: app_settings)"));
    settle([] { return true; });
    save(&window, QStringLiteral("launcher_error"));
    // A shared choice without the web origin: a sentence led by its Latin kind, at both widths.
    launcher->setErrorText(
        QStringLiteral("Bad state: نشانی سرور برنامه در تنظیمات نصب برنامه تعیین نشده است."));
    // Here the narrow size comes last, unlike in the helpers, so the window has to be widened
    // again after the loop.
    for (const int width : {1180, 700}) {
        window.resize(width, 700);
        settle([&] { return launcher->width() == width; });
        save(&window, QStringLiteral("launcher_setting_missing_%1").arg(width));
    }
    window.resize(1180, 700);
    // An empty text takes the message away again before the launcher is used.
    launcher->setErrorText({});

    // Local mode: the shell with the review banner, at 1180, 1000 and 999 pixels.
    find<QAbstractButton>(&window, "localModeButton")->click();
    DesktopShell* shell = nullptr;
    // The shell appears before its inbox is counted, so both are awaited. The 2 follows from the
    // demo data: if that changes, this wait runs its two seconds and the shot is taken with
    // whatever count there is.
    settle([&] { return (shell = find<DesktopShell>(&window)) && shell->inboxCount() == 2; });
    save(&window, QStringLiteral("shell_1180"));
    for (const int width : {1000, 999}) {
        window.resize(width, 700);
        // The shell's own width is awaited, not the window's: the window has the new size at once,
        // and the shell follows through the layout.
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
    // Built from the kit's own parts without a screen behind it. The error line is set directly,
    // so no check has to fail to show it.
    auto* form = new FormDialog(QStringLiteral("ویرایش مشتری"), shell);
    form->addField(QStringLiteral("نام"), new QLineEdit(QStringLiteral("مریم احمدی"), form));
    form->addField(QStringLiteral("شماره تماس"), new QLineEdit(QStringLiteral("09121234567"), form));
    form->setError(QStringLiteral("نام مشتری را وارد کنید."));
    form->setButtons(QStringLiteral("ذخیره"), QStringLiteral("بستن"));
    shootDialog(form, QStringLiteral("form_dialog"));

    // The snack bar raised for the earlier shot may still be up and would cover part of the pages
    // that follow.
    clearSnackBars(shell);

    // The customers list (a list when narrow, a table when wide), its search and its dialog.
    auto* customers = shootDestination<CustomersScreen>(
        &window, shell, 2, QStringLiteral("customers"), [](CustomersScreen* screen) {
            return screen->findChild<QAbstractItemView*>(QStringLiteral("customerTable"))
                       ->model()
                       ->rowCount() > 0;
        });
    auto* search = find<QLineEdit>(customers, "customerSearch");
    search->setText(QStringLiteral("0912"));
    // Exactly three customers of the demo data have to match 0912. The wait is for that number and
    // not for any rows, because the unfiltered list already has rows before the search takes
    // effect.
    settle([&] {
        return customers->findChild<QAbstractItemView*>(QStringLiteral("customerTable"))
                   ->model()
                   ->rowCount() == 3;
    });
    save(&window, QStringLiteral("customers_search"));
    // A text with tags that matches nobody: the picture shows whether the page repeats it as typed
    // or takes it for markup.
    search->setText(QStringLiteral("<b>nobody</b>"));
    // A condition that never holds makes this a fixed wait of about two seconds. An empty result
    // has no row whose arrival could be awaited.
    settle([] { return false; });
    save(&window, QStringLiteral("customers_search_empty"));
    // Gives the list its rows back before the dialog is opened over it.
    search->clear();
    shootOpenedDialog(customers, find<QAbstractButton>(customers, "newCustomerButton"),
                      QStringLiteral("customers_new_dialog"));

    // The services: cards, the new-service dialog and an edit refused for its price.
    auto* services =
        shootDestination<ServicesScreen>(&window, shell, 5, QStringLiteral("services"), hasTiles);
    shootOpenedDialog(services, find<QAbstractButton>(services, "newServiceButton"),
                      QStringLiteral("services_new_dialog"));
    {
        // The first card is opened for editing and then given a price in words, which is no
        // number. The refused dialog stays open with its error, and that is what the shot waits
        // for.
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
    // The last card is at the number of titles less one: with six cards, row 5.
    shootRowMenu(&window, services, int(tileTitles(services).size()) - 1, QStringLiteral("services_menu"));

    // The staff: cards of each pay model, the new-staff dialog for a fixed salary, a row menu.
    auto* staff = shootDestination<StaffScreen>(&window, shell, 6, QStringLiteral("staff"), hasTiles);
    // The work type is picked by its position in the box, so a new order of its entries would show
    // another pay model under the same name.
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
    // A snack bar over the day: the new appointment button stands above it meanwhile.
    for (const int width : {700, 1180}) {
        window.resize(width, 700);
        // Raised anew for each width, since the first one may have run out by the time the second
        // picture is taken.
        showSnackBar(appointments, QStringLiteral("وضعیت نوبت تغییر کرد."));
        settle([&] { return shell->width() == width; });
        save(&window, QStringLiteral("appointments_snack_bar_%1").arg(width));
    }
    clearSnackBars(&window);
    // Goes back to the timeline, so the dialog and the pages that follow start from the same view
    // as the first shots of this screen.
    find<QAbstractButton>(appointments, "timelineButton")->click();
    shootOpenedDialog(appointments, find<QAbstractButton>(appointments, "freeTimesButton"),
                      QStringLiteral("appointments_free_times"), [](FormDialog* dialog) {
                          auto* freeTimes = static_cast<FreeTimesDialog*>(dialog);
                          // The dialog is visible before its times are there, so the wait for them
                          // sits in prepare, ahead of the shot. The cast holds because this button
                          // opens a FreeTimesDialog.
                          settle([freeTimes] { return !freeTimes->isLoading(); });
                      });
    {
        find<QAbstractButton>(appointments, "newAppointmentButton")->click();
        NewAppointmentScreen* booking = nullptr;
        // The form is a page and not a dialog, so it is looked for on the navigator. It counts as
        // ready once it has loaded, and not when it merely shows.
        settle([&] {
            booking = qobject_cast<NewAppointmentScreen*>(shell->navigator()->currentPage());
            return booking && !booking->isLoading();
        });
        save(&window, QStringLiteral("appointment_form_empty"));
        // A signal can be called like a function, which gives the same effect as a click on the
        // tile without aiming a mouse at it.
        booking->customerTile()->clicked();
        CustomerSearchPage* customerSearch = nullptr;
        settle([&] {
            return (customerSearch = qobject_cast<CustomerSearchPage*>(shell->navigator()->currentPage()));
        });
        customerSearch->queryField()->setText(QStringLiteral("Zoya"));
        // The first result is used right below, so the search has to be over; index(0, 0) of an
        // empty list would be no valid row.
        settle([&] { return !customerSearch->isSearching(); });
        save(&window, QStringLiteral("appointment_customer_search"));
        emit customerSearch->list()->clicked(customerSearch->list()->model()->index(0, 0));
        // Choosing a customer closes the search page. The boxes of the form are not touched before
        // the form is in front again.
        settle([&] { return shell->navigator()->currentPage() == booking; });
        booking->serviceBox()->setCurrentIndex(0);
        booking->staffBox()->setCurrentIndex(0);
        // The start times depend on the service and the member of staff chosen above. Both
        // conditions are needed: not loading may also be true before the loading starts, when
        // there are no boxes yet.
        settle([&] { return !booking->isSlotsLoading() && !booking->startBoxes().isEmpty(); });
        for (StartTimeBox* box : booking->startBoxes()) {
            // With the clock fixed at 10:05 the first boxes of the day can be in the past and
            // blocked, so the first free one is sought. If none is free, nothing is chosen and the
            // form is shown without a time.
            if (!box->isBlocked()) {
                box->click();
                break;
            }
        }
        // Latin and Persian text in one note, with a Persian digit, shows how the field orders
        // mixed directions.
        booking->noteField()->setPlainText(QStringLiteral("Keratin treatment، ۲ رنگ"));
        for (const int width : {1180, 700}) {
            window.resize(width, 700);
            settle([&] { return shell->width() == width; });
            save(&window, QStringLiteral("appointment_form_%1").arg(width));
        }
        window.resize(1180, 700);
        // The form is left without saving, so the demo data gains no appointment from it.
        shell->navigator()->pop();
        settle([&] { return shell->navigator()->currentPage() == appointments; });
    }
    {
        // Counted from the fixed clock, not from the machine's, so yesterday is the same day that
        // the app itself takes for yesterday.
        auto* history = new NewAppointmentScreen(Clock::now().date().addDays(-1));
        // This task belongs to the block: it is kept until the page has been popped a few lines
        // below, and then goes away with it.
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
                // Typed with Persian digits and the Persian thousands mark, so the field has to
                // read 900,000 from it before it can find the amount too high.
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
    // The payments and the card arrive apart from each other, so both are awaited. The card also
    // has to be visible, as it may exist while it is still hidden.
    pushed.push_back(shootPushed(&window, shell, profile, QStringLiteral("customer_profile"), [&] {
        return find<TileListView>(profile, "paymentList")->model()->rowCount() > 0 &&
               profile->findChild<QWidget*>(QStringLiteral("crmCard"))->isVisible();
    }));
    // Its lower half: the buttons, points, the packages card opened, visits and payments.
    profile->findChild<QAbstractButton*>(QStringLiteral("packagesToggle"))->click();
    QScrollBar* profileBar = find<LongPage>(profile, "profilePage")->verticalScrollBar();
    profileBar->setValue(profileBar->maximum());
    settle([] { return true; });
    save(&window, QStringLiteral("customer_profile_lower_1180"));
    // Makes a click on the named button into a function for openedDialog. The button is looked up
    // when that function runs and not here, so it is also found if the page rebuilds its buttons
    // in between.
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
            // The chooser can still be found for some turns after it was accepted. Without the
            // comparison the wait could end on it, and the payment field would be sought in the
            // wrong dialog. The old pointer is compared and not followed.
            return (dialog = profile->findChild<FormDialog*>()) && dialog != chooser && dialog->isVisible();
        });
        // Letters in place of an amount, so accepting is refused and the error line appears.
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
            // Two spaces: not an empty text, but a name without a letter. The shot shows the
            // refusal, so the name has to be trimmed before it is judged.
            find<QLineEdit>(opened, "customerName")->setText(QStringLiteral("  "));
            opened->acceptButton()->click();
        })) {
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("customer_profile_edit"));
        closeDialog(profile, dialog);
    }
    // Takes the profile off the navigator, so the next page is pushed on the shell's own first
    // page. Its task stays in the list, finished.
    shell->navigator()->popToFirst();
    // A Latin-led name.
    auto* zoya = new CustomerProfileScreen(customerNumbered(9));
    pushed.push_back(shootPushed(&window, shell, zoya, QStringLiteral("customer_profile_latin"), [&] {
        return find<TileListView>(zoya, "visitList")->model()->rowCount() > 0;
    }));
    shell->navigator()->popToFirst();

    // The CRM lists.
    auto* crm = new CrmScreen;
    pushed.push_back(shootPushed(&window, shell, crm, QStringLiteral("crm"), [&] { return hasTiles(crm); }));
    find<QAbstractButton>(crm, "chip_inactive")->click();
    settle([&] { return hasTiles(crm); });
    save(&window, QStringLiteral("crm_inactive_1180"));
    shell->navigator()->popToFirst();

    // ---- The home page, the calendar, opening hours, staff time off and the reminders ----
    {
        // Makes the reminders that follow from the appointments in the demo data. It runs before
        // the reminders page is opened further down, which waits for tiles of its own.
        AppointmentBook(demo->store()).ensureAutomaticReminders();
        auto todayShown = [](HomeScreen* home) {
            return !home->findChildren<ListTile*>(QStringLiteral("todayLine")).isEmpty();
        };
        HomeScreen* home =
            shootDestination<HomeScreen>(&window, shell, 0, QStringLiteral("home"), todayShown);
        // The card can lie below the edge of a window 700 high; scrolling it into sight makes it
        // the subject of the picture.
        find<QScrollArea>(home)->ensureWidgetVisible(find<QWidget>(home, "todayCard"));
        settle([] { return true; });
        save(&window, QStringLiteral("home_today_1180"));
        // Sent as a signal, since the header may be scrolled out of sight at this point. It opens
        // the grid of modules, which the loop waits to see.
        emit find<ListTile>(home, "moduleHeader")->clicked();
        for (const int width : {700, 1180}) {
            window.resize(width, 700);
            settle([&] { return shell->width() == width && home->moduleGrid()->isVisible(); });
            QScrollBar* bar = find<QScrollArea>(home)->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle([] { return true; });
            save(&window, QStringLiteral("home_modules_%1").arg(width));
            // The grid's first rows, where the longest titles stand.
            auto* page = find<QScrollArea>(home);
            // The grid's top in the coordinates of the scrolled page, less 16 pixels to leave some
            // room above it: a grid at 900 scrolls the page to 884. The scroll bar holds the value
            // within its range by itself.
            bar->setValue(home->moduleGrid()->mapTo(page->widget(), QPoint()).y() - 16);
            settle([] { return true; });
            save(&window, QStringLiteral("home_modules_top_%1").arg(width));
        }
        auto* calendar = shootDestination<CalendarOverviewScreen>(
            &window, shell, 4, QStringLiteral("calendar"),
            [](CalendarOverviewScreen* screen) { return hasTiles(screen); });
        find<QAbstractButton>(calendar, "monthView")->click();
        // The sections of the days belong to the month view, so their presence tells that the view
        // has changed; tiles would not, as the earlier view had them too.
        settle([&] { return !calendar->findChildren<QWidget*>(QStringLiteral("daySection")).isEmpty(); });
        save(&window, QStringLiteral("calendar_month_1180"));

        auto* hours = new OperationsSettingsScreen;
        pushed.push_back(shootPushed(&window, shell, hours, QStringLiteral("opening_hours"),
                                     [&] { return find<QComboBox>(hours, "openingHour")->isVisible(); }));
        // The opening entry lies far behind the closing entry in the boxes, a day that would end
        // before it begins. Saving is refused with a snack bar, and its text is what the next wait
        // looks for.
        find<QComboBox>(hours, "openingHour")->setCurrentIndex(22);
        find<QComboBox>(hours, "closingHour")->setCurrentIndex(8);
        find<QAbstractButton>(hours, "saveHours")->click();
        settle([&] { return !currentSnackBarText(hours).isEmpty(); });
        save(&window, QStringLiteral("opening_hours_refused_1180"));
        shell->navigator()->popToFirst();

        // The first member has a day off and an afternoon off ahead, to show the list.
        {
            StaffRoster roster(demo->store());
            const qint64 member = rowInt(roster.staff().first(), StaffColumn::id);
            const QDate day = Clock::now().date().addDays(3);
            // For a whole day the two times are left empty, as the range then comes from the date.
            // It gives a start and an end, which are stored as they are.
            const auto whole = StaffTimeOffScreen::timeOffRange(day, true, {}, {});
            roster.addStaffTimeOff(member, whole.first, whole.second, QStringLiteral("سفر"));
            const auto part =
                StaffTimeOffScreen::timeOffRange(day.addDays(7), false, QTime(14, 0), QTime(18, 0));
            // Ten days after today, 3 and then 7 more, from 14:00 to 18:00 and without a note: the
            // list shows an entry with a note and one without.
            roster.addStaffTimeOff(member, part.first, part.second, QString());
        }
        auto* timeOff = new StaffTimeOffScreen;
        pushed.push_back(shootPushed(&window, shell, timeOff, QStringLiteral("staff_time_off"),
                                     [&] { return hasTiles(timeOff); }));
        shootOpenedDialog(timeOff, find<QAbstractButton>(timeOff, "addTimeOff"),
                          QStringLiteral("staff_time_off_dialog"), [](FormDialog* dialog) {
                              // A click switches the box over from the state in which the dialog
                              // opens it, so the shot depends on that first state.
                              find<QAbstractButton>(dialog, "wholeDay")->click();
                              find<QLineEdit>(dialog, "timeOffNote")->setText(QStringLiteral("Zoya ۱۲ ساعت"));
                              // Its check box with the keyboard: the ring alone marks it.
                              moveKeyboardTo(find<QAbstractButton>(dialog, "wholeDay"));
                          });
        // The picker is handed over to shootDialog, which closes and deletes it.
        shootDialog(new TimePickerDialog(QTime(9, 0), timeOff), QStringLiteral("time_picker"));
        shell->navigator()->popToFirst();

        auto* reminders = new RemindersScreen;
        pushed.push_back(shootPushed(&window, shell, reminders, QStringLiteral("reminders"),
                                     [&] { return hasTiles(reminders); }));
        // Closed again without choosing a way, so no message leaves from here.
        if (FormDialog* dialog =
                openedDialog(reminders, [&] { find<QAbstractButton>(reminders, "sendSms")->click(); })) {
            save(dialog, QStringLiteral("reminders_send_way"));
            closeDialog(reminders, dialog);
        }
        shell->navigator()->popToFirst();
    }
    // Business analysis, and the advisor before and after a question that finds no endpoint set.
    auto* analysis = new AnalysisScreen;
    pushed.push_back(shootPushed(&window, shell, analysis, QStringLiteral("analysis"), [&] {
        return !analysis->findChildren<QWidget*>(QStringLiteral("insightCard")).isEmpty();
    }));
    shell->navigator()->popToFirst();
    auto* advisor = new AdvisorScreen;
    // There is nothing to load, so the condition is always true and the width of the shell alone
    // is awaited.
    pushed.push_back(shootPushed(&window, shell, advisor, QStringLiteral("advisor"), [] { return true; }));
    find<QPlainTextEdit>(advisor, "advisorInput")
        ->setPlainText(QStringLiteral("Keratin یا رنگ مو؟ ۳ پیشنهاد بده"));
    find<QAbstractButton>(advisor, "sendButton")->click();
    // The question ends in an error text on the page. Waiting for the end of the busy state
    // catches it whatever the text says.
    settle([&] { return !advisor->isBusy(); });
    save(&window, QStringLiteral("advisor_error_1180"));
    shell->navigator()->popToFirst();
    // ---- Commercial management, the customer club, the staff account and commission ----
    {
        AppDatabase& store = AppDatabase::instance();
        // Title with Latin letters first and Persian after them, to show its direction in the
        // list. The codes below it matter later: summer15 is the one that the dialog for a new
        // code runs into.
        Catalogue(store).addPackage(QStringLiteral("VIP Bridal پکیج عروس"), 4500000, 120);
        PaymentLedger(store).addDiscountCode(QStringLiteral("summer15"), DiscountType::percent, 15, 200000);
        PaymentLedger(store).addDiscountCode(QStringLiteral("Yalda"), DiscountType::fixed, 50000, 0);
        auto* commerce = new CommercialManagementScreen;
        pushed.push_back(shootPushed(&window, shell, commerce, QStringLiteral("commerce_packages"),
                                     [&] { return hasTiles(commerce); }));
        if (FormDialog* dialog = openedDialog(
                commerce, [&] { find<QAbstractButton>(commerce, "newPackageButton")->click(); },
                [](FormDialog* opened) {
                    find<QLineEdit>(opened, "packageTitle")->setText(QStringLiteral("Glow پوست"));
                    find<QLineEdit>(opened, "packagePrice")->setText(QStringLiteral("۱٬۵۰۰٬۰۰۰"));
                    // The title and the price are in order, so it is the negative number of days
                    // that is refused.
                    find<QLineEdit>(opened, "packageValidity")->setText(QStringLiteral("-۳"));
                    opened->acceptButton()->click();
                })) {
            settle([&] { return !dialog->error().isEmpty(); });
            save(dialog, QStringLiteral("commerce_new_package_refused"));
            closeDialog(commerce, dialog);
        }
        if (FormDialog* dialog = openedDialog(commerce, [&] {
                // The first tile is taken without a check, which holds because a package was added
                // at the top of this block.
                emit commerce->findChildren<ListTile*>(QStringLiteral("packageTile")).first()->clicked();
            })) {
            save(dialog, QStringLiteral("commerce_package_contents"));
            closeDialog(commerce, dialog);
        }
        // The tabs are chosen by position: 0 has the packages, 1 the codes and 2 the club.
        commerce->tabs()->setCurrentIndex(1);
        settle(
            [&] { return !commerce->findChildren<ListTile*>(QStringLiteral("discountCodeTile")).isEmpty(); });
        save(&window, QStringLiteral("commerce_codes_1180"));
        if (FormDialog* dialog = openedDialog(
                commerce, [&] { find<QAbstractButton>(commerce, "newDiscountCodeButton")->click(); },
                [](FormDialog* opened) {
                    // The same code as summer15 but for the capital and the spaces around it. The
                    // dialog reports it as taken, so codes have to be compared without regard to
                    // either.
                    find<QLineEdit>(opened, "discountCode")->setText(QStringLiteral(" Summer15 "));
                    find<QLineEdit>(opened, "discountValue")->setText(QStringLiteral("۱۰"));
                    opened->acceptButton()->click();
                })) {
            settle([&] { return !dialog->error().isEmpty(); });
            save(dialog, QStringLiteral("commerce_code_duplicate"));
            closeDialog(commerce, dialog);
        }
        commerce->tabs()->setCurrentIndex(2);
        for (const int width : {700, 1180}) {
            window.resize(width, 700);
            settle([&] {
                auto* members = commerce->findChild<QAbstractItemView*>(QStringLiteral("loyaltyMembers"));
                // The list exists before its tab is in front and before it has rows, so both are
                // asked besides the width.
                return shell->width() == width && members->isVisible() && members->model()->rowCount() > 0;
            });
            save(&window, QStringLiteral("commerce_club_%1").arg(width));
        }
        if (FormDialog* dialog = openedDialog(
                commerce, [&] { find<QAbstractButton>(commerce, "loyaltyRulesButton")->click(); },
                [](FormDialog* opened) {
                    // A rule with the value 0 is refused; the other fields keep what the dialog
                    // filled in.
                    find<QLineEdit>(opened, "loyaltyValue")->setText(QStringLiteral("0"));
                    opened->acceptButton()->click();
                })) {
            settle([&] { return !dialog->error().isEmpty(); });
            save(dialog, QStringLiteral("commerce_club_rules_refused"));
            closeDialog(commerce, dialog);
        }
        shell->navigator()->popToFirst();

        // The accounts of a salaried member (with a settlement), a renter and a commission member.
        store.database()->rawUpdate(
            QStringLiteral("UPDATE staff_contracts SET start_at = ? WHERE staff_id IN (2, 3)"),
            {isoLocalText(staffDate(Clock::now().addMonths(-3)))});
        // The contracts of members 2 and 3 were just moved three months back, so their accounts
        // have past time to reckon with. This adds a settlement of 1,000,000 by card to member 2
        // alone.
        StaffAccounting(store).settleStaff(2, 1000000, PaymentMethod::card, QStringLiteral("رسید ۱۲۳"));
        // The names are passed to the page and not looked up, so they can differ from the stored
        // ones: member 2 appears here with a Latin first name and further down with the Persian
        // one. They are UTF-16 literals because fromUtf16 reads them.
        const struct {
            qint64 id;
            const char* shot;
            const char16_t* name;
        } accounts[] = {{2, "staff_account_fixed", u"Shima بهرامی"},
                        {3, "staff_account_rent", u"مهسا توکلی"},
                        {1, "staff_account_percent", u"نیلوفر امینی"}};
        for (const auto& account : accounts) {
            auto* screen = new StaffAccountScreen(account.id, QString::fromUtf16(account.name));
            pushed.push_back(shootPushed(&window, shell, screen, QString::fromLatin1(account.shot), [&] {
                return screen->findChild<QWidget*>(QStringLiteral("balanceCard")) != nullptr;
            }));
            // Only the renter's account also gets the question for the end date. It is closed
            // without an answer, so the contract runs on and the same account can be opened again
            // below.
            if (account.id == 3) {
                if (FormDialog* dialog = openedDialog(
                        screen, [&] { find<QAbstractButton>(screen, "endContractButton")->click(); })) {
                    save(dialog, QStringLiteral("staff_account_end_picker"));
                    closeDialog(screen, dialog);
                }
            }
            shell->navigator()->popToFirst();
        }
        // A member without a contract: the missing-start card and the contract dialog.
        store.database()->execute(QStringLiteral("DELETE FROM staff_contracts WHERE staff_id = 2"));
        auto* fresh = new StaffAccountScreen(2, QStringLiteral("شیما بهرامی"));
        pushed.push_back(shootPushed(&window, shell, fresh, QStringLiteral("staff_account_no_contract"), [&] {
            return fresh->findChild<QWidget*>(QStringLiteral("missingContractCard")) != nullptr;
        }));
        if (FormDialog* dialog =
                openedDialog(fresh, [&] { find<QAbstractButton>(fresh, "startContractButton")->click(); })) {
            save(dialog, QStringLiteral("staff_account_contract_dialog"));
            closeDialog(fresh, dialog);
        }
        shell->navigator()->popToFirst();
        auto* renter = new StaffAccountScreen(3, QStringLiteral("مهسا توکلی"));
        pushed.push_back(shootPushed(&window, shell, renter, QStringLiteral("staff_account_rent_again"), [&] {
            return renter->findChild<QWidget*>(QStringLiteral("balanceCard")) != nullptr;
        }));
        if (FormDialog* dialog =
                openedDialog(renter, [&] { find<QAbstractButton>(renter, "settleButton")->click(); })) {
            save(dialog, QStringLiteral("staff_account_settle_dialog"));
            closeDialog(renter, dialog);
        }
        shell->navigator()->popToFirst();

        // The commission of each service, one override set, and its dialog.
        StaffServiceCommission fixedCut;
        fixedCut.staffId = 1;
        fixedCut.serviceId = Catalogue(store).services().first().id().value_or(0);
        fixedCut.commissionType = CommissionType::fixed;
        // An amount with a fraction, so the picture shows how the list and the dialog write it.
        fixedCut.commissionValue = 12500.6;
        // One service now has its own commission while the others keep the general one, so both
        // kinds can stand side by side in the list.
        StaffRoster(store).setStaffServiceCommission(fixedCut);
        auto* commission = new StaffCommissionScreen(1, QStringLiteral("Nilufar امینی"));
        pushed.push_back(shootPushed(&window, shell, commission, QStringLiteral("staff_commission"),
                                     [&] { return hasTiles(commission); }));
        if (FormDialog* dialog =
                openedDialog(commission, [&] { commission->findChild<ListTile*>()->clicked(); })) {
            save(dialog, QStringLiteral("staff_commission_dialog"));
            closeDialog(commission, dialog);
        }
        shell->navigator()->popToFirst();
    }
    // ---- end of commercial management and staff account ----
    // ---- Staff performance, staff profitability and the advanced dashboard ----
    {
        auto* performance = new StaffPerformanceScreen(1, QStringLiteral("نیلوفر امینی"));
        pushed.push_back(shootPushed(&window, shell, performance, QStringLiteral("staff_performance"),
                                     [&] { return hasTiles(performance); }));
        find<QAbstractButton>(performance, "chip_30")->click();
        settle([&] { return hasTiles(performance); });
        save(&window, QStringLiteral("staff_performance_30_1180"));
        shell->navigator()->popToFirst();
        // A salaried member under a Latin-led name.
        const qint64 nazi =
            StaffRoster(AppDatabase::instance())
                .addStaff(newStaffMember(QStringLiteral("Nazi رضایی"), QStringLiteral("fixed"), 12500000,
                                         QDate::currentDate().startOfDay()));
        // The member was just added to the store with a fixed salary, and the id it got there
        // opens the page.
        auto* salaried = new StaffPerformanceScreen(nazi, QStringLiteral("Nazi رضایی"));
        pushed.push_back(shootPushed(&window, shell, salaried, QStringLiteral("staff_performance_fixed"),
                                     [&] { return hasTiles(salaried); }));
        shell->navigator()->popToFirst();

        auto* profitability = new StaffProfitabilityScreen;
        pushed.push_back(shootPushed(&window, shell, profitability, QStringLiteral("staff_profitability"),
                                     [&] { return hasTiles(profitability); }));
        shell->navigator()->popToFirst();

        // The newest figures, whole (their sections come a turn each, the campaign's last).
        const auto newestFigures = [](QWidget* screen) {
            // While new figures are being made the old ones can still be in the tree, so there may
            // be more than one page of this name. The last in the list is the newest.
            const QList<QScrollArea*> pages =
                screen->findChildren<QScrollArea*>(QStringLiteral("dashboardFigures"));
            return pages.isEmpty() ? nullptr : pages.last();
        };
        // Tells whether the newest figures are complete, judged by the last section having its
        // value. With before given, the page shown until then does not count. Being a QPointer,
        // before turns null when that page is deleted, so a new page that gets the same address is
        // not taken for the old one.
        const auto figuresShown = [&](QWidget* screen, const QPointer<QScrollArea>& before = {}) {
            QScrollArea* page = newestFigures(screen);
            return page && page != before && !labelledValue(page, QStringLiteral("مشتریان برگشته")).isEmpty();
        };
        auto* dashboard = new AdvancedDashboardScreen;
        pushed.push_back(shootPushed(&window, shell, dashboard, QStringLiteral("advanced_dashboard"),
                                     [&] { return figuresShown(dashboard); }));
        // Far more than the page is long; the scroll bar cuts the value down to its maximum, so
        // this means the end whatever the height.
        dashboard->findChild<QScrollArea*>(QStringLiteral("dashboardFigures"))
            ->verticalScrollBar()
            ->setValue(100000);
        settle([] { return true; });
        save(&window, QStringLiteral("advanced_dashboard_lower_1180"));
        // Remembered before the click. Without it the wait would be met at once by the month's
        // figures, which are complete already.
        const QPointer<QScrollArea> monthFigures = newestFigures(dashboard);
        find<QAbstractButton>(dashboard, "chip_today")->click();
        settle([&] { return figuresShown(dashboard, monthFigures); });
        save(&window, QStringLiteral("advanced_dashboard_today_1180"));
        shell->navigator()->popToFirst();
    }
    // ---- end of the staff figures ----
    // ===== Appointment actions, invoice and service materials =====
    {
        SqlDatabase& sql = *AppDatabase::instance().database();
        // The clock was fixed on the current date at the start, so the rows written with this text
        // belong to the day that the app shows as today.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // A bill for a Latin-led name: 650,000 toman, 150,000 paid, a code and club points to use.
        const qint64 latinLed =
            sql.rawQueryValue("SELECT id FROM customers WHERE name = 'Zoya Rad'").toLongLong();
        // The service with the lowest id. The visit, its material and the materials page below all
        // refer to it.
        const qint64 service = sql.rawQueryValue("SELECT id FROM services ORDER BY id LIMIT 1").toLongLong();
        // With its start at 08:00 the visit comes ahead of the 9:30 appointment. The steps below
        // count on that order: they address this visit as row 0 and the one that is done as row 1.
        const qint64 visit = sql.rawInsert(
            "INSERT INTO appointments(customer_id, staff_id, start_at, end_at, status, total_amount) "
            "VALUES (?, 1, ?, ?, 'reserved', 650000)",
            {latinLed, today + "T08:00:00.000", today + "T09:00:00.000"});
        // The title is copied from the service into the line of the visit, while the price is
        // given here and has to equal the total of the appointment, 650000.
        sql.execute(
            "INSERT INTO appointment_services(appointment_id, service_id, title_snapshot, price) "
            "SELECT ?, id, title, 650000 FROM services WHERE id = ?",
            {visit, service});
        // Leaves 650,000 - 150,000 = 500,000 open. The code used below takes off another 50,000,
        // which makes 450,000 before any club points.
        sql.execute(
            "INSERT INTO payments(customer_id, appointment_id, amount, method, paid_at, source_type, "
            "source_id) "
            "VALUES (?, ?, 150000, 'cash', ?, 'service', ?)",
            {latinLed, visit, today + "T08:10:00.000", visit});
        // A code of this name that is already there is kept as it is, where a plain insert would
        // fail on the repeated code.
        sql.execute(
            "INSERT OR IGNORE INTO discount_codes(code, type, value, max_discount, active) "
            "VALUES ('OFF50', 'fixed', 50000, 0, 1)");
        const qint64 dye = sql.rawInsert(
            "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price, active) "
            "VALUES ('رنگ Wella', 'گرم', 480, 100, 1500, 1)");
        sql.rawInsert(
            "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price, active) "
            "VALUES ('اکسیدان', 'میلیلیتر', 900, 200, 90, 1)");
        // Gives this service 60 of the dye, so the 480 in stock would do for 8 visits. The second
        // material is not tied to it, and the materials page has both cases to show. A row already
        // there for the same pair is replaced.
        sql.execute(
            "INSERT OR REPLACE INTO service_materials(service_id, item_id, quantity) VALUES (?, ?, 60)",
            {service, dye});

        auto* day = new AppointmentsScreen(QDate::currentDate());
        pushed.push_back(shootPushed(&window, shell, day, QStringLiteral("appointment_actions"),
                                     [&] { return hasTiles(day); }));
        auto* dayCards = day->findChild<TileListView*>();
        // Without a visit in the list there is no row 0 to open, so the menu and the payment are
        // skipped together.
        if (hasTiles(day)) {
            shootRowMenu(&window, day, 0, QStringLiteral("appointment_actions_menu"));

            // Sent as if the entry had been picked, so the menu need not be opened a second time.
            emit dayCards->menuChosen(0, QStringLiteral("pay"));
            FormDialog* bill = nullptr;
            // Looked up by its own type, not as any FormDialog: the payment leads through two
            // dialogs, and the first may still be there when the second opens.
            settle([&] { return (bill = day->findChild<AppointmentBillDialog*>()) && bill->isVisible(); });
            if (bill) {
                // Stored as OFF50 and typed in small letters with spaces around it, so the bill
                // has to tidy the text before it can find the code.
                find<QLineEdit>(bill, "discountCode")->setText(QStringLiteral(" off50 "));
                // The box for the points is not taken for granted, as a bill may come without it.
                if (auto* points = find<QCheckBox>(bill, "usePoints")) {
                    points->setChecked(true);
                }
                settle([] { return true; });
                save(bill, QStringLiteral("appointment_payment_bill"));
                bill->acceptButton()->click();
                FormDialog* final = nullptr;
                settle([&] { return (final = day->findChild<FinalAmountDialog*>()) && final->isVisible(); });
                if (final) {
                    save(final, QStringLiteral("appointment_payment_final"));
                    // The last question is turned down, so the payment goes no further than its
                    // dialogs.
                    final->reject();
                }
            }
            // Both dialogs have to be gone before the next one is opened, or the lookup could meet
            // one of them.
            settle([&] { return !day->findChild<FormDialog*>(); });
            if (FormDialog* dialog = openedDialog(
                    day, [&] { emit dayCards->menuChosen(0, QStringLiteral("reminder")); },
                    [](FormDialog* opened) {
                        find<QCheckBox>(opened, "reminderSwitch")->setChecked(true);
                        find<QLineEdit>(opened, "reminderHours")->setText(QStringLiteral("۳"));
                    })) {
                save(dialog, QStringLiteral("appointment_reminder"));
                closeDialog(day, dialog);
            }
        }
        // Leaving "done" asks first (the 9:30 appointment is done).
        if (dayCards->model()->rowCount() > 1) {
            // The question is saved and then closed without a yes, so the appointment stays done.
            if (FormDialog* dialog =
                    openedDialog(day, [&] { emit dayCards->menuChosen(1, QStringLiteral("cancelled")); })) {
                save(dialog, QStringLiteral("appointment_leave_done"));
                closeDialog(day, dialog);
            }
        }
        shell->navigator()->popToFirst();

        auto* invoice = new InvoiceScreen(visit);
        pushed.push_back(shootPushed(&window, shell, invoice, QStringLiteral("invoice"), [&] {
            return invoice->findChild<QWidget*>(QStringLiteral("invoiceCard")) != nullptr;
        }));
        find<QAbstractButton>(invoice, "shareButton")->click();
        settle([] { return true; });
        save(&window, QStringLiteral("invoice_shared_1180"));
        shell->navigator()->popToFirst();

        auto* materials = new ServiceMaterialsScreen(service, QStringLiteral("رنگ مو"));
        pushed.push_back(shootPushed(&window, shell, materials, QStringLiteral("service_materials"),
                                     [&] { return hasTiles(materials); }));
        if (FormDialog* dialog = openedDialog(
                materials, [&] { materials->findChildren<ListTile*>().first()->clicked(); },
                [](FormDialog* opened) {
                    // Half a unit, written with Persian digits and the Persian decimal mark.
                    find<QLineEdit>(opened, "quantityField")->setText(QStringLiteral("۰٫۵"));
                })) {
            save(dialog, QStringLiteral("service_materials_quantity"));
            closeDialog(materials, dialog);
        }
        shell->navigator()->popToFirst();
    }
    // ===== end of appointment actions =====
    // ---- Money and stock: accounting, reports with the trend chart, real profit, service
    // profitability, materials with their dialogs and history, purchases and supplier debts.
    {
        AppDatabase& store = AppDatabase::instance();
        InventoryAccounting stock(store);
        // Opens with 3 in stock against a least stock of 5, so it is short from the start. The
        // oxidant below has 900 against 200 and is the one in good supply.
        const qint64 gel = stock.addInventoryItem({.title = QStringLiteral("OPI ژل پایه"),
                                                   .unit = QStringLiteral("میلیلیتر"),
                                                   .buyPrice = 4500,
                                                   .stock = 3,
                                                   .minStock = 5});
        const qint64 oxidant = stock.addInventoryItem({.title = QStringLiteral("اکسیدان ۶٪"),
                                                       .unit = QStringLiteral("گرم"),
                                                       .buyPrice = 120,
                                                       .stock = 900,
                                                       .minStock = 200});
        // 500 at 130 each makes 65,000, of which 20,000 is paid, so 45,000 stays owed to the
        // supplier. The purchases page further down waits for the pay button that this debt
        // brings.
        stock.addInventoryMove({.itemId = oxidant,
                                .type = QStringLiteral("in"),
                                .quantity = 500,
                                .unitPrice = 130,
                                .paidNow = 20000,
                                .supplier = QStringLiteral("Pars Cosmetic"),
                                .note = QStringLiteral("فاکتور ۱۲")});
        // Something used up has no price, payment or supplier. It takes the stock of the gel from
        // 3 to 2.
        stock.addInventoryMove({.itemId = gel,
                                .type = QStringLiteral("out"),
                                .quantity = 1,
                                .unitPrice = 0,
                                .paidNow = {},
                                .supplier = {},
                                .note = QStringLiteral("ضایعات")});
        CashFigures(store).addExpense(QStringLiteral("Snapp پیک"), 85000, {});
        CashFigures(store).addExpense(QStringLiteral("قبض برق"), 450000, QStringLiteral("دو ماهه"));
    }
    // The two lists fill apart from each other, and the steps below use both, so the page counts
    // as loaded when each has rows.
    auto* accounting = shootDestination<AccountingScreen>(
        &window, shell, 7, QStringLiteral("accounting"), [](AccountingScreen* screen) {
            return find<TileListView>(screen, "paymentList")->model()->rowCount() > 0 &&
                   find<TileListView>(screen, "debtRows")->model()->rowCount() > 0;
        });
    if (FormDialog* dialog = openedDialog(
            accounting, [&] { clickRowButton(find<TileListView>(accounting, "debtRows"), 0); },
            [](FormDialog* opened) {
                // Far above what is owed, so the dialog refuses it and the debt stays for the
                // later pages.
                find<QLineEdit>(opened, "paymentAmount")->setText(QStringLiteral("۵۰۰٬۰۰۰٬۰۰۰"));
                opened->acceptButton()->click();
            })) {
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("accounting_pay_debt_refused"));
        closeDialog(accounting, dialog);
    }
    if (FormDialog* dialog = openedDialog(
            accounting, [&] { find<QAbstractButton>(accounting, "addExpenseButton")->click(); },
            [](FormDialog* opened) {
                // Only the amount is typed and the other fields stay as the dialog opened them,
                // which is not enough to save.
                find<QLineEdit>(opened, "expenseAmount")->setText(QStringLiteral("۱۲۰٬۰۰۰"));
                opened->acceptButton()->click();
            })) {
        settle([&] { return !dialog->error().isEmpty(); });
        save(dialog, QStringLiteral("accounting_add_expense_refused"));
        closeDialog(accounting, dialog);
    }
    {
        // The latest expense that can be reclassified, at the page's end.
        QScrollBar* bar = find<LongPage>(accounting, "accountingPage")->verticalScrollBar();
        bar->setValue(bar->maximum());
        auto* expenses = find<TileListView>(accounting, "expenseList");
        // The list gets its real height some turns after the page has scrolled to it; a menu
        // opened before that would have no proper place.
        settle([&] { return expenses->height() > 1; });
        int row = 0;
        // A row that cannot be reclassified has an empty menu, so the rows are walked from the top
        // to the first that offers something.
        while (expenses->tileModel()->rowAt(row).menu.isEmpty()) {
            ++row;
        }
        expenses->openMenu(row);
        settle([&] { return expenses->rowMenu()->isVisible(); });
        saveWithPopup(&window, expenses->rowMenu(), QStringLiteral("accounting_expense_menu"));
        // The entry is found by its object name and triggered directly, which brings up the
        // question. That is closed without a yes, so the expense keeps its kind and the figures of
        // the reports stay the same.
        expenses->rowMenu()->findChild<QAction*>(markPurchaseEntry())->trigger();
        FormDialog* confirm = nullptr;
        settle([&] { return (confirm = accounting->findChild<FormDialog*>()) && confirm->isVisible(); });
        save(confirm, QStringLiteral("accounting_classify_confirm"));
        closeDialog(accounting, confirm);
    }

    // The reports: a day, the month with its chart in sight, the year.
    auto* reports = shootDestination<ReportsScreen>(&window, shell, 9, QStringLiteral("reports_day"),
                                                    [](ReportsScreen* screen) { return hasTiles(screen); });
    // The report's parts are made as the page nears them: scrolled down until the one wanted is made.
    auto* reportPage = find<LongPage>(reports, "reportPage");
    // Starts at the top and goes down by one page on each round of the wait, until the wanted part
    // exists or the rounds run out, which gives null. The scrolling inside the condition is
    // intended, as it is what makes the parts appear. Within this lambda, find means the parameter
    // and not the helper of that name.
    const auto madeByScrolling = [&](const std::function<QWidget*()>& find) {
        QScrollBar* bar = reportPage->verticalScrollBar();
        bar->setValue(0);
        settle([&] {
            bar->setValue(bar->value() + bar->pageStep());
            return find() != nullptr;
        });
        return find();
    };
    const auto showChart = [&](const QString& name) {
        // The chart is looked up again for each shot, since a change of the period or the width
        // can make a new one.
        reportPage->ensureVisible(madeByScrolling([&] { return reports->findChild<TrendChart*>(); }));
        settle([] { return true; });
        save(&window, name);
    };
    showChart(QStringLiteral("reports_day_chart"));
    find<QAbstractButton>(reports, "segment_month")->click();
    // The chosen period is there when the title of its card has changed. A month is known by the
    // space between its name and the year; for the year below, it is the word that the title
    // starts with.
    settle(
        [&] { return reports->findChild<ListTile*>(QStringLiteral("periodCard"))->title().contains(u' '); });
    save(&window, QStringLiteral("reports_month_1180"));
    showChart(QStringLiteral("reports_month_chart"));
    find<QAbstractButton>(reports, "segment_year")->click();
    settle([&] {
        return reports->findChild<ListTile*>(QStringLiteral("periodCard"))->title().startsWith(u"سال");
    });
    showChart(QStringLiteral("reports_year_chart"));
    const auto showDetails = [&](const QString& name) {
        // From the details' heading at the top down: the payments, and at the page's end the cash-outs.
        QWidget* heading = madeByScrolling([&]() -> QWidget* {
            // The headings share one object name, so the text tells them apart. Returning null
            // while it is missing makes the caller scroll on.
            for (auto* label : reports->findChildren<QLabel*>(QStringLiteral("sectionHeading"))) {
                if (label->text() == QStringLiteral("جزئیات دریافتها")) {
                    return label;
                }
            }
            return nullptr;
        });
        // Brings the heading into sight first, because the next step reckons from where it stands
        // in the visible part.
        reportPage->ensureVisible(heading);
        QScrollBar* bar = reportPage->verticalScrollBar();
        // Moves the heading to 8 pixels below the top edge: if it stands at 400, the page goes
        // down by 392.
        bar->setValue(bar->value() + heading->y() - 8);
        settle([] { return true; });
        save(&window, name);
        bar->setValue(bar->maximum());
        settle([] { return true; });
        save(&window, name + QStringLiteral("_end"));
    };
    showDetails(QStringLiteral("reports_year_details"));
    // No wait is needed here: the helpers scroll from the top again and run the event loop while
    // doing so, and the parts get new heights at this width.
    window.resize(700, 700);
    showChart(QStringLiteral("reports_year_chart_700"));
    showDetails(QStringLiteral("reports_year_details_700"));
    window.resize(1180, 700);

    // Real profit and service profitability, opened from the home page.
    auto* realProfit = new RealProfitScreen;
    pushed.push_back(shootPushed(&window, shell, realProfit, QStringLiteral("real_profit"),
                                 [&] { return hasTiles(realProfit); }));
    shell->navigator()->popToFirst();
    auto* serviceProfit = new ServiceProfitabilityScreen;
    pushed.push_back(shootPushed(&window, shell, serviceProfit, QStringLiteral("service_profitability"), [&] {
        // The summary is awaited and not a tile, as it is made from the figures of the services.
        return serviceProfit->findChild<QFrame*>(QStringLiteral("servicesSummary")) != nullptr;
    }));
    shell->navigator()->popToFirst();

    // The materials, their dialogs, a material's history and the purchases.
    auto* inventory =
        shootDestination<InventoryScreen>(&window, shell, 8, QStringLiteral("inventory"), hasTiles);
    shootOpenedDialog(inventory, find<QAbstractButton>(inventory, "newMaterialButton"),
                      QStringLiteral("inventory_new_material"), [](FormDialog* dialog) {
                          find<QLineEdit>(dialog, "materialName")->setText(QStringLiteral("Wella رنگ ۷.۱"));
                          find<QLineEdit>(dialog, "openingStock")->setText(QStringLiteral("۱۲"));
                      });
    for (const QString& type : {QStringLiteral("in"), QStringLiteral("out")}) {
        auto* menuButton = inventory->findChild<PopupMenuButton*>(QStringLiteral("stockMenu"));
        // The menu is the same for both moves, so its picture is taken once, in the first pass.
        if (type == QStringLiteral("in")) {
            menuButton->click();
            settle([&] { return menuButton->popupMenu()->isVisible(); });
            saveWithPopup(&window, menuButton->popupMenu(), QStringLiteral("inventory_menu"));
            menuButton->popupMenu()->close();
        }
        // Sends the choice itself, so the dialog does not depend on the menu being open.
        if (FormDialog* dialog = openedDialog(
                inventory, [&] { emit menuButton->chosen(type); },
                [](FormDialog* opened) {
                    find<QLineEdit>(opened, "moveQuantity")->setText(QStringLiteral("۲٫۵"));
                    // The form for a move out may have no price, so the price and the payment are
                    // filled in only where the price field is found.
                    if (auto* price = find<QLineEdit>(opened, "unitPrice")) {
                        price->setText(QStringLiteral("۴۸٬۰۰۰"));
                        // Nothing is paid at once, which makes the whole purchase a debt in the
                        // form. The dialog is closed without saving, so no move is booked.
                        find<QLineEdit>(opened, "paidNow")->setText(QStringLiteral("0"));
                    }
                })) {
            save(dialog, QStringLiteral("inventory_move_%1").arg(type));
            closeDialog(inventory, dialog);
        }
    }
    emit inventory->findChildren<ListTile*>(QStringLiteral("materialTile")).constLast()->clicked();
    settle([&] { return hasTiles(shell->navigator()->currentPage()); });
    save(&window, QStringLiteral("inventory_history"));
    shell->navigator()->pop();
    settle([&] { return shell->navigator()->currentPage() == inventory; });
    find<QAbstractButton>(inventory, "purchasesButton")->click();
    InventoryPurchasesScreen* purchases = nullptr;
    // The page is in front before its rows are made. The pay button comes with the unpaid purchase
    // booked above, and the dialog below needs it.
    settle([&] {
        purchases = qobject_cast<InventoryPurchasesScreen*>(shell->navigator()->currentPage());
        return purchases && purchases->findChild<QAbstractButton*>(QStringLiteral("payPurchaseButton"));
    });
    save(&window, QStringLiteral("inventory_purchases"));
    shootOpenedDialog(purchases, find<QAbstractButton>(purchases, "payPurchaseButton"),
                      QStringLiteral("inventory_purchase_pay"));
    shell->navigator()->popToFirst();
    // ---- end of money and stock

    // ---- settings and the release check, against a fake release origin
    {
        auto* settings =
            shootDestination<SettingsScreen>(&window, shell, 13, QStringLiteral("settings"),
                                             [](SettingsScreen* screen) { return !tiles(screen).isEmpty(); });
        // Sends the standard folders to places for tests, so the file that the release check keeps
        // does not touch the user's own. It has to be on before the first check runs.
        QStandardPaths::setTestModeEnabled(true);
        // Has to live as long as the requests below, since they go to a local HTTPS service whose
        // certificate comes from the tests. The settings object after it likewise holds its
        // changes for the length of this block.
        const TrustedTestRoot trust;
        ScopedInstallationSettings installation;
        FakeWebService web(FakeWebService::Transport::Https);
        // The app takes the address for its check from this setting, so from here on the question
        // goes to the fake service.
        installation.set(InstallationSettings::webOriginKey, web.origin().toString());
        // Puts an answer for the release file on the service. It is called twice with different
        // versions, and the later call decides what the next check reads.
        const auto serveVersion = [&](const char* version) {
            const Json entry{
                {"version", version},
                {"url", toStd(web.url(QStringLiteral("/downloads/vyr/vyr-setup.exe")).toString())},
                {"sha256", std::string(64, 'f')},
                {"bytes", 73400320},
                {"notes", "Vyr 0.15.0: رزرو آنلاین سریعتر، گزارش ماهانهٔ ۱۲ ماه و رفع ۳ اشکال در صورتحساب."}};
            web.on("GET", QStringLiteral("/downloads/vyr/latest.json"),
                   FakeReply::json(Json{{"schema", 1}, {"platforms", {{"windows", entry}}}}));
        };
        serveVersion("0.15.0");
        for (const int width : {700, 1180}) {
            window.resize(width, 700);
            settle([&] { return shell->width() == width; });
            // A new check is started for each width, as the dialog was closed at the end of the
            // pass before.
            clickTile(settings, SettingsScreen::releaseCheckTitle());
            FormDialog* dialog = nullptr;
            settle([&] { return (dialog = settings->findChild<FormDialog*>()) && dialog->isVisible(); });
            if (!dialog) {
                ++g_failures;
                break;
            }
            save(dialog, QStringLiteral("settings_release_dialog_%1").arg(width));
            dialog->reject();
            settle([&] { return settings->findChild<FormDialog*>() == nullptr; });
        }
        // This version brings no dialog but a snack bar, so the wait is for its text.
        serveVersion("0.14.33");
        clickTile(settings, SettingsScreen::releaseCheckTitle());
        settle([&] { return !currentSnackBarText(settings).isEmpty(); });
        save(&window, QStringLiteral("settings_up_to_date"));
        // The path has to be worked out while the test folders are still in force; after the next
        // line it would point to the user's own file.
        QFile::remove(ReleaseCheck::throttleFilePath());
        QStandardPaths::setTestModeEnabled(false);
    }
    // ---- end of settings and the release check

    // ==== Online booking, the return campaign and the salon's SMS panel ====
    {
        auto* booking = shootDestination<OnlineBookingScreen>(
            &window, shell, 10, QStringLiteral("online_booking"),
            [](OnlineBookingScreen* screen) { return screen->isLoaded(); });
        find<QLineEdit>(booking, "salonName")->setText(QStringLiteral("Rose سالن زیبایی"));
        find<QLineEdit>(booking, "deposit")->setText(QStringLiteral("۳۰۰٬۰۰۰"));
        // One letter for the address part and an ftp link below it: values that the page turns
        // down when the button is pressed.
        find<QLineEdit>(booking, "slug")->setText(QStringLiteral("a"));
        find<QLineEdit>(booking, "siteLink")->setText(QStringLiteral("ftp://rose.example/reserve"));
        find<QAbstractButton>(booking, "syncButton")->click();
        auto* scroll = booking->findChild<QScrollArea*>();
        // The refusal under the main button, and the deposit reports under it.
        scroll->ensureWidgetVisible(find<QWidget>(booking, "syncButton"), 0, 40);
        // A further 250 pixels bring what stands under the button into the picture as well.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + 250);
        settle([] { return true; });
        save(&window, QStringLiteral("online_booking_refused_1180"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle([] { return true; });
        save(&window, QStringLiteral("online_booking_end_1180"));
        // The button belongs to a deposit report, so it is there only if the demo data holds one
        // to decide on; without it the shot is left out.
        if (auto* reject = booking->findChild<QAbstractButton*>(QStringLiteral("reject"))) {
            shootOpenedDialog(booking, reject, QStringLiteral("online_booking_reject_dialog"));
        }

        auto* campaign = new ReturnCampaignScreen;
        pushed.push_back(shootPushed(&window, shell, campaign, QStringLiteral("return_campaign"),
                                     [&] { return !campaign->isLoading(); }));
        shootOpenedDialog(campaign, find<QAbstractButton>(campaign, "campaignSettings"),
                          QStringLiteral("return_campaign_settings"), [](FormDialog* dialog) {
                              // One above a hundred percent, so accepting is refused and the
                              // dialog stays open for the shot.
                              find<QLineEdit>(dialog, "campaignDiscount")->setText(QStringLiteral("۱۰۱"));
                              dialog->acceptButton()->click();
                          });
        // The preview is tied to a customer on the list, so it may be missing without the run
        // failing.
        if (auto* preview = campaign->findChild<QAbstractButton*>(QStringLiteral("previewMessage"))) {
            shootOpenedDialog(campaign, preview, QStringLiteral("return_campaign_preview"));
        }
        shell->navigator()->popToFirst();

        // A new one is needed, as the one for the release check ended with its block. It stands
        // before the panel and so outlives it.
        TrustedTestRoot root;
        FakeWebService panel(FakeWebService::Transport::Https);
        // Says that the panel is connected, which the page is waited on for below. The log holds
        // one sending with two results, one accepted and one unknown, so both states are in the
        // picture.
        const Json status = {
            {"ok", true},
            {"connected", true},
            {"username", "rose-salon"},
            {"sender", "3000123456"},
            {"message", "پنل متصل است."},
            {"logs",
             Json::array({Json{
                 {"created_at", "1404/03/10 10:00"},
                 {"count", 2},
                 {"state", "finished"},
                 {"results", Json::array({Json{{"recipient", "09121234567"}, {"state", "accepted"}},
                                          Json{{"recipient", "09351234567"}, {"state", "unknown"}}})}}})}};
        panel.on("POST", QStringLiteral("/native-backup/salon-sms/status"), FakeReply::json(status));
        // The answer to the step before sending. The service is given no answer for the sending
        // itself, and the dialog is closed without being accepted.
        panel.on("POST", QStringLiteral("/native-backup/salon-sms/prepare"),
                 FakeReply::json(Json{{"ok", true},
                                      {"id", "r-1"},
                                      {"sender", "3000123456"},
                                      {"count", 1},
                                      {"recipients", Json::array({"09121234567"})},
                                      {"text", "Sara جان، نوبت شما فردا ساعت ۱۰ است."},
                                      {"message", "هزینه تقریبی: ۱ پیامک"}}));
        // Takes the place of the owner's account: it gives the address of the local panel and a
        // fixed token, so no sign-in has to run before the page can ask for its status.
        class ScreenshotOwner : public SmsOwnerAccount {
        public:
            explicit ScreenshotOwner(QUrl base) : m_base(std::move(base)) {}
            QUrl endpoint() const override { return m_base; }
            QCoro::Task<QString> token() const override { co_return QStringLiteral("screenshot-token"); }

        private:
            QUrl m_base;
        };
        // Held for the whole program and not by the page, so it has to be taken back at the end of
        // the block, before the panel it points to is gone.
        SalonSms::setOwnerAccount(
            std::make_shared<ScreenshotOwner>(panel.url(QStringLiteral("/native-backup/"))));
        // The owner's account counts as linked here; its own dialog belongs to the backup pages.
        auto* sms = new SalonSmsScreen(QStringLiteral("09121234567"),
                                       QStringLiteral("Sara جان، نوبت شما فردا ساعت ۱۰ است."),
                                       [](QWidget*) -> QCoro::Task<bool> { co_return true; });
        pushed.push_back(shootPushed(&window, shell, sms, QStringLiteral("salon_sms"),
                                     [&] { return sms->isConnected() && !sms->isBusy(); }));
        // The consent is ticked to show the dialog ready for sending; shootOpenedDialog then
        // rejects it.
        shootOpenedDialog(
            sms, find<QAbstractButton>(sms, "smsPreview"), QStringLiteral("salon_sms_send_dialog"),
            [](FormDialog* dialog) { find<QCheckBox>(dialog, "smsConsent")->setChecked(true); });
        shell->navigator()->popToFirst();
        // Lets the page that was popped finish its last turns before the account is taken away.
        settle([] { return true; });
        SalonSms::setOwnerAccount(nullptr);
    }
    // ==== end of online booking, the return campaign and the SMS panel ====

    // ---- The keyboard's marks: what has the keyboard, at both widths ----
    {
        // Keyboard focus is given in the active window, so without this the widgets below would
        // not get it and no mark would be drawn.
        window.activateWindow();
        settle([&] { return window.isActiveWindow(); });
        // keys: pressed once the keyboard is on the target (Tab on to a card's own button).
        const auto shootMark = [&](const QString& name, const std::function<QWidget*()>& target,
                                   const QList<Qt::Key>& keys = {}) {
            for (const int width : {700, 1180}) {
                window.resize(width, 700);
                settle([&] { return shell->width() == width; });
                // Asked after the width has settled, because the widget can be another one at each
                // size: the customers page shows a list when narrow and a table when wide.
                QWidget* widget = target();
                if (!widget) {
                    QTextStream(stderr) << "nothing to mark for " << name << '\n';
                    ++g_failures;
                    return;
                }
                // Arriving anew, as at the other width: a list starts on its card, not its button.
                if (widget->hasFocus()) {
                    widget->clearFocus();
                }
                // The mark shows for a focus that came by the keyboard, so the focus is moved in
                // that manner and not by a plain setFocus.
                moveKeyboardTo(widget);
                settle([widget] { return widget->hasFocus(); });
                for (const Qt::Key key : keys) {
                    // Sent to the window and not to the widget, so the key takes the usual way and
                    // Tab can move the focus on from there.
                    QTest::keyClick(window.windowHandle(), key);
                }
                settle([] { return true; });
                save(&window, QStringLiteral("keyboard_%1_%2").arg(name).arg(width));
            }
        };
        auto* home = shootDestination<HomeScreen>(
            &window, shell, 0, QStringLiteral("keyboard_home"),
            [](HomeScreen* screen) { return screen->findChild<QWidget*>(QStringLiteral("todayLine")); });
        // Looked up in the shell on each pass; entry 2 is the one that opens the customers.
        shootMark(QStringLiteral("menu"), [&] { return shell->findChildren<ShellNavEntry*>().at(2); });
        shootMark(QStringLiteral("quick_action"),
                  [&] { return home->findChild<QWidget*>(QStringLiteral("quickAction")); });
        shootMark(QStringLiteral("text_button"),
                  [&] { return home->findChild<QWidget*>(QStringLiteral("allToday")); });
        shootMark(QStringLiteral("card"),
                  [&] { return home->findChild<QWidget*>(QStringLiteral("todayLine")); });
        auto* day = shootDestination<AppointmentsScreen>(&window, shell, 1,
                                                         QStringLiteral("keyboard_appointments"), hasTiles);
        shootMark(QStringLiteral("icon_button"),
                  [&] { return day->findChild<QWidget*>(QStringLiteral("previousDayButton")); });
        shootMark(QStringLiteral("chip"),
                  [&] { return day->findChild<QWidget*>(QStringLiteral("timelineButton")); });
        shootMark(QStringLiteral("list_row"), [&] { return day->findChild<TileListView*>(); });
        // The same list as in the shot before. One Tab more leads from the row to the button on
        // it.
        shootMark(QStringLiteral("row_button"), [&] { return day->findChild<TileListView*>(); },
                  {Qt::Key_Tab});
        shootMark(QStringLiteral("floating_button"),
                  [&] { return day->findChild<QWidget*>(QStringLiteral("newAppointmentButton")); });
        auto* bookingPage = shootDestination<OnlineBookingScreen>(
            &window, shell, int(ShellSection::OnlineBooking), QStringLiteral("keyboard_online_booking"),
            // Its form is made on turns after it shows: the keyboard comes to it once it stands.
            [](OnlineBookingScreen* screen) {
                // With nothing focused the holder is null, isAncestorOf gives false, and the mark
                // is not asked about.
                QWidget* holder = QApplication::focusWidget();
                return screen->isAncestorOf(holder) && keyboardMarkShown(holder);
            });
        shootMark(QStringLiteral("check_box"),
                  [&] { return bookingPage->findChild<QWidget*>(QStringLiteral("bookingEnabled")); });
        shell->navigator()->popToFirst();
        auto* tabs = new CommercialManagementScreen;
        pushed.push_back(
            shootPushed(&window, shell, tabs, QStringLiteral("keyboard_commerce"), [] { return true; }));
        shootMark(QStringLiteral("tab_bar"), [&] { return tabs->findChild<QTabBar*>(); });
        shell->navigator()->popToFirst();
        auto* customerPage = shootDestination<CustomersScreen>(
            &window, shell, 2, QStringLiteral("keyboard_customers"), [](CustomersScreen* screen) {
                // The table is read at both widths, also where the list is in front, so it has to
                // exist and have its rows even when narrow.
                return screen->findChild<QTableView*>()->model()->rowCount() > 0;
            });
        // Chooses by what the page shows at the moment, since a hidden view could not take the
        // keyboard.
        shootMark(QStringLiteral("table_row"), [&] {
            return customerPage->showsTable()
                       ? customerPage->findChild<QWidget*>(QStringLiteral("customerTable"))
                       : customerPage->findChild<QWidget*>(QStringLiteral("customerList"));
        });
        auto* staffList =
            shootDestination<StaffScreen>(&window, shell, 6, QStringLiteral("keyboard_staff"), hasTiles);
        // A question that cannot be undone opens on its safe button, its ring showing.
        const int fixed = tileTitles(staffList).indexOf(QStringLiteral("شیما بهرامی"));
        // The name has to match a title in full. The index is -1 when the member is not on the
        // list, and then this part is left out.
        if (fixed >= 0) {
            auto* rows = staffList->findChild<TileListView*>();
            rows->openMenu(fixed);
            settle([&] { return rows->rowMenu()->isVisible(); });
            // Triggering the entry brings up the question and does not yet deactivate anyone. The
            // question is closed without a yes, so the member stays as before.
            rows->rowMenu()->findChild<QAction*>(QStringLiteral("deactivate"))->trigger();
            FormDialog* confirm = nullptr;
            settle([&] { return (confirm = staffList->findChild<FormDialog*>()) && confirm->isVisible(); });
            if (confirm) {
                save(confirm, QStringLiteral("keyboard_irreversible_confirmation"));
                closeDialog(staffList, confirm);
            }
        }
    }
    // ---- end of the keyboard's marks

    // ---- Backup: the page, the owner's number dialog and the backup name dialog ----
    {
        // The page is shown as it stands when the width has settled; there is nothing in it that
        // the shot waits for.
        auto* backup =
            shootDestination<BackupScreen>(&window, shell, int(ShellSection::Backup),
                                           QStringLiteral("backup"), [](BackupScreen*) { return true; });
        // The refusal takes longer than the short pause after prepare, so prepare itself waits for
        // the error. The number is typed in Persian digits.
        shootOpenedDialog(backup, backup->ownerButton(), QStringLiteral("backup_owner_refused"),
                          [](FormDialog* dialog) {
                              auto* owner = static_cast<BackupAccountDialog*>(dialog);
                              owner->phoneField()->setText(QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"));
                              owner->acceptButton()->click();
                              settle([owner] { return !owner->error().isEmpty(); });
                          });
        auto* name = new BackupNameDialog(QStringLiteral("پشتیبان ژوک 1404-09-23"), backup);
        shootDialog(name, QStringLiteral("backup_name"));
        auto* refused = new BackupNameDialog(QStringLiteral("Salon: March?"), backup);
        // Not done through shootDialog, which leaves no step between opening and saving: here the
        // name has to be refused first. The colon and the question mark are signs that Windows
        // does not allow in file names.
        refused->open();
        refused->acceptButton()->click();
        settle([refused] { return !refused->error().isEmpty(); });
        save(refused, QStringLiteral("backup_name_refused"));
        refused->reject();
        // Deleted here by hand, as shootDialog would have done.
        refused->deleteLater();
        shell->navigator()->popToFirst();
    }
    // ---- end of backup

    // ---- shared account: each phase of the sign-in gate, then the shell under the account bar
    {
        // Declared before the app of this block, which is deleted at the end of the block while
        // the rig still stands.
        SharedModeRig rig;
        SharedAccountFixture& account = rig.account;
        // A second app in a window of its own, next to the one used so far. It has no parent, so
        // it has to be deleted by hand.
        auto* shared = new BeautySalonApp(AppMode::SharedAccount);
        shared->resize(1180, 700);
        shared->show();
        auto* gate = find<WebAccountGate>(shared);
        // Saved without a wait, because the first turns of the event loop would already lead on
        // from the loading phase.
        save(shared, QStringLiteral("shared_loading"));
        settle([&] { return gate->phase() == WebAccountGate::Phase::Login; });
        // The number breaks off after three digits, so it is refused on the page itself. The shot
        // can follow the click without waiting, and no request needs an answer yet.
        typeText(gate->signInPage()->phoneField(), QStringLiteral("+98 912"));
        find<QAbstractButton>(shared, "requestCodeButton")->click();
        save(shared, QStringLiteral("shared_login_bad_phone"));
        // Put in place before the button is pressed, as the request goes out with the click. The
        // number is now whole, in Persian digits and with spaces.
        account.api.answerPost(QStringLiteral("/auth/request"), Json{{"challenge_id", "challenge-1"}});
        gate->signInPage()->phoneField()->setText(QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"));
        find<QAbstractButton>(shared, "requestCodeButton")->click();
        settle([&] { return gate->phase() == WebAccountGate::Phase::Otp; });
        // Five digits, one fewer than the code typed further down, so the page stays in this phase
        // and can be shown at both widths.
        typeText(gate->signInPage()->codeField(), QStringLiteral("۱۲۳۴۵"));
        find<QAbstractButton>(shared, "enterButton")->click();
        save(shared, QStringLiteral("shared_otp"));
        shared->resize(700, 700);
        settle([&] { return gate->width() == 700; });
        save(shared, QStringLiteral("shared_otp_700"));
        shared->resize(1180, 700);

        // A kept command that cannot be read: the error phase with its way out.
        account.channel.storedSlots.insert(QStringLiteral("command-pending"), QStringLiteral("[1]"));
        // The session that the gate reads after the code was accepted. It has to be there, along
        // with the answer below, before the button is pressed.
        account.api.setSession(Json{{"authenticated", true},
                                    {"device_id", "device-1"},
                                    {"server_instance", "s-1"},
                                    {"database_generation", 1},
                                    {"data_revision", 1},
                                    {"phone", "09121234567"},
                                    {"storage_epoch", std::string(32, 'e')}});
        account.api.answerPost(QStringLiteral("/auth/complete"), Json::object());
        gate->signInPage()->codeField()->setText(QStringLiteral("۱۲۳۴۵۶"));
        find<QAbstractButton>(shared, "enterButton")->click();
        // The sign-in itself goes through; it is the stored text [1] that leads to the error,
        // because it is no command that could be taken up again.
        settle([&] { return gate->phase() == WebAccountGate::Phase::Error; });
        save(shared, QStringLiteral("shared_error"));
        shared->resize(700, 700);
        settle([&] { return gate->width() == 700; });
        save(shared, QStringLiteral("shared_error_700"));
        shared->resize(1180, 700);

        // With the unreadable entry gone, the same button that would have failed again now leads
        // to the shell.
        account.channel.storedSlots.remove(QStringLiteral("command-pending"));
        find<QAbstractButton>(shared, "retryButton")->click();
        // The phase alone is not enough, as the steps below use the shell, so its pointer is
        // awaited too.
        settle([&] { return gate->phase() == WebAccountGate::Phase::Ready && gate->shell(); });
        BookingNoticeBoard::instance().setNotice(BookingNotice{
            QStringLiteral("رزرو آنلاین تازه"), QStringLiteral("Sara Ahmadi — فردا ساعت ۱۰:۳۰، کوتاهی مو")});
        settle([] { return true; });
        save(shared, QStringLiteral("shared_ready"));
        shared->resize(700, 700);
        settle([&] { return gate->width() == 700; });
        save(shared, QStringLiteral("shared_ready_700"));

        // The shared backup page with a refused download on its message line.
        QTemporaryDir saves;
        // The answer serves for any file question from here on, so no real chooser opens. It holds
        // a reference to the folder above and is taken back before that folder goes.
        FileChooser::setAnswer(
            [&saves](const FileRequest&) { return saves.filePath(QStringLiteral("backup.db")); });
        // The download is answered with 404, so the page has a refusal to report. It is set before
        // the button is pressed.
        account.api.web().on("GET", FakeSharedAccountApi::path(QStringLiteral("/backup/download")),
                             FakeReply::json(Json{{"ok", false}}, 404));
        // The helper takes the window and the shell as arguments, so it works for this second app
        // too.
        auto* backupPage = shootDestination<SharedBackupScreen>(
            shared, gate->shell(), int(ShellSection::Backup), QStringLiteral("shared_backup"),
            [](SharedBackupScreen*) { return true; });
        // Pressed once, before the loop. Both pictures show the same message, so the wait in the
        // first pass covers the download and in the second just the new width.
        backupPage->downloadButton()->click();
        for (const int width : {700, 1180}) {
            shared->resize(width, 700);
            settle([&] {
                return gate->width() == width && !backupPage->isBusy() && !backupPage->message().isEmpty();
            });
            save(shared, QStringLiteral("shared_backup_refused_%1").arg(width));
        }
        FileChooser::setAnswer({});
        // The board is shared by the whole program, so the notice would outlast this app if it
        // were not cleared.
        BookingNoticeBoard::instance().setNotice(std::nullopt);
        // Deleted while the rig with its channel and its fake service is still alive, since the
        // app may use them until its end.
        delete shared;
    }
    // The rig brought a channel of its own, which ended with the block. The first window is still
    // open until main returns, so the channel it started with is put back.
    NativeChannel::setRunning(&channel);
    // ---- end of shared account

    return g_failures == 0 ? 0 : 1;
}
