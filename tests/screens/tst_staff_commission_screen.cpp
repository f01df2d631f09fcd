/*
 * Checks how a commission set for one service is entered, stored and shown on the staff commission
 * screen. init seeds a member on percent with an active and an inactive service; a test opens the
 * screen, clicks the service's tile, fills the dialog and accepts it. The result is then read in
 * two places: the tile's subtitle or the snack bar, and the staff_services row. Further tests
 * cover a member who is not on commission and a salon with no active service.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "screens/staff/staff_commission_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"

namespace {
const QDateTime kNow(QDate(2025, 3, 2), QTime(12, 0));
// One message serves both limits, a percent outside 0 to 100 and a negative amount.
const QString kRange = "Bad state: درصد باید بین ۰ تا ۱۰۰ و مبلغ باید غیرمنفی باشد.";
}  // namespace

class StaffCommissionScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    StaffCommissionScreen* m_screen = nullptr;
    qint64 m_mina = 0;

    MoneySeed& seed() { return m_salon->seed(); }

    void openScreen(qint64 staffId) {
        m_screen = new StaffCommissionScreen(staffId, "Mina");
        QVERIFY(m_salon->show(m_screen, 800, 700));
    }
    // Reads the first row without filtering by member or service, which is enough because a test
    // here sets one override at most. Gives type=value, such as percent=100, or none when no row
    // was written.
    QString storedOverride() {
        const Rows rows =
            seed().db().rawQuery("SELECT commission_type, commission_value FROM staff_services");
        return rows.isEmpty() ? QString("none")
                              : rowText(rows.first(), u"commission_type") + "=" +
                                    rows.first().value(u"commission_value").toString();
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_mina = seed().staff("Mina", "percent");
        seed().service("Cut", 300000);
        // The third argument makes this service inactive, so it must not be listed.
        seed().service("Old", 100000, false);
    }
    void cleanup() { m_salon.reset(); }

    void override_data() {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("type");  // 0 percent, 1 fixed
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("subtitle");  // after the category; empty when refused
        QTest::addColumn<QString>("snack");
        // 100 is still allowed, and the row with 100.5 shows where the range ends.
        QTest::newRow("percent of 100") << true << 0 << "100" << "percent=100" << "اختصاصی: 100.0٪" << "";
        // The Persian decimal separator is read too. The store keeps 12500.6, and only the
        // subtitle rounds it to 12,501.
        QTest::newRow("fixed unrounded, Persian digits")
            << true << 1 << "۱۲۵۰۰٫۶" << "fixed=12500.6" << "اختصاصی: 12,501 تومان" << "";
        QTest::newRow("percent above 100") << true << 0 << "100.5" << "none" << "" << kRange;
        QTest::newRow("negative amount") << true << 1 << "-1" << "none" << "" << kRange;
        QTest::newRow("no number") << true << 0 << "abc" << "none" << ""
                                   << "Bad state: درصد یا مبلغ معتبر وارد کنید.";
        // In the default mode the 50 typed in the field is ignored and no override row is written.
        QTest::newRow("default clears nothing") << false << 0 << "50" << "none" << "پورسانت عمومی پرسنل" << "";
    }
    void override() {
        QFETCH(bool, custom);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(QString, subtitle);
        QFETCH(QString, snack);
        openScreen(m_mina);
        QCOMPARE(m_screen->findChild<AppBar*>()->title(), QString("پورسانت خدمات • Mina"));
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"Cut"});  // the inactive service is left out
        QCOMPARE(tiles(m_screen).first()->subtitle(), QString("مو • پورسانت عمومی پرسنل"));
        clickOn(tiles(m_screen).first());
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        // Index 1 is the member's own commission, index 0 the general one. Type and value are
        // filled in either way, so the default row also shows that they have no effect there.
        dialog->findChild<QComboBox*>("commissionMode")->setCurrentIndex(custom ? 1 : 0);
        dialog->findChild<QComboBox*>("commissionType")->setCurrentIndex(type);
        retype(dialog->findChild<QLineEdit*>("commissionValue"), value);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        // Accepting is answered on one of two paths: a refusal by the snack bar, a stored value by
        // the tile's new subtitle.
        if (!snack.isEmpty()) {
            QTRY_COMPARE(currentSnackBarText(m_screen), snack);
        } else {
            QTRY_COMPARE(tiles(m_screen).first()->subtitle(), "مو • " + subtitle);
        }
        QCOMPARE(storedOverride(), stored);
    }

    // The service is listed and its dialog opens for a member on fixed salary as well; the refusal
    // comes on accepting. The value 10 is valid as a percent and as an amount, so the work type
    // alone is the cause.
    void aMemberOffCommissionIsRefused() {
        const qint64 shima = seed().staff("Shima", "fixed");
        openScreen(shima);
        QTRY_COMPARE(tileTitles(m_screen), QStringList{"Cut"});
        clickOn(tiles(m_screen).first());
        FormDialog* dialog = waitForDialog(m_screen);
        dialog->findChild<QComboBox*>("commissionMode")->setCurrentIndex(1);
        retype(dialog->findChild<QLineEdit*>("commissionValue"), "10");
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QTRY_COMPARE(currentSnackBarText(m_screen),
                     QString("Bad state: پورسانت خدمت فقط برای پرسنل پورسانتی قابل تعیین است."));
    }

    void noActiveService() {
        // Both seeded services are switched off before the screen opens, so it has nothing to list
        // and shows its sentence instead.
        seed().db().execute("UPDATE services SET active = 0");
        openScreen(m_mina);
        auto* list = m_screen->findChild<PlaceholderView*>("commissionList");
        QTRY_COMPARE(list->message(), StaffCommissionScreen::emptySentence());
        QVERIFY(tiles(m_screen).isEmpty());
    }
};

VYR_TEST_MAIN(StaffCommissionScreenTest)
#include "tst_staff_commission_screen.moc"
