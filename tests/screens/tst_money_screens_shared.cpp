#include <QPointer>
#include <QTest>
#include <functional>

#include "data/app_database.h"
#include "data/inventory_accounting.h"
#include "screens/finance/accounting_screen.h"
#include "screens/finance/real_profit_screen.h"
#include "screens/finance/service_profitability_screen.h"
#include "screens/reports/reports_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "screens/stock/inventory_screen.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/shared_refresh.h"

using MakeScreen = std::function<QWidget*(QWidget*)>;
Q_DECLARE_METATYPE(MakeScreen)

// The money and stock screens over the shared account's data follow changes made elsewhere.
class MoneyScreensSharedTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_rig = std::make_unique<SharedModeRig>();
        m_rig->signIn(Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(1180, 700);
        m_parent->show();
    }
    void cleanup() {
        m_parent.reset();
        m_rig.reset();
    }

    void everyScreenFollowsSharedChanges_data() {
        QTest::addColumn<MakeScreen>("make");
        QTest::newRow("accounting") << MakeScreen([](QWidget* p) { return new AccountingScreen(p); });
        QTest::newRow("reports") << MakeScreen([](QWidget* p) { return new ReportsScreen(p); });
        QTest::newRow("real profit") << MakeScreen([](QWidget* p) { return new RealProfitScreen(p); });
        QTest::newRow("service profit") << MakeScreen([](QWidget* p) { return new ServiceProfitabilityScreen(p); });
        QTest::newRow("inventory") << MakeScreen([](QWidget* p) { return new InventoryScreen(p); });
        QTest::newRow("purchases") << MakeScreen([](QWidget* p) { return new InventoryPurchasesScreen(p); });
    }
    void everyScreenFollowsSharedChanges() {
        QFETCH(MakeScreen, make);
        QWidget* screen = make(m_parent.get());
        QVERIFY(screen->findChild<SharedRefresh*>(QString(), Qt::FindDirectChildrenOnly));
    }

    // Another device's new material shows once the session sees the server's revision move.
    void inventoryShowsAnotherDevicesMaterial() {
        InventoryAccounting stock(AppDatabase::instance());
        stock.addInventoryItem({.title = "Shampoo", .unit = {}, .buyPrice = 120000, .stock = 4, .minStock = 1});
        auto* screen = new InventoryScreen(m_parent.get());
        screen->resize(m_parent->size());
        screen->show();
        QTRY_VERIFY(tileTitled(screen, "Shampoo"));

        stock.addInventoryItem({.title = "رنگ مو", .unit = {}, .buyPrice = 90000, .stock = 2, .minStock = 1});
        ModeContext::current().sharedRevision().publish();
        QTRY_VERIFY(tileTitled(screen, "رنگ مو"));
    }

private:
    std::unique_ptr<SharedModeRig> m_rig;
    std::unique_ptr<QWidget> m_parent;
};

VYR_TEST_MAIN(MoneyScreensSharedTest)
#include "tst_money_screens_shared.moc"
