#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "core/formatters.h"
#include "data/customers.h"
#include "screens/backup/backup_screen.h"
#include "screens/customers/crm_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/home/home_screen.h"
#include "screens/home/module_grid.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/elided_label.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"

namespace {
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0));
QString today(const QString& time) {
    return "2025-06-01T" + time + ":00.000";
}
}  // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    HomeScreen* m_home = nullptr;

    void openHome(int width = 1180) {
        m_home = new HomeScreen;
        QVERIFY(m_salon->show(m_home, width));
    }
    QStringList labels(const QString& name) {
        QStringList texts;
        for (QLabel* label : m_home->findChildren<QLabel*>(name)) {
            texts << label->text();
        }
        return texts;
    }
    QList<ListTile*> lines() { return m_home->findChildren<ListTile*>("todayLine"); }
    QToolButton* moduleTile(const QString& title) {
        for (QToolButton* tile : m_home->moduleGrid()->tiles()) {
            if (tile->text() == title) {
                return tile;
            }
        }
        return nullptr;
    }
    void openGrid() {
        clickOn(m_home->findChild<ListTile*>("moduleHeader"));
        QTRY_VERIFY(m_home->moduleGrid()->isVisible());
    }

private slots:
    void init() { m_salon = std::make_unique<SeededScreen>(kNow); }
    void cleanup() { m_salon.reset(); }

    // Today's first five appointments by start with their labels, today's figures and the debt.
    void todayOnASeededDay() {
        MoneySeed& seed = m_salon->seed();
        const qint64 staff = seed.staff("Nazi");
        const qint64 sara = seed.customer("Sara");
        const QList<std::pair<QString, QString>> day = {
            {"15:00", "reserved"}, {"09:00", "done"},     {"10:00", "cancelled"}, {"11:00", "no_show"},
            {"12:30", "moved"},    {"14:00", "reserved"}, {"13:00", "reserved"}};
        for (const auto& [time, status] : day) {
            seed.appointment(sara, staff, today(time), status, 100000);
        }
        seed.appointment(sara, staff, "2025-05-31T10:00:00.000", "done", 300000);  // yesterday, unpaid
        seed.payment(sara, std::nullopt, 250000, today("11:30"));
        openHome();

        QTRY_COMPARE(lines().size(), HomeScreen::kListedToday);
        QCOMPARE(labels("todayTime"), QStringList({"09:00", "10:00", "11:00", "12:30", "13:00"}));
        QCOMPARE(labels("todayStatus"),
                 QStringList({"انجامشده", "لغوشده", "عدم مراجعه", "رزرو شده", "رزرو شده"}));
        QCOMPARE(lines().first()->title(), QString("Sara"));
        QCOMPARE(lines().first()->subtitle(), QString("کوتاهی مو • Nazi"));
        QTRY_COMPARE(labels("statValue"), QStringList({"7", "1", "250,000 تومان"}));
        auto* debt = m_home->findChild<ListTile*>("debtCard");
        const qint64 total = CustomerStore(m_salon->store()).totalCustomerDebt();
        QVERIFY(total > 0);
        QTRY_VERIFY(debt->isVisible());
        QCOMPARE(debt->subtitle(), toman(total));

        clickButton(m_home, "مشاهده همه");
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        auto* appointments = qobject_cast<AppointmentsScreen*>(m_salon->navigator()->currentPage());
        QVERIFY(appointments);
        QCOMPARE(appointments->day(), kNow.date());
    }

    void emptyDay() {
        openHome();
        QTRY_VERIFY(m_home->findChild<QLabel*>("todayEmpty"));
        QCOMPARE(m_home->findChild<QLabel*>("todayEmpty")->text(), HomeScreen::emptyTodaySentence());
        QCOMPARE(labels("statValue"), QStringList({"0", "0", "0 تومان"}));
        QVERIFY(!m_home->findChild<ListTile*>("debtCard")->isVisible());

        // F5 reads the page again (once the read that the window's activation started has ended).
        QVERIFY(waitUntilActive(m_salon->navigator()));
        QTRY_VERIFY(!m_home->findChild<QWidget*>("todayProgress"));
        m_salon->seed().appointment(m_salon->seed().customer("Sara"), m_salon->seed().staff("Nazi"),
                                    today("16:00"), "reserved", 0);
        QTest::keyClick(m_home, Qt::Key_F5);
        QTRY_COMPARE(lines().size(), 1);
    }

    // A booking sync's change reads today's lines again: meanwhile the lines stay (no progress in
    // their place), and the keyboard on a line stays on its appointment's line, the same line when
    // nothing changed, and the page stands where it stood on that line.
    void todayLineKeepsTheKeyboardThroughASync_data() {
        QTest::addColumn<QString>("booked");  // before the sync change; empty: nothing
        QTest::addColumn<int>("lineAfter");
        QTest::addColumn<int>("width");
        QTest::newRow("the same lines read again") << "" << 1 << 1180;
        QTest::newRow("one booked before it") << "09:00" << 2 << 1180;
        QTest::newRow("one booked before it, narrow") << "09:00" << 2 << 760;
    }
    void todayLineKeepsTheKeyboardThroughASync() {
        QFETCH(QString, booked);
        QFETCH(int, lineAfter);
        QFETCH(int, width);
        MoneySeed& seed = m_salon->seed();
        const qint64 staff = seed.staff("Nazi");
        seed.appointment(seed.customer("Sara"), staff, today("10:00"), "reserved", 0);
        seed.appointment(seed.customer("Mina"), staff, today("14:00"), "reserved", 0);
        // Lines enough under it for the page to scroll.
        seed.appointment(seed.customer("Roya"), staff, today("15:00"), "reserved", 0);
        seed.appointment(seed.customer("Taraneh"), staff, today("16:00"), "reserved", 0);
        openHome(width);
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(lines().size(), 4);
        QTRY_VERIFY(!m_home->findChild<QWidget*>("todayProgress"));
        QPointer<ListTile> held = lines().at(1);
        QTRY_VERIFY(held->isVisible());
        moveKeyboardTo(held);
        // The line halfway down the view, once the page has put up what it read.
        QVERIFY(databaseSettled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* page = m_home->findChild<QScrollArea*>();
        const auto standing = [page](QWidget* line) {
            return line->mapTo(page->viewport(), QPoint(0, 0)).y();
        };
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + standing(held) -
                                            page->viewport()->height() / 2);
        const int stood = standing(held);

        if (!booked.isEmpty()) {
            seed.appointment(seed.customer("Nika"), staff, today(booked), "reserved", 0);
        }
        bookingSyncRevision().publish();
        QVERIFY(!m_home->findChild<QWidget*>("todayProgress"));
        QVERIFY(databaseSettled());
        QTRY_COMPARE(lines().size(), booked.isEmpty() ? 4 : 5);
        QCOMPARE(keyboardHolder(window), static_cast<QWidget*>(lines().at(lineAfter)));
        QCOMPARE(lines().at(lineAfter)->title(), QString("Mina"));
        QVERIFY(keyboardMarkShown(lines().at(lineAfter)));
        QCOMPARE(standing(lines().at(lineAfter)), stood);
        if (booked.isEmpty()) {
            QCOMPARE(lines().at(lineAfter), held.data());
        }
    }

    // A figure too long for its card is cut with an ellipsis at its end; the label keeps it whole.
    void longFigureCutWithEllipsis() {
        m_salon->seed().payment(m_salon->seed().customer("Sara"), std::nullopt, 987654321000, today("10:00"));
        openHome(700);
        const QString whole = "987,654,321,000 تومان";
        QTRY_COMPARE(labels("statValue").last(), whole);
        auto* value = m_home->findChildren<ElidedLabel*>("statValue").last();
        QTRY_VERIFY(value->isVisible() && value->width() > 0);
        QVERIFY(value->fontMetrics().horizontalAdvance(whole) > value->width());
        QVERIFY(value->shownText().endsWith(QChar(0x2026)));
        QVERIFY(value->shownText().startsWith("987,"));
        // A figure that fits is shown whole.
        QCOMPARE(m_home->findChildren<ElidedLabel*>("statValue").first()->shownText(), QString("0"));
    }

    void moduleGridColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("849") << 849 << 2;
        QTest::newRow("850") << 850 << 4;
    }
    void moduleGridColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        openHome(width);
        QVERIFY(!m_home->moduleGrid()->isVisible());
        openGrid();
        const QList<QToolButton*>& tiles = m_home->moduleGrid()->tiles();
        QCOMPARE(tiles.size(), 21);
        QCOMPARE(m_home->moduleGrid()->columns(), columns);
        QTRY_COMPARE(tiles.at(columns - 1)->y(), tiles.first()->y());
        QVERIFY(tiles.at(columns)->y() > tiles.first()->y());
        QCOMPARE(qRound(tiles.first()->width() / 1.7), tiles.first()->height());
        QCOMPARE(qAbs(tiles.at(1)->x() - tiles.first()->x()), tiles.first()->width() + ModuleGrid::kGap);
    }

    // The grid opened from the keyboard: its tiles, made as it first opens, come after its header in
    // reading order, Tab from the header reaching the first.
    void gridOpenedFromTheKeyboard_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1180") << 1180;
        QTest::newRow("760") << 760;
    }
    void gridOpenedFromTheKeyboard() {
        QFETCH(int, width);
        openHome(width);
        auto* header = m_home->findChild<ListTile*>("moduleHeader");
        header->setFocus(Qt::TabFocusReason);
        pressInWindow(header, Qt::Key_Return);
        QTRY_VERIFY(m_home->moduleGrid()->isVisible());
        pressInWindow(header, Qt::Key_Tab);
        QTRY_COMPARE(keyboardHolder(m_home), m_home->moduleGrid()->tiles().constFirst());
        QCOMPARE(tabOrderMismatch(m_home->window()), QString());
    }

    // Esc on a screen a module tile opened gives the keyboard back to that tile, clicked or pressed
    // from the keyboard, not to the header a click opened the grid with, and the tile stands in view
    // once the page has shown what it read again (today's list made anew: a page scrolled to its end
    // came back with the lower tiles pushed out of view).
    void escGivesTheKeyboardBackToTheTile_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<QString>("title");
        QTest::newRow("1180, clicked") << 1180 << true << "مواد و موجودی";
        QTest::newRow("760, clicked") << 760 << true << "مواد و موجودی";
        QTest::newRow("760, from the keyboard") << 760 << false << "مواد و موجودی";
        QTest::newRow("1180, a lower tile from the keyboard") << 1180 << false << "سودآوری خدمات";
        QTest::newRow("760, the last tile from the keyboard") << 760 << false << "تنظیمات";
        QTest::newRow("760, a lower tile clicked") << 760 << true << "سودآوری خدمات";
    }
    void escGivesTheKeyboardBackToTheTile() {
        QFETCH(int, width);
        QFETCH(bool, clicked);
        QFETCH(QString, title);
        MoneySeed& seed = m_salon->seed();
        for (const QString time : {"09:00", "10:00", "11:00", "12:00", "13:00"}) {
            seed.appointment(seed.customer("Sara"), seed.staff("Nazi"), today(time), "reserved", 100000);
        }
        openHome(width);
        QTRY_COMPARE(lines().size(), HomeScreen::kListedToday);
        openGrid();
        QToolButton* tile = moduleTile(title);
        auto* scroll = m_home->findChild<QScrollArea*>();
        if (clicked) {
            scroll->ensureWidgetVisible(tile);
            clickOn(tile);
        } else {
            moveKeyboardTo(tile);
            pressInWindow(tile, Qt::Key_Return);
        }
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        QWidget* window = m_home->window();
        QTRY_VERIFY(m_salon->navigator()->currentPage()->isAncestorOf(keyboardHolder(window)));
        // The list the page shows now: read again once the page over it has closed, an appointment
        // booked meanwhile making it anew.
        const QPointer<ListTile> shownBefore = lines().constFirst();
        seed.appointment(seed.customer("Nika"), seed.staff("Nazi"), today("08:00"), "reserved", 100000);
        pressInWindow(window, Qt::Key_Escape);
        QTRY_COMPARE(m_salon->navigator()->depth(), 1);
        QTRY_COMPARE(keyboardHolder(window), tile);
        QTRY_VERIFY(!shownBefore && lines().size() == HomeScreen::kListedToday);
        // In view where the list, shown again, has put it: laid out, it moves no more.
        QWidget* view = scroll->viewport();
        const auto place = [&] { return QRect(tile->mapTo(view, QPoint(0, 0)), tile->size()); };
        const auto settledInView = [&] {
            const QRect before = place();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return place() == before && view->rect().contains(before);
        };
        QTRY_VERIFY(settledInView());
        QCOMPARE(keyboardHolder(window), tile);
    }

    // In local mode the shell keeps the periodic booking sync when another destination is chosen.
    void leavingKeepsTheLocalSync() {
        openHome();
        QVERIFY(AutomaticBookingSyncService::instance().isStarted());
        QPointer<HomeScreen> home = m_home;
        m_salon->navigator()->replaceAll(new QWidget);
        QTRY_VERIFY(!home);
        QVERIFY(AutomaticBookingSyncService::instance().isStarted());
    }

    // A tile opens its screen over the home page; closing it reads the figures again.
    void tileOpensItsScreenAndComesBack() {
        openHome();
        QTRY_COMPARE(labels("statValue"), QStringList({"0", "0", "0 تومان"}));
        openGrid();
        clickOn(moduleTile("CRM مشتریان"));
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        QVERIFY(qobject_cast<CrmScreen*>(m_salon->navigator()->currentPage()));

        m_salon->seed().payment(m_salon->seed().customer("Sara"), std::nullopt, 5000, today("10:00"));
        m_salon->navigator()->pop();
        QTRY_COMPARE(labels("statValue").last(), QString("5,000 تومان"));

        clickOn(moduleTile("پشتیبانگیری"));
        QTRY_COMPARE(m_salon->navigator()->depth(), 2);
        QVERIFY(qobject_cast<BackupScreen*>(m_salon->navigator()->currentPage()));
        QCOMPARE(topPageTitle(m_salon->navigator()), QString("پشتیبانگیری و بازیابی"));
    }
};

VYR_TEST_MAIN(HomeScreenTest)
#include "tst_home_screen.moc"
