/*
 * Checks the customer follow-up list: which customers each segment holds, what their cards say,
 * and that the list is read again after a visit to a profile. init() seeds four customers whose
 * visits and payments sit on the edges of the segment rules, and the expected texts are worked out
 * from those numbers. A test opens the screen and waits for its rows, as they are loaded after it
 * is shown.
 */
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "screens/customers/crm_screen.h"
#include "screens/customers/customer_profile_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/navigator.h"
#include "ui/tile_list.h"

namespace {
// Noon, and daysAgo() counts back from it in whole days, so a visit 45 days old is exactly at the
// limit and not some hours short of it.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
// The start of a completed visit days whole days before now.
QString daysAgo(int days) {
    return kNow.addDays(-days).toString("yyyy-MM-ddTHH:mm:ss.zzz");
}
}  // namespace

class CrmScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    // Points into m_salon, so it is valid until cleanup() and is set again by each init().
    MoneySeed* m_seed = nullptr;
    CrmScreen* m_screen = nullptr;
    qint64 m_due = 0;
    // Due's unpaid visit, kept with the customer's id so that a test can pay it off later.
    qint64 m_dueVisit = 0;

    // Extra data has to be seeded before this call if the first load is to include it.
    void openScreen() {
        m_screen = new CrmScreen;
        QVERIFY(m_salon->show(m_screen, 900));
    }
    QStringList names() { return tileTitles(m_screen); }
    QString subtitleOf(const QString& name) { return tileSubtitle(m_screen, name); }
    TileListView* view() { return m_screen->findChild<TileListView*>(); }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        m_seed = &m_salon->seed();
        MoneySeed& seed = *m_seed;
        const qint64 staff = seed.staff("Nazi");
        // Loyal: five completed visits, the last today; paid more than the services (a package).
        const qint64 loyal = seed.customer("Loyal", "0912");
        // Visits 0, 10, 20, 30 and 40 days ago at 1,000 each come to 5,000. The payment of 7,000
        // then leaves the credit of 2,000 that subtitles() expects.
        for (int i = 0; i < 5; ++i) {
            seed.appointment(loyal, staff, daysAgo(i * 10), "done", 1000);
        }
        seed.payment(loyal, std::nullopt, 7000);
        // One visit 45 whole days ago, unpaid; one visit 44 days ago; none at all (no phone).
        m_due = seed.customer("Due", "0935");
        m_dueVisit = seed.appointment(m_due, staff, daysAgo(45), "done", 2000);
        seed.appointment(seed.customer("Almost", "0936"), staff, daysAgo(44), "done", 0);
        const qint64 none = seed.customer("None");
        // A cancelled visit does not count, so this customer still shows 0 visits and no debt of
        // 500.
        seed.appointment(none, staff, daysAgo(100), "cancelled", 500);
    }
    void cleanup() { m_salon.reset(); }

    // Five completed visits make Loyal loyal and no longer new. Due is inactive at 45 days, while
    // Almost with 44 is not.
    void segments_data() {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << "all" << QStringList{"Loyal", "Almost", "Due", "None"};
        QTest::newRow("inactive") << "inactive" << QStringList{"Due"};
        QTest::newRow("loyal") << "loyal" << QStringList{"Loyal"};
        QTest::newRow("new") << "new" << QStringList{"Almost", "Due", "None"};
    }
    void segments() {
        QFETCH(QString, segment);
        QFETCH(QStringList, names);
        openScreen();
        // Waits for the full list first, so the click on the chip filters loaded customers.
        QTRY_COMPARE(this->names().size(), 4);
        clickOn(m_screen->findChild<QPushButton*>("chip_" + segment));
        QCOMPARE(m_screen->segment(), segment);
        QTRY_COMPARE(this->names(), names);
    }

    // Another segment opens at its top; the first rows of a long one would hide above otherwise.
    void anotherSegmentOpensAtItsTop() {
        for (int i = 0; i < 20; ++i) {
            m_seed->customer("New " + QString::number(i));
        }
        openScreen();
        // Twenty new customers join the four seeded ones. Choosing the new segment then drops
        // Loyal alone, which gives 23.
        QTRY_COMPARE(names().size(), 24);
        QScrollBar* bar = view()->verticalScrollBar();
        // Without a range to scroll, the position would be 0 anyway and the last check would prove
        // nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        clickOn(m_screen->findChild<QPushButton*>("chip_new"));
        QTRY_COMPARE(names().size(), 23);
        QCOMPARE(bar->value(), 0);
    }

    void subtitles() {
        openScreen();
        QTRY_COMPARE(names().size(), 4);
        QCOMPARE(subtitleOf("Loyal"), QString("0912\n5 مراجعه • پرداخت 7,000 تومان\nآخرین مراجعه 0 روز پیش\n"
                                              "اعتبار 2,000 تومان"));
        QCOMPARE(subtitleOf("Due"), QString("0935\n1 مراجعه • پرداخت 0 تومان\nآخرین مراجعه 45 روز پیش\n"
                                            "نیازمند پیگیری مجدد\nبدهی 2,000 تومان"));
        QCOMPARE(subtitleOf("Almost"), QString("0936\n1 مراجعه • پرداخت 0 تومان\nآخرین مراجعه 44 روز پیش"));
        QCOMPARE(subtitleOf("None"), QString("0 مراجعه • پرداخت 0 تومان\nهنوز مراجعه تکمیلشده ندارد"));
    }

    // Each card leads with its visits, ends with the chevron, and has room for the longest subtitle.
    void cards() {
        openScreen();
        QTRY_COMPARE(names().size(), 4);
        QStringList badges;
        for (int row = 0; row < 4; ++row) {
            const TileRow& card = view()->tileModel()->rowAt(row);
            badges << card.badge;
            QCOMPARE(card.endIcon, std::optional(AppIconName::Forward));
        }
        QCOMPARE(badges, QStringList({"5", "1", "1", "0"}));
        // Due has the longest subtitle with five lines: phone, visits, last visit, follow-up and
        // debt.
        QCOMPARE(view()->subtitleLines(), 5);
    }

    void opensTheProfileAndReadsAgainAfter() {
        openScreen();
        QTRY_COMPARE(names().size(), 4);
        QVERIFY(clickTile(m_screen, "Due"));
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        auto* profile = qobject_cast<CustomerProfileScreen*>(m_salon->navigator()->currentPage());
        QVERIFY(profile);
        QCOMPARE(profile->customer().name(), QString("Due"));

        // Pays the full 2,000 while the profile covers the list. The debt line can go only if the
        // list reads its data again on return.
        m_seed->servicePayment(m_due, m_dueVisit, 2000);
        m_salon->navigator()->pop();
        QTRY_VERIFY(!subtitleOf("Due").contains("بدهی"));
    }

    void emptySegment() {
        // With no completed visit left, nobody is loyal and the list shows its sentence instead of
        // cards.
        m_seed->db().execute("UPDATE appointments SET status = 'cancelled'");
        openScreen();
        clickOn(m_screen->findChild<QPushButton*>("chip_loyal"));
        QTRY_COMPARE(m_screen->findChild<TileList*>("crmList")->message(), CrmScreen::emptySentence());
    }
};

VYR_TEST_MAIN(CrmScreenTest)
#include "tst_crm_screen.moc"
