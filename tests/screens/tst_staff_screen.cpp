/*
 * Drives the staff list, its row menus and its dialogs the way a user does, by mouse and keyboard,
 * and checks both what is shown and what is stored. Each test starts with a pinned clock and a
 * fresh local database; those that need a second device first switch to the shared account, write
 * to its store directly and then publish a revision to make the page read again. Members are added
 * before the page is opened, or behind its back to prove that it reloads. Because answers arrive
 * later, the tests wait for a visible result before they read the database.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include "core/clock.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "screens/staff/new_staff_dialog.h"
#include "screens/staff/staff_account_screen.h"
#include "screens/staff/staff_commission_screen.h"
#include "screens/staff/staff_edit_dialog.h"
#include "screens/staff/staff_screen.h"
#include "support/failing_database_factory.h"
#include "support/keyboard_walk.h"
#include "support/salon_fixture.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/jalali_date_picker.h"
#include "ui/keyboard_policy.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/row_button.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {

// Tuesday 1404/01/05.
const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));

// Midnight at the start of the day in the text form that contract dates are stored in, so the
// tests can compare start_at and end_at as plain strings.
QString isoDay(int year, int month, int day) {
    return isoLocalText(QDate(year, month, day).startOfDay());
}

}  // namespace

class StaffScreenTest : public QObject {
    Q_OBJECT

private:
    // Together these make up one test's surroundings. Either m_db or m_shared holds the data, not
    // both, and the navigator with its pages must go before the store they read from.
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<SharedSeededScreen> m_shared;
    std::unique_ptr<Navigator> m_navigator;
    // Set by openScreen, which hands the page to the navigator. It must not be used once that
    // navigator is reset, until openScreen has run again.
    StaffScreen* m_screen = nullptr;

    // The store in use now, shared if there is one. The helpers below go through here, so the same
    // addStaff or staffRow serves both kinds of account.
    AppDatabase& db() { return m_shared ? m_shared->store() : m_db->store(); }
    // From here on the shared account runs, its data on the fake server.
    void useSharedAccount() {
        // The local database is closed before the shared one is set up. Call this before adding
        // members or opening the page: whatever was added earlier stays in the store given up
        // here.
        m_db.reset();
        m_shared = std::make_unique<SharedSeededScreen>(kNow);
    }
    SqlDatabase& sql() { return *db().database(); }

    // Makes a new navigator each time, so a test can open the page a second time over another
    // database. Reading the list takes a moment, and callers wait for its titles or its
    // placeholder.
    void openScreen() {
        m_navigator = std::make_unique<Navigator>();
        m_screen = new StaffScreen;
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(800, 600);
        m_navigator->show();
    }
    // The amount is a percent for "percent" and a monthly sum in toman for "fixed" and "rent". Pay
    // that needs a contract starts on 1 March, before the pinned today, so that contract is
    // already running when a test changes it.
    qint64 addStaff(const QString& name, const QString& type, double amount) {
        return StaffRoster(db()).addStaff(newStaffMember(name, type, amount, QDate(2025, 3, 1).startOfDay()));
    }
    // Found by name, so a test must keep its names distinct. With no such member the row is empty.
    Row staffRow(const QString& name) {
        return sql().rawQuery("SELECT * FROM staff WHERE name = ?", {name}).value(0);
    }
    // The rows come in no set order; a test that expects more than one contract runs its own query
    // sorted by start_at.
    Rows contracts(const QString& name) {
        return sql().rawQuery(
            "SELECT c.* FROM staff_contracts c JOIN staff s ON s.id = c.staff_id WHERE s.name = ?", {name});
    }
    // The last entry of the member's menu; empty while the list reloads.
    QString lastMenuLabel(const QString& name) {
        const QStringList labels = menuLabels(menuOf(name));
        return labels.isEmpty() ? QString() : labels.constLast();
    }

    // The member hides the free function of the same name, so the call needs the leading :: to
    // reach it.
    RowMenu menuOf(const QString& name) { return ::menuOf(m_screen, name); }

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees the
    // members another one added.
    void init() {
        m_clock = std::make_unique<PinnedClock>(kNow);
        m_db = std::make_unique<ScopedAppDatabase>();
    }
    // Takes things down in the reverse order of their making: first the pages, then the store they
    // use, and the clock last.
    void cleanup() {
        m_navigator.reset();
        m_shared.reset();
        m_db.reset();
        m_clock.reset();
    }

    // The members are added in an order other than the expected one, so a list that merely kept
    // the order of adding would fail. The inactive member is still listed.
    void listAndMenus() {
        addStaff("پریا", "rent", 8000000);
        addStaff("الهام", "percent", 30);
        addStaff("بهار", "fixed", 0);
        StaffRoster(db()).setStaffActive(addStaff("ژاله", "percent", 12.5), false);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"الهام", "بهار", "پریا", "ژاله"}));

        QStringList subtitles;
        for (const QString& name : tileTitles(m_screen)) {
            subtitles << tileSubtitle(m_screen, name);
        }
        // A percent is shown with one decimal even when whole, 30 as 30.0, while a monthly amount
        // is shown without decimals or separators.
        QCOMPARE(subtitles, (QStringList{"پورسانت 30.0٪", "حقوق ثابت 0 تومان", "اجاره صندلی 8000000 تومان",
                                         "پورسانت 12.5٪"}));
        // The entry for a member's own service commissions is offered to commission staff and not
        // to the salaried member. The last entry follows the active state. The local account has
        // no edit entry; sharedEditAndRefresh shows it for the shared one.
        QCOMPARE(menuLabels(menuOf("الهام")),
                 (QStringList{"حساب و تسویه", "پورسانت اختصاصی خدمات", "غیرفعال کردن"}));
        QCOMPARE(menuLabels(menuOf("بهار")), (QStringList{"حساب و تسویه", "غیرفعال کردن"}));
        QCOMPARE(menuLabels(menuOf("ژاله")),
                 (QStringList{"حساب و تسویه", "پورسانت اختصاصی خدمات", "فعال کردن"}));

        // A tile opens the staff member's performance page; closing their account reloads the list.
        QVERIFY(clickTile(m_screen, "پریا"));
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("عملکرد پریا"));
        m_navigator->pop();
        QVERIFY(chooseMenuEntry(menuOf("الهام"), "commission"));
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("پورسانت خدمات • الهام"));
        QVERIFY(qobject_cast<StaffCommissionScreen*>(m_navigator->currentPage()));
        m_navigator->pop();
        QVERIFY(chooseMenuEntry(menuOf("بهار"), "account"));
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("حساب بهار"));
        QVERIFY(qobject_cast<StaffAccountScreen*>(m_navigator->currentPage()));
        // Added behind the open account page. The name sorts before the others, so it can come
        // first only if leaving that page made the list read again.
        addStaff("آوا", "percent", 10);
        m_navigator->pop();
        QTRY_COMPARE(tileTitles(m_screen).value(0), QString("آوا"));
    }

    // From the keyboard: Tab from a member's card reaches its "⋮", Enter opens its menu on its first
    // entry, and once the account it opened is left with Esc the keyboard is back on that member's
    // "⋮", though the list was read again (a member added above it meanwhile).
    void accountFromTheKeyboardGivesTheCardBack() {
        addStaff("الهام", "percent", 30);
        addStaff("بهار", "fixed", 0);
        openScreen();
        QWidget* window = m_navigator.get();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"الهام", "بهار"}));
        auto* list = m_screen->findChild<TileListView*>();
        moveKeyboardTo(list);
        // The list starts on its first row, so one step down reaches the second member. A keyboard
        // that merely fell back to the first row after the reload would then be noticed.
        pressInWindow(window, Qt::Key_Down);
        QCOMPARE(list->currentIndex().data().toString(), QString("بهار"));
        pressInWindow(window, Qt::Key_Tab);
        QVERIFY(keyboardOnRowButton(list));
        pressInWindow(window, Qt::Key_Return);
        QTRY_VERIFY(list->rowMenu()->isVisible());
        // The open menu is a popup window of its own, so the key is sent to it and not to the
        // navigator's window.
        QTest::keyClick(list->rowMenu(), Qt::Key_Return);
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("حساب بهار"));
        QTRY_VERIFY(m_navigator->currentPage()->isAncestorOf(keyboardHolder(window)));

        // This member lands above the others and moves the remembered one from row 1 to row 2, so
        // the list has to find the member again and not the row number.
        addStaff("آوا", "percent", 10);
        pressInWindow(window, Qt::Key_Escape);
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"آوا", "الهام", "بهار"}));
        QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(list));
        QTRY_COMPARE(list->currentIndex().data().toString(), QString("بهار"));
        QVERIFY(keyboardMarkShown(list));
        // On the "⋮" the account was opened from.
        QVERIFY(keyboardOnRowButton(list));
    }

    // Covers both faces of the placeholder: the sentence for a salon without staff and the error
    // of a failed read. They need two pages over two openings of the database.
    void emptyAndFailedList() {
        openScreen();
        auto* placeholder = m_screen->findChild<PlaceholderView*>("staffPlaceholder");
        QTRY_COMPARE(placeholder->message(), StaffScreen::emptySentence());
        // The page goes before its database is closed, and the folder is noted before m_db is
        // gone, so the failing factory can open the same place again.
        m_navigator.reset();

        const QString folder = m_db->folder();
        m_db.reset();
        auto failing =
            std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>(folder));
        m_db = std::make_unique<ScopedAppDatabase>(failing);
        // Asks for the database while queries still work, so that opening it is not what fails.
        // The failure switched on next meets the list's own read.
        db().database();
        failing->failMethod("query", "disk I/O error");
        openScreen();
        // Looked up again, because the first placeholder went with the first navigator.
        placeholder = m_screen->findChild<PlaceholderView*>("staffPlaceholder");
        QTRY_COMPARE(placeholder->state(), PlaceholderView::State::Error);
        QCOMPARE(placeholder->message(), QString("خطا در دریافت پرسنل: DatabaseException(disk I/O error)"));
    }

    // Amounts are given as typed, with Persian digits, either kind of thousands separator, or a
    // fraction. On a refused row the last three columns are placeholders: newStaff returns before
    // it reads them.
    void newStaff_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("pickFirstOfMonth");
        QTest::addColumn<QString>("refusal");  // the snack bar, empty when saved
        QTest::addColumn<double>("commission");
        QTest::addColumn<qint64>("monthly");
        QTest::addColumn<QString>("contractStart");  // empty: no contract

        QTest::newRow("percent with a fraction") << " سمیرا "
                                                 << "percent"
                                                 << "12.5" << false << "" << 12.5 << qint64(0) << "";
        QTest::newRow("fixed from today, persian digits and separators")
            << "سمیرا"
            << "fixed"
            << "۱۲٬۰۰۰٬۰۰۰" << false << "" << 0.0 << qint64(12000000) << isoDay(2025, 3, 25);
        // Picking the first day of the month moves the start from 1404/01/05 back to 1404/01/01,
        // which is 21 March 2025.
        QTest::newRow("rent from a picked day")
            << "سمیرا"
            << "rent"
            << "5,000,000" << true << "" << 0.0 << qint64(5000000) << isoDay(2025, 3, 21);
        // A fraction is fine for a percent but not for a monthly sum, so the same 12.5 is saved in
        // the first row and refused here.
        QTest::newRow("fixed with a fraction")
            << "سمیرا"
            << "fixed"
            << "12.5" << false << "ثبت انجام نشد: Bad state: درصد یا مبلغ واردشده معتبر نیست." << 0.0
            << qint64(0) << "";
        QTest::newRow("unreadable") << "سمیرا"
                                    << "percent"
                                    << "abc" << false
                                    << "ثبت انجام نشد: Bad state: درصد یا مبلغ واردشده معتبر نیست." << 0.0
                                    << qint64(0) << "";
        // This refusal is for amounts that can be read but break a rule, such as 150 percent, and
        // for a name that is blank once trimmed. Text that is no usable amount gets the other
        // sentence.
        const QString storeRefusal =
            "ثبت انجام نشد: Invalid argument(s): نام، درصد (۰ تا ۱۰۰) یا مبلغ پرسنل نامعتبر است.";
        QTest::newRow("percent above 100") << "سمیرا"
                                           << "percent"
                                           << "150" << false << storeRefusal << 0.0 << qint64(0) << "";
        QTest::newRow("empty name") << "  "
                                    << "rent"
                                    << "100" << false << storeRefusal << 0.0 << qint64(0) << "";
    }
    // Fills in the dialog as a user would, checks how its fields follow the work type, saves, and
    // then looks either for the refusal with nothing stored or for the member and the contract in
    // the database.
    void newStaff() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, amount);
        QFETCH(bool, pickFirstOfMonth);
        QFETCH(QString, refusal);
        QFETCH(double, commission);
        QFETCH(qint64, monthly);
        QFETCH(QString, contractStart);
        openScreen();
        QTRY_COMPARE(m_screen->findChild<PlaceholderView*>("staffPlaceholder")->message(),
                     StaffScreen::emptySentence());

        clickOn(m_screen->findChild<QWidget*>("newStaffButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("پرسنل جدید"));
        auto* amountField = dialog->findChild<QLineEdit*>("staffAmount");
        QCOMPARE(amountField->text(), QString("0"));
        typeText(dialog->findChild<QWidget*>("staffName"), name);
        // The field starts out holding 0, so its text is replaced. The amount goes in before the
        // work type is chosen, which lets the next checks show that changing the type leaves it
        // alone.
        retype(amountField, amount);
        // The amount's caption and the contract row follow the work type; the amount stays.
        auto* typeBox = dialog->findChild<QComboBox*>("staffWorkType");
        QCOMPARE(typeBox->currentData().toString(), QString("percent"));
        typeBox->setCurrentIndex(typeBox->findData(type));
        QCOMPARE(amountField->text(), amount);
        // The caption is found through its buddy link, the one that ties a label to its field, so
        // the check also proves that the label belongs to the amount.
        const QLabel* caption = nullptr;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            caption = label->buddy() == amountField ? label : caption;
        }
        const QHash<QString, QString> captions = {{"percent", "درصد پورسانت"},
                                                  {"fixed", "مبلغ ماهانه (تومان)"},
                                                  {"rent", "اجاره ماهانه صندلی (تومان)"}};
        QCOMPARE(caption->text(), captions.value(type));
        auto* contractButton = dialog->findChild<QAbstractButton*>("contractStartButton");
        // A commission member has no contract, so the start date is offered only for a salary or
        // rent, with today already filled in.
        QCOMPARE(contractButton->isVisible(), type != "percent");
        if (type != "percent") {
            QCOMPARE(contractButton->text(), QString("شروع قرارداد: 1404/01/05"));
        }
        if (pickFirstOfMonth) {
            clickOn(contractButton);
            auto* picker = waitForDialog<JalaliDatePickerDialog>(dialog);
            QVERIFY(picker);
            // Index 0 of the day box is day 1; month and year stay as the picker opened them.
            picker->findChild<QComboBox*>("day")->setCurrentIndex(0);
            QVERIFY(clickButton(picker, "تأیید"));
            QTRY_COMPARE(contractButton->text(), QString("شروع قرارداد: 1404/01/01"));
        }
        QVERIFY(clickButton(dialog, "ذخیره"));

        if (!refusal.isEmpty()) {
            QTRY_COMPARE(currentSnackBarText(m_screen), refusal);
            // A refusal must leave nothing half done: no staff row may exist, whichever check
            // turned the input down.
            QCOMPARE(sql().rawQuery("SELECT id FROM staff").size(), 0);
            return;
        }
        // The name is shown and stored without its outer spaces, so from here on the member is
        // looked up by the trimmed name.
        QTRY_COMPARE(tileTitles(m_screen), QStringList{name.trimmed()});
        const Row row = staffRow(name.trimmed());
        QCOMPARE(rowText(row, u"work_type"), type);
        QCOMPARE(rowReal(row, u"commission_value"), commission);
        // A monthly sum goes to the column of its own work type and the other stays 0: a salary of
        // 12,000,000 leaves monthly_rent at 0, and a percent leaves both at 0.
        QCOMPARE(rowInt(row, u"fixed_salary"), type == "fixed" ? monthly : 0);
        QCOMPARE(rowInt(row, u"monthly_rent"), type == "rent" ? monthly : 0);
        const Rows stored = contracts(name.trimmed());
        QCOMPARE(stored.size(), contractStart.isEmpty() ? 0 : 1);
        if (!contractStart.isEmpty()) {
            // The contract begins at midnight of the chosen day, not at the pinned 10:00, and has
            // no end while it runs.
            QCOMPARE(rowText(stored.at(0), u"start_at"), contractStart);
            QCOMPARE(rowInt(stored.at(0), u"monthly_amount"), monthly);
            QCOMPARE(rowText(stored.at(0), u"kind"), type);
            QVERIFY(stored.at(0).value(u"end_at").isNull());
        }
    }

    // Both staff dialogs open with the keyboard in the name, and Tab goes through their fields in the
    // order shown (the note below the contract's start or the change date), then the buttons.
    void staffDialogsTabAsShown() {
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        // The layout direction belongs to the whole application. The guard puts it back even when
        // a failed check leaves the function early, so later tests are not affected.
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        addStaff("بهار", "fixed", 5000000);
        QWidget parent;
        parent.show();
        auto* fresh = new NewStaffDialog(&parent);
        auto* type = fresh->findChild<QComboBox*>("staffWorkType");
        // A salary brings up the contract row, and editing a salaried member brings up the change
        // date, so the walk also passes through the fields a commission member would not have.
        type->setCurrentIndex(type->findData("fixed"));
        auto* edit = new StaffEditDialog(staffRow("بهار"), &parent);
        for (FormDialog* dialog : {static_cast<FormDialog*>(fresh), static_cast<FormDialog*>(edit)}) {
            dialog->open();
            QVERIFY(waitUntilActive(dialog));
            QCOMPARE(keyboardHolder(dialog), dialog->findChild<QWidget*>("staffName"));
            const QString mismatch = tabOrderMismatch(dialog);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            // Closed before the next turn, so the first dialog neither blocks the second one nor
            // keeps the keyboard from it.
            dialog->reject();
        }
    }

    // The amount of both staff dialogs steps with Up and Down, whatever it holds (a percent or toman),
    // as every number field does.
    void staffAmountStepsWithTheArrows_data() {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stepped");
        QTest::newRow("new, commission percent") << true << "percent" << int(Qt::Key_Up) << "1";
        QTest::newRow("new, monthly salary") << true << "fixed" << int(Qt::Key_Up) << "1";
        QTest::newRow("edited, commission percent as held")
            << false << "percent" << int(Qt::Key_Down) << "19.0";
        QTest::newRow("edited, chair rent") << false << "rent" << int(Qt::Key_Up) << "5000001";
    }
    void staffAmountStepsWithTheArrows() {
        QFETCH(bool, fresh);
        QFETCH(QString, type);
        QFETCH(int, key);
        QFETCH(QString, stepped);
        QWidget parent;
        parent.show();
        FormDialog* dialog = nullptr;
        if (fresh) {
            auto* added = new NewStaffDialog(&parent);
            auto* types = added->findChild<QComboBox*>("staffWorkType");
            types->setCurrentIndex(types->findData(type));
            dialog = added;
        } else {
            // The edit dialog is built straight from the stored row, so this needs neither the
            // staff list nor the shared account, whose menu offers editing.
            addStaff("بهار", type, type == "percent" ? 20 : 5000000);
            dialog = new StaffEditDialog(staffRow("بهار"), &parent);
        }
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        auto* amount = dialog->findChild<QLineEdit*>("staffAmount");
        // The dialog opens with the keyboard in the name, so the amount has to take it before a
        // key can step it.
        amount->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keyboardHolder(dialog), amount);
        pressInWindow(amount, key);
        QCOMPARE(amount->text(), stepped);
    }

    void deactivation_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("asks");
        QTest::newRow("percent asks nothing") << "percent" << false;
        QTest::newRow("fixed asks first") << "fixed" << true;
        QTest::newRow("rent asks first") << "rent" << true;
    }
    void deactivation() {
        QFETCH(QString, type);
        QFETCH(bool, asks);
        // An amount of 20 is valid for all three work types, as a percent or as a monthly sum, so
        // one member serves each row.
        addStaff("الهام", type, 20);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"الهام"});

        if (asks) {
            // Cancelling keeps the member active.
            QVERIFY(chooseMenuEntry(menuOf("الهام"), "deactivate"));
            FormDialog* confirm = waitForDialog(m_screen);
            QVERIFY(confirm);
            QCOMPARE(confirm->windowTitle(), QString("غیرفعال کردن پرسنل"));
            QVERIFY(clickButton(confirm, "انصراف"));
            QTRY_VERIFY(!confirm->isVisible());
            // Waits until pending database work is done. Without it, a write wrongly started by
            // the cancelled question could land after the check and go unnoticed.
            QVERIFY(databaseSettled());
            QCOMPARE(rowInt(staffRow("الهام"), u"active"), 1);
        }
        QVERIFY(chooseMenuEntry(menuOf("الهام"), "deactivate"));
        if (asks) {
            FormDialog* confirm = waitForDialog(m_screen);
            QVERIFY(confirm);
            QVERIFY(clickButton(confirm, "غیرفعال کردن"));
        }
        // The last entry changes only once the list has read the member again, so it marks the
        // moment when the stored row can be checked.
        QTRY_COMPARE(lastMenuLabel("الهام"), QString("فعال کردن"));
        QCOMPARE(rowInt(staffRow("الهام"), u"active"), 0);
        // An end date is the first moment no longer covered: midnight of 26 March keeps the whole
        // of 25 March inside the contract.
        if (type != "percent") {
            // The running contract ends with today.
            QCOMPARE(rowText(contracts("الهام").value(0), u"end_at"), isoDay(2025, 3, 26));
        }

        // Activation asks nothing and opens no contract.
        QVERIFY(chooseMenuEntry(menuOf("الهام"), "activate"));
        QTRY_COMPARE(lastMenuLabel("الهام"), QString("غیرفعال کردن"));
        QCOMPARE(rowInt(staffRow("الهام"), u"active"), 1);
        QVERIFY(!m_screen->findChild<FormDialog*>());
        // The single contract of a salaried member or renter is the one that deactivation ended;
        // activating the member again adds no second one.
        QCOMPARE(contracts("الهام").size(), type == "percent" ? 0 : 1);
    }

    // A member's menu opened while the member is active, then another device deactivates the member:
    // chosen before the list reads again, "غیرفعال کردن" asks as it said (a salaried member) and is
    // refused with a sentence, the member staying inactive; once the list has read again, the open
    // menu says "فعال کردن" and that is what its entry does.
    void entryDoesWhatItSaid_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("chosen on the stale list: refused") << "percent" << false;
        QTest::newRow("salaried, asked first, then refused") << "fixed" << false;
        QTest::newRow("the list read again: the entry activates") << "percent" << true;
    }
    void entryDoesWhatItSaid() {
        QFETCH(QString, type);
        QFETCH(bool, readAgain);
        // Comes before addStaff, so the member is stored in the shared account, the only one where
        // a change by another device can be announced.
        useSharedAccount();
        const qint64 id = addStaff("الهام", type, 20);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"الهام"});
        auto* list = m_screen->findChild<TileListView*>();
        QVERIFY(clickRowButton(list, 0));
        QTRY_VERIFY(list->rowMenu()->isVisible());
        QCOMPARE(list->rowMenu()->actions().constLast()->text(), QString("غیرفعال کردن"));

        // Stands for the other device. The store changes at once, but without a published revision
        // the page still shows the member as active.
        StaffRoster(db()).setStaffActive(id, false);
        if (readAgain) {
            m_shared->publishRevision();
            // The open menu is refilled in place. Waiting for the new action makes sure the choice
            // below is made on the refreshed menu.
            QTRY_VERIFY(list->rowMenu()->findChild<QAction*>("activate"));
            QCOMPARE(list->rowMenu()->actions().constLast()->text(), QString("فعال کردن"));
            QVERIFY(chooseShownEntry(list->rowMenu(), "activate"));
            QTRY_COMPARE(lastMenuLabel("الهام"), QString("غیرفعال کردن"));
            QCOMPARE(rowInt(staffRow("الهام"), u"active"), 1);
            return;
        }
        // No revision was published, so the menu still offers deactivation, and choosing it sends
        // exactly that. Were it treated as a plain switch, the member would come back to active.
        QVERIFY(chooseShownEntry(list->rowMenu(), "deactivate"));
        if (type != "percent") {
            FormDialog* confirm = waitForDialog(m_screen);
            QVERIFY(confirm);
            QVERIFY(clickButton(confirm, "غیرفعال کردن"));
        }
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("این پرسنل در حال حاضر غیرفعال است."));
        // The list shows the member as it now stands.
        QTRY_COMPARE(lastMenuLabel("الهام"), QString("فعال کردن"));
        QCOMPARE(rowInt(staffRow("الهام"), u"active"), 0);
    }

    // The shared account edits a member's details and pay; its list follows the server's data.
    void sharedEditAndRefresh() {
        useSharedAccount();
        addStaff("الهام", "percent", 30);
        const qint64 fixed = addStaff("بهار", "fixed", 5000000);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"الهام", "بهار"}));
        // On the shared account each member's menu also starts with an edit entry; the rest is as
        // in listAndMenus.
        QCOMPARE(menuLabels(menuOf("الهام")),
                 (QStringList{"ویرایش پرسنل", "حساب و تسویه", "پورسانت اختصاصی خدمات", "غیرفعال کردن"}));
        QCOMPARE(menuLabels(menuOf("بهار")), (QStringList{"ویرایش پرسنل", "حساب و تسویه", "غیرفعال کردن"}));

        QVERIFY(chooseMenuEntry(menuOf("الهام"), "edit"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("ویرایش پرسنل"));
        // The stored 30 is shown as 30.0. A percent has no contract to divide, so the dialog
        // offers no date for the change.
        QCOMPARE(dialog->findChild<QLineEdit*>("staffAmount")->text(), QString("30.0"));
        QVERIFY(!dialog->findChild<QWidget*>("pickChangeDate"));
        retype(dialog->findChild<QLineEdit*>("staffName"), " الهام رضایی ");
        // Persian digits with the Persian decimal mark are read as 42.5, and the spaces typed
        // around the name are dropped.
        retype(dialog->findChild<QLineEdit*>("staffAmount"), "۴۲٫۵");
        QVERIFY(clickButton(dialog, "ذخیره تغییرات"));
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"الهام رضایی", "بهار"}));
        QCOMPARE(tileSubtitle(m_screen, "الهام رضایی"), QString("پورسانت 42.5٪"));

        // A new amount for an active salaried member starts a new contract from the change day.
        QVERIFY(chooseMenuEntry(menuOf("بهار"), "edit"));
        dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("changeDate")->text(), QString("اعمال مبلغ جدید از: 1404/01/05"));
        retype(dialog->findChild<QLineEdit*>("staffAmount"), "6000000");
        QVERIFY(clickButton(dialog, "ذخیره تغییرات"));
        QTRY_COMPARE(tileSubtitle(m_screen, "بهار"), QString("حقوق ثابت 6000000 تومان"));
        const Rows stored = sql().rawQuery(
            "SELECT monthly_amount, start_at, end_at FROM staff_contracts "
            "WHERE staff_id = ? ORDER BY start_at",
            {fixed});
        // The old contract is kept and closed at midnight of 25 March, so 5,000,000 applies up to
        // the end of 24 March. The new one of 6,000,000 stays open-ended.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(rowText(stored.at(0), u"end_at"), isoDay(2025, 3, 25));
        QCOMPARE(rowInt(stored.at(1), u"monthly_amount"), qint64(6000000));
        QVERIFY(stored.at(1).value(u"end_at").isNull());

        // Another device adds a member: the list reloads on the shared revision.
        addStaff("آوا", "percent", 10);
        m_shared->publishRevision();
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"آوا", "الهام رضایی", "بهار"}));
    }

    // A member's menu is open while another device's change reads the list again: it stays open on
    // that member though another now stands before it, and its entry then changes that member; it
    // closes once its member is gone.
    void menuStaysOnItsMemberThroughASharedChange_data() {
        QTest::addColumn<bool>("gone");
        QTest::newRow("a member added before it") << false;
        QTest::newRow("its member gone") << true;
    }
    void menuStaysOnItsMemberThroughASharedChange() {
        QFETCH(bool, gone);
        useSharedAccount();
        // Both are commission members, so the deactivation chosen further down happens without a
        // question.
        addStaff("بهار", "percent", 20);
        const qint64 paria = addStaff("پریا", "percent", 10);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"بهار", "پریا"}));
        auto* list = m_screen->findChild<TileListView*>();
        // The menu belongs to the second row. Once a member is added in front, that row holds the
        // other commission member, and a menu tied to the row number would deactivate the wrong
        // one.
        QVERIFY(clickRowButton(list, 1));
        QTRY_VERIFY(list->rowMenu()->isVisible());

        if (gone) {
            // Removed straight from the table, so after the next read the menu has no member left
            // to act on.
            sql().execute("DELETE FROM staff WHERE id = ?", {paria});
        } else {
            addStaff("آوا", "percent", 10);
        }
        m_shared->publishRevision();
        if (gone) {
            QTRY_VERIFY(!list->rowMenu()->isVisible());
            QCOMPARE(tileTitles(m_screen), QStringList{"بهار"});
            return;
        }
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"آوا", "بهار", "پریا"}));
        QVERIFY(list->rowMenu()->isVisible());
        QVERIFY(chooseShownEntry(list->rowMenu(), "deactivate"));
        // Only the member the menu was opened on may change; the other two are checked because one
        // of them now stands in its old row.
        QTRY_COMPARE(rowInt(staffRow("پریا"), u"active"), 0);
        QCOMPARE(rowInt(staffRow("بهار"), u"active"), 1);
        QCOMPARE(rowInt(staffRow("آوا"), u"active"), 1);
    }

    // The first two rows fail on the amount, the third on a blank name and the last on the date.
    // The third sentence is the one newStaff_data expects too, here without the prefix of the
    // snack bar.
    void sharedEditRefused_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("percent above 100") << "percent"
                                           << "الهام"
                                           << "150"
                                           << "درصد باید بین صفر و ۱۰۰ باشد.";
        QTest::newRow("salary with a fraction") << "fixed"
                                                << "الهام"
                                                << "12.5"
                                                << "مبلغ معتبر و بدون اعشار وارد کنید.";
        QTest::newRow("store: empty name") << "percent"
                                           << "  "
                                           << "20"
                                           << "نام، درصد (۰ تا ۱۰۰) یا مبلغ پرسنل نامعتبر است.";
        QTest::newRow("store: contract starts later")
            << "rent"
            << "الهام"
            << "900000"
            << "قرارداد آینده ثبت شده است؛ تاریخ تغییر را پس از شروع آن انتخاب کنید.";
    }
    void sharedEditRefused() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        // The contract starts on 10 April, so in the last row a new rent from today, 25 March,
        // would begin before it. The starting amount of 20 is valid for all three work types.
        useSharedAccount();
        // A contract that starts after today: a new amount cannot apply from today.
        StaffRoster(db()).addStaff(newStaffMember("الهام", type, 20, QDate(2025, 4, 10).startOfDay()));
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"الهام"});
        const Row before = staffRow("الهام");

        QVERIFY(chooseMenuEntry(menuOf("الهام"), "edit"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("staffName"), name);
        retype(dialog->findChild<QLineEdit*>("staffAmount"), amount);
        QVERIFY(clickButton(dialog, "ذخیره تغییرات"));
        // A refusal stays inside the dialog: it remains open with the sentence, keeps what was
        // typed and can be saved again, so the user corrects the input instead of repeating it.
        QTRY_COMPARE(dialog->error(), message);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->acceptButton()->isEnabled());
        QCOMPARE(dialog->findChild<QLineEdit*>("staffAmount")->text(), amount);
        // The whole row is compared, so a name saved without its refused amount would be caught as
        // well.
        QCOMPARE(staffRow("الهام"), before);
    }

    // The account keeps the statement it read: the shared revision shows it again without reading it
    // again, and without making its parts anew (the keyboard stays on the action it was on).
    void sharedAccountKeepsItsStatement() {
        useSharedAccount();
        const qint64 id = addStaff("پریا", "rent", 1000000);
        // Opens the account page directly, without the staff list, so openScreen and m_screen play
        // no part here.
        auto* account = new StaffAccountScreen(id, "پریا");
        m_navigator = std::make_unique<Navigator>();
        m_navigator->replaceAll(account);
        m_navigator->show();
        QVERIFY(waitUntilActive(m_navigator.get()));
        QTRY_VERIFY(account->findChild<QWidget*>("balanceCard"));
        // A QPointer turns null when its widget is deleted. That is how the checks after the
        // revision can tell a card that was kept from one that was made anew.
        const QPointer<QWidget> shown = account->findChild<QWidget*>("balanceCard");
        const QString figure = shown->findChild<QLabel*>("figure")->text();
        const QPointer<QPushButton> settle = account->findChild<QPushButton*>("settleButton");
        // The contract has run since 1 March, so rent is already due and there is something to
        // settle; a disabled button could not take the keyboard.
        QVERIFY(settle->isEnabled());
        moveKeyboardTo(settle);
        QTRY_COMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(settle.get()));

        // Another device receives part of the rent that fell due at the end of Esfand.
        StaffAccounting(db()).settleStaff(id, 100000, "cash", "");
        m_shared->publishRevision();
        // Lets a read that the revision might have started finish first. The stored payment of
        // 100,000 would change the balance, so an unchanged figure then means that the statement
        // was not read again.
        QVERIFY(databaseSettled());
        QVERIFY(shown);
        QCOMPARE(shown->findChild<QLabel*>("figure")->text(), figure);
        QCOMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(settle.get()));
    }
};

VYR_TEST_MAIN(StaffScreenTest)
#include "tst_staff_screen.moc"
