/*
 * Checks that the finance, report and stock screens keep up when the shared account's data changes
 * under them. A rig signs in to a shared account, the tests write through the data classes as
 * another device would, and publishing the shared revision makes the open screen read again. Two
 * tests do this while a menu is open, then finish the menu's action and look in the database for
 * the record it reached.
 */
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <functional>

#include "data/app_database.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "data/sql/sql_database.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/money_cards.h"
#include "screens/finance/real_profit_screen.h"
#include "screens/finance/service_profitability_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "screens/stock/inventory_screen.h"
#include "screens/stock/material_dialogs.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/shared_refresh.h"
#include "ui/tile_list.h"

using MakeScreen = std::function<QWidget*(QWidget*)>;
// Lets a data column carry the factory function inside a QVariant. It has to stand at global
// scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(MakeScreen)

// The money and stock screens over the shared account's data follow changes made elsewhere.
class MoneyScreensSharedTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The account is signed in before any screen exists, since the screens and the data
        // classes work on the application's one database.
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(1180, 700);
        m_parent->show();
    }
    void cleanup() {
        // The window goes first and deletes the screens that are its children, while the account
        // they read from still exists.
        m_parent.reset();
        m_rig.reset();
    }

    // The rows hold functions that make a screen, not screens: Qt Test fills this table before
    // init runs, when there is no parent window yet.
    void everyScreenFollowsSharedChanges_data() {
        QTest::addColumn<MakeScreen>("make");
        QTest::newRow("accounting") << MakeScreen([](QWidget* p) { return new AccountingScreen(p); });
        QTest::newRow("reports") << MakeScreen([](QWidget* p) { return new ReportsScreen(p); });
        QTest::newRow("real profit") << MakeScreen([](QWidget* p) { return new RealProfitScreen(p); });
        QTest::newRow("service profit")
            << MakeScreen([](QWidget* p) { return new ServiceProfitabilityScreen(p); });
        QTest::newRow("inventory") << MakeScreen([](QWidget* p) { return new InventoryScreen(p); });
        QTest::newRow("purchases") << MakeScreen([](QWidget* p) { return new InventoryPurchasesScreen(p); });
    }
    void everyScreenFollowsSharedChanges() {
        QFETCH(MakeScreen, make);
        QWidget* screen = make(m_parent.get());
        // Only a direct child counts, so a refresher belonging to some widget nested in the screen
        // does not pass for the screen's own. The empty name matches any object name.
        QVERIFY(screen->findChild<SharedRefresh*>(QString(), Qt::FindDirectChildrenOnly));
    }

    // Another device's new material shows once the session sees the server's revision move.
    void inventoryShowsAnotherDevicesMaterial() {
        InventoryAccounting stock(AppDatabase::instance());
        stock.addInventoryItem(
            {.title = "Shampoo", .unit = {}, .buyPrice = 120000, .stock = 4, .minStock = 1});
        auto* screen = new InventoryScreen(m_parent.get());
        screen->resize(m_parent->size());
        screen->show();
        // Waiting for the first material ensures the opening read is over, so the second can only
        // appear through the refresh.
        QTRY_VERIFY(tileTitled(screen, "Shampoo"));

        stock.addInventoryItem({.title = "رنگ مو", .unit = {}, .buyPrice = 90000, .stock = 2, .minStock = 1});
        // Adding the material above only writes it; this is the signal the screen follows.
        ModeContext::current().sharedRevision().publish();
        QTRY_VERIFY(tileTitled(screen, "رنگ مو"));
    }

    // A material's stock menu is open while another device's material is read in before it: the menu
    // stays open on its material, and the stock taken out through it is that material's.
    void stockMenuStaysOnItsMaterialThroughASharedChange() {
        InventoryAccounting stock(AppDatabase::instance());
        stock.addInventoryItem({.title = "Shampoo", .unit = {}, .buyPrice = 1000, .stock = 4, .minStock = 1});
        const qint64 wax =
            stock.addInventoryItem({.title = "Wax", .unit = {}, .buyPrice = 1000, .stock = 4, .minStock = 1});
        auto* screen = new InventoryScreen(m_parent.get());
        screen->resize(m_parent->size());
        screen->show();
        QTRY_VERIFY(tileTitled(screen, "Wax"));
        // A QPointer turns null if the refresh deletes the button, which the check after the
        // refresh relies on to tell a kept tile from a rebuilt one.
        QPointer<PopupMenuButton> menu = tileTitled(screen, "Wax")->findChild<PopupMenuButton*>("stockMenu");
        QVERIFY(laidOut(menu));
        clickOn(menu);
        QTRY_VERIFY(menu->popupMenu()->isVisible());

        stock.addInventoryItem({.title = "Gel", .unit = {}, .buyPrice = 1000, .stock = 4, .minStock = 1});
        ModeContext::current().sharedRevision().publish();
        // The third row proves that the refresh has landed, so the open menu is checked after the
        // change and not before it.
        QTRY_COMPARE(screen->findChild<CardList*>()->rows()->rowCount(), 3);
        QVERIFY(menu && menu->popupMenu()->isVisible());
        QVERIFY(chooseShownEntry(menu->popupMenu(), "out"));
        auto* dialog = waitForDialog<StockMoveDialog>(screen);
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("moveQuantity"), "1");
        QVERIFY(clickButton(dialog, "ثبت"));
        // Three materials of 4 make 12, less 1 is 11; waiting for that sum shows the write is
        // done. It would be 11 whichever material was taken from, so the next line checks that wax
        // itself went from 4 to 3.
        QTRY_COMPARE(value("SELECT SUM(stock) FROM inventory_items").toDouble(), 11.0);
        QCOMPARE(value("SELECT stock FROM inventory_items WHERE id = ?", {wax}).toDouble(), 3.0);
    }

    // An expense's menu is open while another device's expense is read in before it: the menu stays
    // open on its expense, and its entry then marks that expense.
    void expenseMenuStaysOnItsExpenseThroughASharedChange() {
        CashFigures cash(AppDatabase::instance());
        const qint64 light = cash.addExpense("Light", 30000, {});
        auto* screen = new AccountingScreen(m_parent.get());
        screen->resize(m_parent->size());
        screen->show();
        auto* expenses = screen->findChild<TileListView*>("expenseList");
        QTRY_COMPARE(expenses->model()->rowCount(), 1);
        // The menu belongs to the whole list, not to a row. It is opened on row 0, a place the new
        // expense takes over, so it must hold on to the expense and not to the row number.
        QVERIFY(clickRowButton(expenses, 0));
        QTRY_VERIFY(expenses->rowMenu()->isVisible());

        cash.addExpense("Rent", 1500000, {});
        ModeContext::current().sharedRevision().publish();
        QTRY_COMPARE(expenses->model()->rowCount(), 2);
        QVERIFY(expenses->rowMenu()->isVisible());
        QVERIFY(chooseShownEntry(expenses->rowMenu(), markPurchaseEntry()));
        FormDialog* confirm = waitForDialog(screen);
        QVERIFY(confirm);
        QVERIFY(clickButton(confirm, "تأیید"));
        // With exactly one payment in the table, the query below can only return the row this
        // confirmation wrote.
        QTRY_COMPARE(value("SELECT COUNT(*) FROM inventory_payments").toInt(), 1);
        QCOMPARE(value("SELECT expense_id FROM inventory_payments").toLongLong(), light);
    }

private:
    // Reads the database directly, so the result does not depend on what a screen shows.
    static QVariant value(const QString& sql, const QVariantList& arguments = {}) {
        return AppDatabase::instance().database()->rawQueryValue(sql, arguments);
    }

    // Declared before the window, so that the window is destroyed first here as well, in the same
    // order as in cleanup.
    std::unique_ptr<SharedModeRig> m_rig;
    std::unique_ptr<QWidget> m_parent;
};

VYR_TEST_MAIN(MoneyScreensSharedTest)
#include "tst_money_screens_shared.moc"
