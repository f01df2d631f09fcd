/*
 * Drives the commerce screen's packages, discount codes and loyalty club tabs with clicks and
 * keys, then checks both what the tabs show and what the database holds. init() builds a fresh
 * local salon; a test of the shared account destroys it and builds a shared one, and the helpers
 * follow whichever is alive. Dialogs are reached by pressing a button found by its object name, so
 * the screen must be shown before a button is pressed, and the club's list exists once its tab has
 * been chosen. Saves and reloads finish later than the click that starts them, so checks on their
 * results mostly retry.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "screens/commerce/commercial_management_screen.h"
#include "screens/commerce/discount_code_dialog.h"
#include "screens/commerce/discount_codes_tab.h"
#include "screens/commerce/loyalty_club_screen.h"
#include "screens/commerce/loyalty_member_list.h"
#include "screens/commerce/package_dialogs.h"
#include "screens/commerce/packages_tab.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/current_row.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/list_tile.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"

namespace {

// The time both fixtures are built with. The expiry rows in codeSubtitle_data() are chosen around
// it: 10 March 2025 is still ahead and 1 March is past, so moving this date can turn their
// expected texts round.
const QDateTime kNow(QDate(2025, 3, 2), QTime(12, 0));

// What a saved package row should hold. The test table wraps it in an optional, where an empty one
// means that no package may be stored.
struct StoredPackage {
    qint64 price = 0;
    qint64 validityDays = 0;
};

}  // namespace

// Lets the optional travel as a column of the test table and come back through QFETCH. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace and before the first
// use as a column type.
Q_DECLARE_METATYPE(std::optional<StoredPackage>)

class CommercialManagementScreenTest : public QObject {
    Q_OBJECT

private:
    // The local salon made by init(). Shared tests reset it before they create m_shared, so a test
    // body works with one fixture or the other.
    std::unique_ptr<SeededScreen> m_salon;
    // Empty unless a test switches to the shared account. Its mere presence redirects seed() and
    // store().
    std::unique_ptr<SharedSeededScreen> m_shared;
    // Set by openScreen() or by the test itself once it has a fixture to show it in; this class
    // does not delete it.
    CommercialManagementScreen* m_screen = nullptr;

    // The shared fixture wins when it exists, so helpers built on this, such as count(), need no
    // knowledge of the mode. One of the two fixtures must be alive.
    MoneySeed& seed() { return m_shared ? m_shared->seed() : m_salon->seed(); }
    AppDatabase& store() { return m_shared ? m_shared->store() : m_salon->store(); }
    // Reads the single value a query yields as an integer, so it serves for plain columns as well
    // as COUNT(*): the price_paid query below gives 2000000.
    qint64 count(const QString& sql) { return seed().db().rawQueryValue(sql).toLongLong(); }

    // Shows the screen in the local salon; tests of the shared account show it through m_shared
    // themselves.
    void openScreen(int tab = 0) {
        m_screen = new CommercialManagementScreen;
        QVERIFY(m_salon->show(m_screen, 900, 700));
        // Chosen after showing, because the codes and the club are built when their tab is first
        // selected.
        m_screen->tabs()->setCurrentIndex(tab);
    }
    // Finds the button by object name, clicks it and waits for the dialog it brings up. The tab
    // holding the button must already be the current one.
    FormDialog* press(const char* button) {
        clickOn(m_screen->findChild<QWidget*>(QString::fromLatin1(button)));
        return waitForDialog(m_screen);
    }
    static QLineEdit* field(FormDialog* dialog, const char* name) {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Replaces what the field held instead of adding to it: duplicateCodeIsRefusedInTheDialog()
    // types " summer10 " over " vip20 " and ends up with SUMMER10.
    static void fill(FormDialog* dialog, const char* name, const QString& text) {
        retype(field(dialog, name), text);
    }
    // Clicks the button as a user would, so the dialog's own checks on its fields run. It does not
    // wait for the save; callers retry on the error line, the closing or the stored data.
    static void accept(FormDialog* dialog) { QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton); }
    // The package's services with a quantity, as "title=quantity".
    QStringList packageLines(qint64 packageId) {
        QStringList lines;
        for (const Row& line : Catalogue(store()).packageServices(packageId)) {
            // A quantity of 0 counts as not being in the package. With a catalogue of 42 services
            // and two quantities set, the result is just two lines, such as Color=2 and S40=3.
            if (rowInt(line, PackageServiceColumn::quantity) != 0) {
                lines << rowText(line, PackageServiceColumn::title) + "=" +
                             rowText(line, PackageServiceColumn::quantity);
            }
        }
        return lines;
    }
    // Reads the club's model rather than its painted rows, so members scrolled out of sight are
    // included. Each text is the name, a space and the points as the model words them, in the
    // model's order. The club tab must have been opened first, or there is no list to find.
    QStringList points() {
        QStringList texts;
        const QAbstractItemModel* model = m_screen->findChild<QAbstractItemView*>("loyaltyMembers")->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            texts << index.data().toString() + " " + index.data(LoyaltyMemberModel::PointsRole).toString();
        }
        return texts;
    }

private slots:
    // Runs before each test and before each row of a test table, so no row sees what another one
    // stored. Cut goes in before Color on purpose for the order checks: the contents dialog lists
    // Color first.
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        seed().service("Cut", 300000);
        seed().service("Color", 900000);
    }
    // Runs after a failed test too, so whichever fixture was in use is gone before the next
    // init(). Resetting the empty one does nothing.
    void cleanup() {
        m_salon.reset();
        m_shared.reset();
    }

    // Each row has one of three outcomes: a stored package, a refusal sentence, or neither, when
    // the dialog saves nothing and gives no sentence to check.
    void newPackageReadsWhatIsTyped_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<std::optional<StoredPackage>>("stored");
        QTest::addColumn<QString>("refusal");
        // Digits and group separators of either script are read in the same dialog: "1,500,000"
        // becomes 1500000 and "۴۵" becomes 45.
        QTest::newRow("grouped price, Persian validity")
            << "Glow"
            << "1,500,000"
            << "۴۵" << std::optional<StoredPackage>({1500000, 45}) << "";
        // A validity left empty is not an error; the package is stored with 30 days.
        QTest::newRow("Persian grouped price, empty validity")
            << "Glow"
            << "۱٬۵۰۰٬۰۰۰"
            << "" << std::optional<StoredPackage>({1500000, 30}) << "";
        QTest::newRow("letters") << "Glow"
                                 << "یک میلیون"
                                 << "30" << std::optional<StoredPackage>()
                                 << NewPackageDialog::unreadablePriceSentence();
        // A fraction is refused as unreadable, neither cut to 1500 nor joined into 15005.
        QTest::newRow("decimal price")
            << "Glow"
            << "1500.5"
            << "30" << std::optional<StoredPackage>() << NewPackageDialog::unreadablePriceSentence();
        // "-۵" does read as a number, minus five, so it gets the sentence for negative prices and
        // not the one for unreadable ones.
        QTest::newRow("negative price")
            << "Glow"
            << "-۵"
            << "30" << std::optional<StoredPackage>() << NewPackageDialog::negativePriceSentence();
        // The price is fine here, so the refusal can come from the validity alone.
        QTest::newRow("negative validity")
            << "Glow"
            << "1000"
            << "-3" << std::optional<StoredPackage>() << NewPackageDialog::badValiditySentence();
        // Both expectations are empty, so the test skips its two branches and goes straight to
        // counting packages, which must be 0.
        QTest::newRow("blank title saves nothing") << "   "
                                                   << "1000"
                                                   << "30" << std::optional<StoredPackage>() << "";
    }
    // Fills the three fields, accepts, and follows the branch its row calls for before reading the
    // packages back from the store.
    void newPackageReadsWhatIsTyped() {
        QFETCH(QString, title);
        QFETCH(QString, price);
        QFETCH(QString, validity);
        QFETCH(std::optional<StoredPackage>, stored);
        QFETCH(QString, refusal);
        openScreen();
        FormDialog* dialog = press("newPackageButton");
        QVERIFY(dialog);
        fill(dialog, "packageTitle", title);
        fill(dialog, "packagePrice", price);
        fill(dialog, "packageValidity", validity);
        accept(dialog);
        // A refusal must leave the dialog open with its sentence, so that the user can correct
        // what was typed.
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(dialog->error(), refusal);
            QVERIFY(dialog->isVisible());
        } else if (stored) {
            // The new package's contents come next.
            FormDialog* contents = nullptr;
            // The lookup sits inside the retried condition because the contents dialog does not
            // exist yet at the first try. Its appearance also shows that the package was saved,
            // which is why the packages below are read without a retry.
            QTRY_VERIFY((contents = m_screen->findChild<PackageContentsDialog*>()) && contents->isVisible());
            contents->reject();
        }
        const Rows packages = Catalogue(store()).packages();
        // Closing the contents dialog unsaved does not undo the package: the first dialog has
        // already stored it.
        QCOMPARE(packages.size(), stored ? 1 : 0);
        if (stored) {
            QCOMPARE(rowInt(packages.first(), PackageColumn::price), stored->price);
            QCOMPARE(rowInt(packages.first(), PackageColumn::validityDays), stored->validityDays);
            QTRY_COMPARE(tileTitles(m_screen), QStringList{"Glow"});
        }
    }

    // Follows one package from creation through its contents to a sale and a later change of
    // contents. Each stage uses the data the one before it stored, so the order of the steps
    // matters.
    void packageWithContentsSellsAtItsPrice() {
        openScreen();
        // While there are no packages the list widget shows a sentence in place of tiles.
        QTRY_COMPARE(m_screen->findChild<PlaceholderView*>("packageList")->message(),
                     PackagesTab::emptySentence());
        FormDialog* dialog = press("newPackageButton");
        fill(dialog, "packageTitle", "Bridal عروس");
        fill(dialog, "packagePrice", "۲٬۰۰۰٬۰۰۰");
        // Validity was not touched, so the 30 days in the subtitle checked further down come from
        // the dialog's own default.
        accept(dialog);
        FormDialog* contents = nullptr;
        QTRY_VERIFY((contents = m_screen->findChild<PackageContentsDialog*>()) && contents->isVisible());
        QCOMPARE(contents->windowTitle(), QString("خدمات • Bridal عروس"));
        const QList<QLineEdit*> quantities = contents->findChildren<QLineEdit*>("packageQuantity");
        // Color stands before Cut although it was seeded after it. The quantity fields follow the
        // same order, so index 0 below is Color and index 1 is Cut.
        QCOMPARE(tileTitles(contents), (QStringList{"Color", "Cut"}));
        QCOMPARE(quantities.size(), 2);
        retype(quantities.at(0), "x");
        accept(contents);
        QTRY_COMPARE(contents->error(), PackageContentsDialog::badQuantitySentence());
        // One unreadable quantity blocks the whole save; no row is written for the other service
        // either.
        QCOMPARE(count("SELECT COUNT(*) FROM package_services"), 0);
        retype(quantities.at(0), "۲");
        retype(quantities.at(1), "1");
        // The dialog may be destroyed as it closes, which would leave a plain pointer dangling.
        // The guarded pointer turns null then, and the check accepts either a vanished dialog or a
        // hidden one.
        QPointer<FormDialog> closing(contents);
        accept(contents);
        QTRY_VERIFY(!closing || !closing->isVisible());
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        QCOMPARE(tiles(m_screen).first()->subtitle(), QString("2,000,000 تومان • اعتبار 30 روز"));

        const qint64 packageId = rowInt(Catalogue(store()).packages().first(), PackageColumn::id);
        // Matches the typed values to their rows: "۲" went into index 0, Color, and "1" into index
        // 1, Cut.
        QCOMPARE(packageLines(packageId), (QStringList{"Color=2", "Cut=1"}));
        const qint64 sara = seed().customer("Sara");
        PackageSale sale;
        sale.customerId = sara;
        sale.packageId = packageId;
        // Just a quarter of the price is paid now. price_paid must still hold the full 2,000,000,
        // since it records what the package was sold for and not the money received so far.
        sale.paidNow = 500000;
        Catalogue(store()).sellPackage(sale);
        QCOMPARE(count("SELECT price_paid FROM customer_packages"), 2000000);

        // Editing again: 0 takes a service out.
        clickOn(tiles(m_screen).first());
        FormDialog* edit = nullptr;
        QTRY_VERIFY((edit = m_screen->findChild<PackageContentsDialog*>()) && edit->isVisible());
        // A quantity typed as "۲" comes back as "2": the dialog shows the stored number, not the
        // text once entered.
        QCOMPARE(edit->findChildren<QLineEdit*>("packageQuantity").at(0)->text(), QString("2"));
        retype(edit->findChildren<QLineEdit*>("packageQuantity").at(0), "0");
        accept(edit);
        // The row for Color is removed rather than kept with a quantity of 0, which leaves the one
        // for Cut.
        QTRY_COMPARE(count("SELECT COUNT(*) FROM package_services"), 1);
    }

    // A long catalogue: the dialog makes the rows near its view, and saving keeps the stored quantity
    // of each service whose row was never scrolled to.
    void packageContentsKeepTheRowsNeverShown() {
        qint64 last = 0;
        for (int i = 1; i <= 40; ++i) {
            // Padding to two digits makes the titles S01 to S40 sort as text in their numeric
            // order. Each pass overwrites the id, so last ends as that of S40, at the far end of
            // the list.
            last = seed().service(QString("S%1").arg(i, 2, 10, QChar('0')), 1000);
        }
        const qint64 packageId = Catalogue(store()).addPackage("Gold", 20000, 30);
        // Stored directly, so the dialog opens with a quantity on a row it has not made yet.
        Catalogue(store()).setPackageService(packageId, last, 3);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"Gold"});
        clickOn(tiles(m_screen).first());
        PackageContentsDialog* contents = nullptr;
        QTRY_VERIFY((contents = m_screen->findChild<PackageContentsDialog*>()) && contents->isVisible());
        // Holds the fields of the rows made so far, fewer than the catalogue has. The check that
        // S40 is absent proves this; without it the test would say nothing about rows never shown.
        const QList<QLineEdit*> made = contents->findChildren<QLineEdit*>("packageQuantity");
        QCOMPARE(tileTitles(contents).first(), QString("Color"));
        QVERIFY(!tileTitles(contents).contains("S40"));
        retype(made.first(), "2");
        QPointer<FormDialog> closing(contents);
        accept(contents);
        QTRY_VERIFY(!closing || !closing->isVisible());
        // Color=2 shows that the save went through, and S40=3 that a row without a field kept its
        // quantity instead of being taken for empty.
        QCOMPARE(packageLines(packageId), (QStringList{"Color=2", "S40=3"}));
    }

    // From the keyboard each quantity is a Tab stop of its own, however long the catalogue: what is
    // typed after Tab goes into the next service's quantity, Tab from the last row made so far (the
    // user clicked into it) reaches the next one, made then, and "ذخیره" comes after the last service.
    void packageQuantitiesAreEachATabStop_data() {
        // Chooses the starting point of the walk: the field the dialog focuses by itself, or the
        // last one that exists when it opens.
        QTest::addColumn<bool>("clickLastMade");
        QTest::newRow("from the first") << false;
        QTest::newRow("from the last row made") << true;
    }
    void packageQuantitiesAreEachATabStop() {
        QFETCH(bool, clickLastMade);
        // Doubles as the expected Tab order, so it must be in the order the dialog lists the
        // services: Color, Cut, then S01 to S40.
        QStringList services{"Color", "Cut"};
        for (int i = 1; i <= 40; ++i) {
            services << QString("S%1").arg(i, 2, 10, QChar('0'));
            seed().service(services.last(), 1000);
        }
        const qint64 packageId = Catalogue(store()).addPackage("Gold", 20000, 30);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"Gold"});
        clickOn(tiles(m_screen).first());
        PackageContentsDialog* contents = nullptr;
        QTRY_VERIFY((contents = m_screen->findChild<PackageContentsDialog*>()) && contents->isVisible());
        // Key presses need an active window with a focused widget, so both are awaited before the
        // first key is sent.
        QVERIFY(waitUntilActive(contents));
        QTRY_VERIFY(keyboardHolder(contents));
        qsizetype first = 0;
        if (clickLastMade) {
            const QList<QLineEdit*> made = contents->findChildren<QLineEdit*>("packageQuantity");
            // Makes sure that rows are still to be made. If the whole catalogue were there, Tab
            // from the last field would go to the accept button and the case would prove nothing.
            QVERIFY(made.size() < services.size());
            QTest::mouseClick(made.last(), Qt::LeftButton);
            QCOMPARE(keyboardHolder(contents), made.last());
            pressInWindow(contents, Qt::Key_Tab);
            // Field indexes start at 0, so the row after the last one made has index made.size().
            // Had 12 rows been made, the click would be on index 11 and the walk would go on from
            // index 12.
            first = made.size();
        }
        QStringList typedInto;
        QStringList stored;
        for (qsizetype i = first; i < services.size(); ++i) {
            // Asked again on each pass, because the next field may not have existed before the
            // last Tab.
            QWidget* field = keyboardHolder(contents);
            QCOMPARE(field->objectName(), QString("packageQuantity"));
            // The field sits two levels below its tile. A change in that nesting makes the cast
            // fail here.
            auto* tile = qobject_cast<ListTile*>(field->parentWidget()->parentWidget());
            QVERIFY(tile);
            // What was really typed into comes from the screen, while the stored lines come from
            // the expected list. Keeping the two apart lets a skipped or repeated field show up.
            typedInto << tile->title();
            stored << services.at(i) + "=2";
            typeIntoWindow(contents, "2");
            pressInWindow(contents, Qt::Key_Tab);
        }
        QCOMPARE(typedInto, services.mid(first));
        // The Tab after the last service has to leave the list for the accept button, which the
        // Return below then presses.
        QCOMPARE(keyboardHolder(contents), contents->acceptButton());
        QPointer<FormDialog> closing(contents);
        pressInWindow(contents, Qt::Key_Return);
        QTRY_VERIFY(!closing || !closing->isVisible());
        // In the second case the services before the starting point were left alone and have no
        // quantity, so they are missing from both sides.
        QCOMPARE(packageLines(packageId), stored);
    }

    // From the keyboard alone, at a wide and a narrow window: the arrows on the tab bar choose the
    // codes and then the club, each made as it is first chosen; Tab goes on from the bar to the
    // chosen tab's own button, and Shift+Tab back.
    void tabsChosenFromTheKeyboard_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1180") << 1180;
        QTest::newRow("760") << 760;
    }
    void tabsChosenFromTheKeyboard() {
        QFETCH(int, width);
        // Built here and not through openScreen(), which has a fixed width of 900.
        m_screen = new CommercialManagementScreen;
        QVERIFY(m_salon->show(m_screen, width, 700));
        // Neither later tab exists before it is chosen. Checking that now gives the steps below
        // their meaning: the arrow keys are what builds them.
        QVERIFY(!m_screen->findChild<DiscountCodesTab*>());
        QVERIFY(!m_screen->findChild<LoyaltyClubScreen*>());
        QTabBar* bar = m_screen->tabs()->tabBar();
        // Puts the keyboard on the bar as Tab would, which is where the walk starts.
        bar->setFocus(Qt::TabFocusReason);
        // Each step names the tab an arrow should reach and the first button Tab should then find.
        // The loop starts from tab 0 and moves one tab at a time, so the entries must stay in tab
        // order.
        const struct {
            int tab;
            const char* button;
        } steps[] = {{1, "newDiscountCodeButton"}, {2, "loyaltyRulesButton"}};
        for (const auto& step : steps) {
            // The next tab lies on the bar's end side.
            pressInWindow(bar, bar->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right);
            QTRY_COMPARE(m_screen->tabs()->currentIndex(), step.tab);
            // Building a tab's content must not pull the keyboard away from the bar, or the next
            // arrow press would go elsewhere.
            QTRY_COMPARE(keyboardHolder(m_screen), bar);
            pressInWindow(bar, Qt::Key_Tab);
            auto* button = m_screen->findChild<QWidget*>(step.button);
            QTRY_COMPARE(keyboardHolder(m_screen), button);
            QVERIFY(button->isVisible());
            // Shift+Tab is checked as the way back, and it also puts the keyboard where the next
            // step's arrow needs it.
            pressInWindow(button, Qt::Key_Backtab);
            QTRY_COMPARE(keyboardHolder(m_screen), bar);
        }
    }

    void duplicateCodeIsRefusedInTheDialog() {
        PaymentLedger(store()).addDiscountCode("VIP20", "percent", 20, 0);
        openScreen(1);
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"VIP20"});
        FormDialog* dialog = press("newDiscountCodeButton");
        // Spaces are trimmed and the letters raised to capitals before the comparison, so " vip20
        // " clashes with the stored VIP20 and the message names it in that form.
        fill(dialog, "discountCode", " vip20 ");
        fill(dialog, "discountValue", "10");
        accept(dialog);
        QTRY_COMPARE(dialog->error(), QString("ثبت نشد: کد تخفیف «VIP20» قبلاً ثبت شده است."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(count("SELECT COUNT(*) FROM discount_codes"), 1);

        // The refused dialog is used again, which shows that a failed save leaves it in working
        // order.
        fill(dialog, "discountCode", " summer10 ");
        fill(dialog, "discountValue", "۱۵٫۵");
        // Index 0 is the percent type, as the subtitle below confirms. The value uses the Persian
        // decimal sign, so "۱۵٫۵" must be read as 15.5.
        dialog->findChild<QComboBox*>("discountType")->setCurrentIndex(0);
        accept(dialog);
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"SUMMER10", "VIP20"}));
        QCOMPARE(tiles(m_screen).first()->subtitle(), QString("15.5 درصد"));
        // Percentages are shown with one decimal even when whole: 20 becomes 20.0.
        QCOMPARE(tiles(m_screen).last()->subtitle(), QString("20.0 درصد"));

        FormDialog* unreadable = press("newDiscountCodeButton");
        fill(unreadable, "discountCode", "X1");
        fill(unreadable, "discountValue", "ده");
        accept(unreadable);
        QTRY_COMPARE(unreadable->error(), DiscountCodeDialog::unreadableValueSentence());
        // Still the two codes saved so far, so the unreadable value stored nothing for X1.
        QCOMPARE(count("SELECT COUNT(*) FROM discount_codes"), 2);
    }

    void codeSubtitle_data() {
        QTest::addColumn<Row>("code");
        QTest::addColumn<QString>("subtitle");
        // Makes a 10 percent coupon tied to one customer and leaves open the two things that
        // decide its ending: when it expires and which appointment used it. An empty variant there
        // means not used.
        const auto coupon = [](const QVariant& expires, const QVariant& used) {
            return Row::of({{"type", "percent"},
                            {"value", 10.0},
                            {"expires_at", expires},
                            {"campaign_customer_id", 4},
                            {"campaign_customer_name", "Sara"},
                            {"used_appointment_id", used}});
        };
        // With no customer, expiry or use in the row, the subtitle is the grouped amount alone.
        QTest::newRow("fixed") << Row::of({{"type", "fixed"}, {"value", 50000.0}}) << "50,000 تومان";
        // The stored Gregorian date 2025-03-10 appears in the Jalali calendar as 1403/12/20.
        QTest::newRow("coupon valid")
            << coupon("2025-03-10T00:00:00.000", {}) << "10.0 درصد • ویژه Sara • معتبر تا 1403/12/20";
        QTest::newRow("coupon expired")
            << coupon("2025-03-01T00:00:00.000", {}) << "10.0 درصد • ویژه Sara • منقضیشده";
        // Same past expiry as the row above, but appointment 9 used the coupon. Being used takes
        // precedence over being expired.
        QTest::newRow("coupon used after expiry")
            << coupon("2025-03-01T00:00:00.000", 9) << "10.0 درصد • ویژه Sara • مصرفشده";
    }
    // Calls the static formatter directly without a screen. It is given no time, so the expected
    // texts depend on the clock the fixture from init() sets up.
    void codeSubtitle() {
        QFETCH(Row, code);
        QFETCH(QString, subtitle);
        QCOMPARE(DiscountCodesTab::codeSubtitle(code), subtitle);
    }

    void clubListsEveryBalanceAndChecksTheRules() {
        // One point for each 1,000 toman paid. Part of a point is dropped: 2,500 gives 2 and 3,900
        // gives 3.
        seed().setting("loyalty_spend_per_point", "1000");
        const qint64 sara = seed().customer("Sara", "09120000001");
        const qint64 nika = seed().customer("Nika");
        seed().customer("Zed");
        seed().payment(sara, std::nullopt, 2500);  // 2 points
        seed().payment(nika, std::nullopt, 3900);  // 3 points, 1 redeemed
        PaymentLedger(store()).addLoyaltyPoints(nika, -1, "تخفیف");
        openScreen(2);
        // Nika's 3 earned points less the redeemed one make 2. Zed has paid nothing and is still
        // listed, with 0.
        QTRY_COMPARE(points(), (QStringList{"Nika 2 امتیاز", "Sara 2 امتیاز", "Zed 0 امتیاز"}));

        FormDialog* rules = press("loyaltyRulesButton");
        QCOMPARE(field(rules, "loyaltySpend")->text(), QString("1000"));
        // This value was not seeded, so the 1000 shown is the default.
        QCOMPARE(field(rules, "loyaltyValue")->text(), QString("1000"));
        fill(rules, "loyaltyValue", "0");
        accept(rules);
        // A value of 0 is a readable number, so it gets past the reading step and is refused by
        // the rule itself, with a different message from that for "1,000x" below.
        QTRY_COMPARE(rules->error(), QString("ثبت نشد: ارزش هر امتیاز باشگاه مشتریان باید بیشتر از صفر باشد؛ "
                                             "آن را در تنظیمات باشگاه مشتریان اصلاح کنید."));
        fill(rules, "loyaltyValue", "1,000x");
        accept(rules);
        QTRY_COMPARE(rules->error(), LoyaltyRulesDialog::unreadableSentence());
        // Read from the store after both refusals: neither attempt changed the rule.
        QCOMPARE(rowInt(SalonSettings(store()).loyaltySettings(), LoyaltySettingsColumn::value), 1000);

        // A spend of 0 switches earning off; Persian digits with separators read.
        fill(rules, "loyaltySpend", "۰");
        fill(rules, "loyaltyValue", "۲٬۰۰۰");
        QPointer<FormDialog> closing(rules);
        accept(rules);
        QTRY_VERIFY(!closing || !closing->isVisible());
        // Earned points follow the current rule, so turning earning off empties the balances at
        // once. Nika's redeemed point does not push her below 0.
        QTRY_COMPARE(points(), (QStringList{"Nika 0 امتیاز", "Sara 0 امتیاز", "Zed 0 امتیاز"}));
        const Row saved = SalonSettings(store()).loyaltySettings();
        QCOMPARE(rowInt(saved, LoyaltySettingsColumn::spend), 0);
        QCOMPARE(rowInt(saved, LoyaltySettingsColumn::value), 2000);
    }

    // The club read again (another device's write, the tab shown once more): the current member stays
    // who it was, though a member of the same name now stands where it stood.
    void clubKeepsItsCurrentMember_data() {
        QTest::addColumn<bool>("shared");
        QTest::newRow("another device's write") << true;
        QTest::newRow("the tab shown again") << false;
    }
    void clubKeepsItsCurrentMember() {
        QFETCH(bool, shared);
        // The salon from init() has to go before anything is seeded, so that the customers below
        // land in the shared store.
        if (shared) {
            m_salon.reset();
            m_shared = std::make_unique<SharedSeededScreen>(kNow);
        }
        seed().customer("Sara", "09120000001");
        // Same name, other phone number. The id is kept because the name cannot tell the two
        // apart.
        const qint64 second = seed().customer("Sara", "09120000002");
        if (shared) {
            m_screen = new CommercialManagementScreen;
            QVERIFY(m_shared->show(m_screen, 900, 700));
            m_screen->tabs()->setCurrentIndex(2);
        } else {
            openScreen(2);
        }
        auto* members = m_screen->findChild<QAbstractItemView*>("loyaltyMembers");
        QTRY_COMPARE(members->model()->rowCount(), 2);
        // Row 1 is the second Sara as long as the two stand in the order they were seeded. The
        // final check on her id would fail if they did not.
        members->setCurrentIndex(members->model()->index(1, 0));

        // Aida sorts ahead of both Saras. The second one moves from row 1 to row 2, and row 1 now
        // holds the first, which is the wrong member a list that remembers positions would pick.
        seed().customer("Aida");
        if (shared) {
            // Tells the screen that the shared data changed, as a write from another device would.
            m_shared->publishRevision();
        } else {
            // Locally nothing announces the new customer, so leaving the tab and coming back is
            // what makes the club read again.
            m_screen->tabs()->setCurrentIndex(0);
            m_screen->tabs()->setCurrentIndex(2);
        }
        QTRY_COMPARE(members->model()->rowCount(), 3);
        QCOMPARE(members->currentIndex().row(), 2);
        // The row key is the customer's id as text. It settles which Sara is current, where the
        // row number alone could not.
        QCOMPARE(members->currentIndex().data(RowKeyRole).toString(), QString::number(second));
    }

    // In the shared account the writes are the store's own statements on the server, and every tab
    // reads again when the shared data changes.
    void sharedTabsFollowTheServer() {
        // Replaces the salon before any seeding; from the next line on, seed() and store() reach
        // the shared account's data.
        m_salon.reset();
        m_shared = std::make_unique<SharedSeededScreen>(kNow);
        const qint64 sara = seed().customer("Sara");
        m_screen = new CommercialManagementScreen;
        QVERIFY(m_shared->show(m_screen, 900, 700));
        auto* packages = m_screen->findChild<QWidget*>("packageList");
        QTRY_COMPARE(qobject_cast<PlaceholderView*>(packages)->message(), PackagesTab::emptySentence());

        FormDialog* dialog = press("newPackageButton");
        QVERIFY(dialog);
        fill(dialog, "packageTitle", "Glow");
        fill(dialog, "packagePrice", "1500000");
        accept(dialog);
        FormDialog* contents = nullptr;
        QTRY_VERIFY((contents = m_screen->findChild<PackageContentsDialog*>()) && contents->isVisible());
        contents->reject();
        QTRY_COMPARE(tileTitles(packages), QStringList{"Glow"});
        // Looks up the insert the dialog's save sent to the server. The next checks find the title
        // in the request as a whole but not in its SQL text.
        const Json insert = m_shared->statement("insert", "INSERT INTO commercial_packages");
        QVERIFY(!insert.is_null());
        QVERIFY(insert.dump().find("Glow") != std::string::npos);
        QVERIFY(insert.at("sql").get<std::string>().find("Glow") ==
                std::string::npos);  // bound, never pasted
        // Saving a package travels as plain statements; the command endpoint is not used for it.
        QVERIFY(m_shared->api().requests("/commands").isEmpty());

        // Another device adds a package, a code and a payment: each tab reads again, the hidden ones
        // once shown, and the club shows the new balance.
        Catalogue(store()).addPackage("Gold", 20000, 30);
        PaymentLedger(store()).addDiscountCode("vip20", "percent", 20, 0);
        seed().payment(sara, std::nullopt, 300000);
        // The three writes above went straight to the data, and the screen learns of them through
        // this announcement.
        m_shared->publishRevision();
        // Gold was added after Glow and stands before it, so this list is not in title order.
        QTRY_COMPARE(tileTitles(packages), (QStringList{"Gold", "Glow"}));
        m_screen->tabs()->setCurrentIndex(1);
        auto* codes = m_screen->findChild<QWidget*>("discountCodeList");
        QTRY_COMPARE(tileTitles(codes), QStringList{"VIP20"});
        m_screen->tabs()->setCurrentIndex(2);
        // No rule was seeded, so the default applies: 300,000 paid gives 3 points, and the 200,000
        // added below makes 5.
        QTRY_COMPARE(points(), QStringList{"Sara 3 امتیاز"});
        seed().payment(sara, std::nullopt, 200000);
        m_shared->publishRevision();
        QTRY_COMPARE(points(), QStringList{"Sara 5 امتیاز"});
    }
};

// The include after this line is needed because the class with Q_OBJECT lives in a .cpp: its
// generated code must be compiled in the same unit.
VYR_TEST_MAIN(CommercialManagementScreenTest)
#include "tst_commercial_management_screen.moc"
