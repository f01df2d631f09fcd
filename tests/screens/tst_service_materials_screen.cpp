/*
 * Checks the screen that lists the stock materials of a service and lets the quantity used each
 * time be edited. Rows are written straight into inventory_items and service_materials, the screen
 * is opened for m_service, and results are read from the tiles and back from the table. The
 * helpers reach the database through seed(), so they serve the local store and the shared one
 * alike. Starting rows must be in place before open(); a later change needs a signal to the list.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "screens/catalogue/service_materials_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/list_tile.h"
#include "ui/snack_bar.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));

}  // namespace

class ServiceMaterialsScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    std::unique_ptr<SharedSeededScreen> m_shared;
    ServiceMaterialsScreen* m_screen = nullptr;
    // The id belongs to the store it was seeded in, so a test that switches stores must seed the
    // service again.
    qint64 m_service = 0;

    // The shared store wins when it exists; otherwise m_salon must be set.
    MoneySeed& seed() { return m_shared ? m_shared->seed() : m_salon->seed(); }

    // Stock is fixed at 12.5 گرم, which the stock line of the dialog is checked against. The
    // returned row id is what use() and stored() take.
    qint64 material(const QString& title, double buyPrice, bool active = true) {
        return seed().db().rawInsert(
            "INSERT INTO inventory_items(title, unit, stock, min_stock, buy_price, active) VALUES (?, 'گرم', "
            "12.5, 0, ?, ?)",
            {title, buyPrice, active ? 1 : 0});
    }
    void use(qint64 item, double quantity) {
        seed().db().execute("INSERT INTO service_materials(service_id, item_id, quantity) VALUES (?, ?, ?)",
                            {m_service, item, quantity});
    }
    // Compares equal to an empty QVariant when the service has no row for the material, which is
    // how a removed quantity is recognised.
    QVariant stored(qint64 item) {
        return seed().db().rawQueryValue(
            "SELECT quantity FROM service_materials WHERE service_id = ? AND item_id = ?", {m_service, item});
    }
    void open() {
        m_screen = new ServiceMaterialsScreen(m_service, "رنگ مو");
        QVERIFY(m_shared ? m_shared->show(m_screen, 1000) : m_salon->show(m_screen, 1000));
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_service = seed().service("رنگ مو", 400000);
    }
    void cleanup() {
        m_salon.reset();
        m_shared.reset();
    }

    // The only material is inactive. Its stored quantity of 3 does not bring it into the list.
    void emptyWithoutActiveMaterials() {
        use(material("قدیمی", 100, false), 3);
        open();
        auto* list = m_screen->findChild<CardList*>("materialList");
        QTRY_COMPARE(list->state(), PlaceholderView::State::Empty);
        QCOMPARE(list->message(), ServiceMaterialsScreen::emptySentence());
    }

    // The estimate is quantity times unit cost, rounded to whole toman: 0.333 × 100 = 33.3 gives
    // 33. It uses the unrounded cost: 3 × 12333.33… gives 37000, where 3 × 12333 would give 36999.
    // And 2500.5 becomes 2501, where rounding half to even would give 2500.
    void subtitles_data() {
        QTest::addColumn<double>("quantity");  // 0: none stored
        QTest::addColumn<double>("buyPrice");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("whole quantity")
            << 2.0 << 15000.0
            << "مصرف هر خدمت: 2 گرم • برآورد مصرف بعدی: 30000 تومان • میانگین بهای واحد: 15000";
        QTest::newRow("estimate rounded")
            << 0.333 << 100.0
            << "مصرف هر خدمت: 0.333 گرم • برآورد مصرف بعدی: 33 تومان • میانگین بهای واحد: 100";
        // A moving average of three purchases: whole toman, as the estimate.
        QTest::newRow("unit cost with a fraction")
            << 3.0 << 12333.333333333334
            << "مصرف هر خدمت: 3 گرم • برآورد مصرف بعدی: 37000 تومان • میانگین بهای واحد: 12333";
        QTest::newRow("unit cost rounds half away from zero")
            << 1.0 << 2500.5
            << "مصرف هر خدمت: 1 گرم • برآورد مصرف بعدی: 2501 تومان • میانگین بهای واحد: 2501";
        QTest::newRow("none") << 0.0 << 100.0 << "بدون مصرف خودکار";
    }
    void subtitles() {
        QFETCH(double, quantity);
        QFETCH(double, buyPrice);
        QFETCH(QString, subtitle);
        const qint64 item = material("رنگ", buyPrice);
        // Zero means no row at all, so nothing is inserted and the tile reports no automatic use.
        if (quantity > 0) {
            use(item, quantity);
        }
        open();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        QCOMPARE(m_screen->findChild<QLabel*>("materialsNote")->text(),
                 ServiceMaterialsScreen::noteSentence());
        QCOMPARE(tiles(m_screen)[0]->title(), QString("رنگ"));
        QCOMPARE(tiles(m_screen)[0]->subtitle(), subtitle);
    }

    // Each row starts from a stored 2. An empty expectedSnack marks a saved change; otherwise it
    // is the refusal, and 2 must remain. The first row uses the Persian decimal separator, blanks
    // delete the stored row, and the written word دو is not read as a number.
    void quantityDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expectedStored");
        QTest::addColumn<QString>("expectedSnack");
        QTest::newRow("Persian digits") << "۰٫۵" << QVariant(0.5) << "";
        QTest::newRow("empty removes it") << "  " << QVariant() << "";
        QTest::newRow("negative refused")
            << "-1" << QVariant(2.0) << "ثبت نشد: Invalid argument(s): مصرف باید عددی غیرمنفی باشد.";
        QTest::newRow("unreadable refused") << "دو" << QVariant(2.0) << "ثبت نشد: مقدار واردشده عدد نیست.";
    }
    void quantityDialog() {
        QFETCH(QString, typed);
        QFETCH(QVariant, expectedStored);
        QFETCH(QString, expectedSnack);
        const qint64 item = material("رنگ", 1000);
        use(item, 2);
        open();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        clickOn(tiles(m_screen)[0]);
        auto* dialog = waitForDialog<MaterialQuantityDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("رنگ"));
        QCOMPARE(dialog->findChild<QLabel*>("stockLine")->text(), QString("موجودی: 12.5 گرم"));
        auto* field = dialog->findChild<QLineEdit*>("quantityField");
        QCOMPARE(field->text(), QString("2"));
        retype(field, typed);
        QVERIFY(clickButton(dialog, "ذخیره"));
        if (expectedSnack.isEmpty()) {
            // Both checks poll because saving and reloading finish after the click. value(0) gives
            // null while the list is empty, so the tile is read only once it is there.
            QTRY_COMPARE(stored(item), expectedStored);
            QTRY_VERIFY(tiles(m_screen).value(0) &&
                        tiles(m_screen)[0]->subtitle().startsWith(
                            expectedStored.isNull() ? "بدون مصرف خودکار" : "مصرف هر خدمت: 0.5 گرم"));
        } else {
            // The sentence is awaited first: it shows that the save was tried, so an unchanged
            // quantity then means refused and not merely unwritten so far.
            QTRY_COMPARE(currentSnackBarText(m_screen), expectedSnack);
            QCOMPARE(stored(item), expectedStored);
        }
    }

    // In the shared account a saved quantity is the store's own statement on the server, and the list
    // reads again when the shared data changes.
    void sharedFollowsTheServer() {
        // The local store is dropped and the service seeded again, since the id from init()
        // belongs to the old store. From here on seed() gives the shared one.
        m_salon.reset();
        m_shared = std::make_unique<SharedSeededScreen>(kNow);
        m_service = seed().service("رنگ مو", 400000);
        const qint64 dye = material("رنگ", 1000);
        open();
        QTRY_COMPARE(tiles(m_screen).size(), 1);
        clickOn(tiles(m_screen)[0]);
        auto* dialog = waitForDialog<MaterialQuantityDialog>(m_screen);
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("quantityField"), "3");
        QVERIFY(clickButton(dialog, "ذخیره"));
        QTRY_VERIFY(tiles(m_screen).value(0) &&
                    tiles(m_screen)[0]->subtitle().startsWith("مصرف هر خدمت: 3 گرم"));
        QCOMPARE(stored(dye), QVariant(3.0));
        // The quantity is already stored at this point, so an empty list shows that it did not
        // travel as a command.
        QVERIFY(m_shared->api().requests("/commands").isEmpty());

        // Another device adds a material.
        material("اکسیدان", 500);
        m_shared->publishRevision();
        QTRY_COMPARE(tiles(m_screen).size(), 2);
    }
};

VYR_TEST_MAIN(ServiceMaterialsScreenTest)
#include "tst_service_materials_screen.moc"
