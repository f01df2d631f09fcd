/*
 * Shows the staff profitability page over a seeded salon as of 25 March 2025 and compares its
 * cards, as plain text, with figures worked out by hand. The salon is seeded before the page is
 * shown, and the page is then read back by searching its widget tree afresh, because a reload
 * replaces the cards and chips. Besides the figures of both periods, the tests follow the keyboard
 * through a reload and check what a failed read shows.
 */
#include <QPushButton>
#include <QTest>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "screens/staff/staff_profitability_screen.h"
#include "support/failing_database_factory.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"

namespace {

// Tuesday 1404/01/05: the Jalali month began on 21 March; the last 30 days began on 24 February.
const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));

// Builds the text that shownCards gives for one card, so both must join title, subtitle and value
// in the same way. Amounts come in already formatted, which lets the rows pin the separators and
// the minus sign too.
QString card(const QString& title, int visits, const QString& income, const QString& cost,
             const QString& profit) {
    return title + " | مراجعه: " + QString::number(visits) + "\nدرآمد: " + income + "\nهزینه پرسنل: " + cost +
           " | سود\n" + profit;
}

}  // namespace

class StaffProfitabilityScreenTest : public QObject {
    Q_OBJECT

private:
    StaffProfitabilityScreen* m_screen = nullptr;

    // Commission staff with two visits (this month and last month), a salaried member without
    // visits, a chair renter with rent paid in both months and an inactive member with nothing.
    static void seedSalon(MoneySeed& seed) {
        // With no kind given the member works on commission, as the titles of the first and last
        // expected cards show.
        const qint64 elham = seed.staff("الهام");
        const qint64 bahar = seed.staff("بهار", "fixed");
        const qint64 paria = seed.staff("پریا", "rent");
        const qint64 zhaleh = seed.staff("ژاله");
        seed.db().rawUpdate("UPDATE staff SET active = 0 WHERE id = ?", {zhaleh});
        const qint64 mina = seed.customer("Mina Rezaei");
        // The commission is written straight onto the visit's service rows, so the cost is a
        // chosen number: 90,000 out of 300,000 leaves a profit of 210,000.
        const auto done = [&](qint64 staff, const QString& startAt, qint64 total, qint64 commission) {
            const qint64 id = seed.appointment(mina, staff, startAt, "done", total);
            seed.db().rawUpdate(
                "UPDATE appointment_services SET commission_amount = ? WHERE appointment_id = ?",
                {commission, id});
        };
        done(elham, "2025-03-22T10:00:00.000", 300000, 90000);
        // 1 March lies before the Jalali month but inside the last 30 days, so this visit counts
        // in the longer period only: 300,000 + 200,000 = 500,000 income and 90,000 + 60,000 =
        // 150,000 cost.
        done(elham, "2025-03-01T10:00:00.000", 200000, 60000);
        // A renter's visit is counted, but its 300,000 is not income: the card shows the rent
        // received instead, 2,000,000 for the month and 3,000,000 for 30 days.
        done(paria, "2025-03-22T12:00:00.000", 300000, 0);
        // The contract starts before both periods, so the salary runs on each of their days. For
        // 30 days that is 3,000,000 × 25/30 = 2,500,000 plus 3,000,000 × 5/31 ≈ 483,871, together
        // 2,983,871.
        seed.db().rawInsert(
            "INSERT INTO staff_contracts(staff_id, kind, monthly_amount, start_at) VALUES (?, 'fixed', "
            "3000000, ?)",
            {bahar, "2025-01-01T00:00:00.000"});
        for (const auto& [amount, paidAt] :
             {std::pair{2000000, "2025-03-22T09:00:00.000"}, std::pair{1000000, "2025-03-01T09:00:00.000"}}) {
            seed.db().rawInsert(
                "INSERT INTO staff_settlements(staff_id, kind, amount, paid_at, method) VALUES (?, 'rent', "
                "?, ?, 'cash')",
                {paria, amount, QString::fromLatin1(paidAt)});
        }
    }
    // The member's card shown, by its title; null while there is none.
    ListTile* memberCard(const QString& title) {
        // Only visible tiles count, so a card that is hidden or not yet shown is not taken for the
        // current one.
        for (ListTile* tile : m_screen->findChildren<ListTile*>("memberCard")) {
            if (tile->isVisible() && tile->title() == title) {
                return tile;
            }
        }
        return nullptr;
    }
    PlaceholderView* view() { return m_screen->findChild<PlaceholderView*>("profitabilityView"); }
    // The newest cards shown (every answer replaces the whole list).
    QStringList shownCards() {
        // The last chips found mark the newest content, and their parent holds the cards made with
        // them. Before the first answer there are no chips and the list is empty, which keeps the
        // waiting comparisons polling.
        const QList<ChoiceChips*> chips = m_screen->findChildren<ChoiceChips*>();
        QStringList cards;
        if (!chips.isEmpty()) {
            for (ListTile* tile : chips.last()->parentWidget()->findChildren<ListTile*>("memberCard")) {
                cards << tile->title() + " | " + tile->subtitle() + " | " + tileValue(tile);
            }
        }
        return cards;
    }

private slots:
    // Each row names a period's chip and the cards in their expected order, which does not follow
    // income: 300,000 stands before 2,000,000. The marks around a negative amount isolate it left
    // to right within the Persian text.
    void figures_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("cards");
        // A whole Jalali month of the salary is its monthly amount, shown as a loss.
        QTest::newRow("month")
            << "month"
            << QStringList{
                   card("الهام - پورسانتی", 1, "300,000 تومان", "90,000 تومان", "210,000 تومان"),
                   card("پریا - اجاره صندلی", 1, "2,000,000 تومان", "0 تومان", "2,000,000 تومان"),
                   card("بهار - حقوق ثابت", 0, "0 تومان", "3,000,000 تومان", "\u2066-3,000,000\u2069 تومان"),
                   card("ژاله - پورسانتی", 0, "0 تومان", "0 تومان", "0 تومان")};
        // 25 of Esfand's 30 days and 5 of Farvardin's 31 of the salary.
        QTest::newRow("30 days")
            << "30"
            << QStringList{
                   card("الهام - پورسانتی", 2, "500,000 تومان", "150,000 تومان", "350,000 تومان"),
                   card("پریا - اجاره صندلی", 1, "3,000,000 تومان", "0 تومان", "3,000,000 تومان"),
                   card("بهار - حقوق ثابت", 0, "0 تومان", "2,983,871 تومان", "\u2066-2,983,871\u2069 تومان"),
                   card("ژاله - پورسانتی", 0, "0 تومان", "0 تومان", "0 تومان")};
    }
    void figures() {
        QFETCH(QString, period);
        QFETCH(QStringList, cards);
        SeededScreen salon(kNow);
        seedSalon(salon.seed());
        m_screen = new StaffProfitabilityScreen;
        QVERIFY(salon.show(m_screen, 900));
        QCOMPARE(topPageTitle(salon.navigator()), QString("سودآوری پرسنل"));
        // The chips arrive with the first answer, so the test must wait for the four cards before
        // it can click one.
        QTRY_COMPARE(shownCards().size(), 4);
        QCOMPARE(m_screen->period(), QString("month"));
        if (period != "month") {
            clickOn(m_screen->findChildren<ChoiceChips*>().last()->chip(period));
            QCOMPARE(m_screen->period(), period);
        }
        QTRY_COMPARE(shownCards(), cards);
    }

    // The figures read again are made anew, the period chips with them: the keyboard stays on the
    // chip it chose the other period with, and on its member's card though another device's change
    // moves that card down the list.
    void keyboardStaysThroughAReload_data() {
        QTest::addColumn<bool>("onChip");
        QTest::newRow("the other period chosen on its chip") << true;
        QTest::newRow("another device's change moves its member") << false;
    }
    void keyboardStaysThroughAReload() {
        QFETCH(bool, onChip);
        // Only one of the two salons is built: the local one for the chip row, the shared one
        // where a revision has to be published.
        std::optional<SeededScreen> local;
        std::optional<SharedSeededScreen> shared;
        MoneySeed& seed = onChip ? local.emplace(kNow).seed() : shared.emplace(kNow).seed();
        seedSalon(seed);
        m_screen = new StaffProfitabilityScreen;
        QVERIFY(onChip ? local->show(m_screen, 900) : shared->show(m_screen, 900));
        QWidget* window = onChip ? local->navigator() : shared->navigator();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(shownCards().size(), 4);
        const QString paria = "پریا - اجاره صندلی";
        // Looked up on every call, since the reload makes new chips and a kept pointer would still
        // mean the old one.
        const auto chip = [this] { return m_screen->findChildren<ChoiceChips*>().last()->chip("30"); };
        if (onChip) {
            moveKeyboardTo(chip());
            pressInWindow(window, Qt::Key_Space);
            // The new figures prove that the reload has happened; only then does the keyboard's
            // place say anything.
            QTRY_COMPARE(shownCards().value(0),
                         card("الهام - پورسانتی", 2, "500,000 تومان", "150,000 تومان", "350,000 تومان"));
            QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(chip()));
        } else {
            moveKeyboardTo(memberCard(paria));
            const qint64 bahar =
                seed.db().rawQueryValue("SELECT id FROM staff WHERE name = 'بهار'").toLongLong();
            // A single visit of 9,000,000 lifts the salaried member from third place to first,
            // which pushes the renter's card down from second.
            seed.appointment(seed.customer("Sara"), bahar, "2025-03-23T10:00:00.000", "done", 9000000);
            shared->publishRevision();
            QTRY_VERIFY(shownCards().value(0).startsWith("بهار"));
            // The card is tested for null first, because during the rebuild a missing card and a
            // missing keyboard holder would compare equal.
            QTRY_VERIFY(memberCard(paria) && keyboardHolder(window) == memberCard(paria));
        }
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));
    }

    void failedReadShowsItsError() {
        auto failing = std::make_shared<FailingDatabaseFactory>(std::make_shared<SqliteDatabaseFactory>());
        SeededScreen salon(kNow, failing);
        // Switched on after the salon is set up and before the page is shown, so the failure meets
        // the page's own read.
        failing->failMethod("query", "پایگاه داده در دسترس نیست.");
        m_screen = new StaffProfitabilityScreen;
        QVERIFY(salon.show(m_screen, 700));
        QTRY_COMPARE(view()->state(), PlaceholderView::State::Error);
        QVERIFY(view()->message().contains("پایگاه داده در دسترس نیست."));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
VYR_TEST_MAIN(StaffProfitabilityScreenTest)
#include "tst_staff_profitability_screen.moc"
