/*
 * Checks the desktop shell as a user meets it: the side menu, the review banner, the compact and
 * wide forms, the page stack and the booking sync. Every test builds a real DesktopShell over a
 * database made fresh for it, and finds its parts by type or object name. The banner tests change
 * the stored review list, announce a booking sync change and wait for the shell's refresh signal
 * before they look. The navigation tests pick menu entries by position, so they depend on the
 * number and order of the entries.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/desktop_shell.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "screens/catalogue/services_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/home/home_screen.h"
#include "screens/staff/staff_screen.h"
#include "services/automatic_booking_sync_service.h"
#include "support/scoped_app_database.h"
#include "support/test_main.h"
#include "ui/navigator.h"

namespace {

// Key of the app_settings row that holds the review list. Tests write it through SalonSettings and
// delete it with plain SQL, and both must reach the same row.
const QString kReviews = QStringLiteral("booking_payment_reviews");
// Starts with a space, because the expected text is the count followed directly by this tail, as
// in "3" + tail for three reviews.
const QString kBannerTail = QStringLiteral(" درخواست رزرو یا پرداخت نیازمند بررسی است");

}  // namespace

class DesktopShellTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init() and cleanup() can replace it around each test function and
    // each data row. No setting written by one test reaches the next.
    std::unique_ptr<ScopedAppDatabase> m_db;

    // Tests index into this list: 0 is home, 2 customers, 4 the calendar, 5 services, 6 staff, 10
    // online booking, and the last is settings. Inserting or moving an entry shifts these numbers.
    static QList<ShellNavEntry*> entries(DesktopShell& shell) { return shell.findChildren<ShellNavEntry*>(); }
    static QWidget* banner(DesktopShell& shell) {
        return shell.findChild<QWidget*>(QStringLiteral("reviewBanner"));
    }
    static QString bannerText(DesktopShell& shell) {
        return shell.findChild<QLabel*>(QStringLiteral("reviewBannerText"))->text();
    }
    // Stores the review list (or removes it) and waits until the shell has read it again.
    void publishReviews(DesktopShell& shell, const std::optional<QString>& value) {
        // nullopt deletes the row instead of storing a value. The difference matters to the shell:
        // a missing row counts as zero reviews, while an unreadable value keeps the last count.
        if (value) {
            SalonSettings(m_db->store()).saveSetting(kReviews, *value);
        } else {
            m_db->store().database()->execute(QStringLiteral("DELETE FROM app_settings WHERE key = ?"),
                                              {kReviews});
        }
        // The spy is connected before the change is published, so a refresh that comes at once is
        // counted too.
        QSignalSpy refreshed(&shell, &DesktopShell::inboxRefreshed);
        publishBookingSyncChange();
        QTRY_COMPARE(refreshed.count(), 1);
    }

    // Whether the entry lies wholly inside the side panel's visible list.
    static bool inView(ShellNavEntry* entry) {
        // Expects exactly two levels: the entry's parent is the scrolled content and the parent of
        // that is the viewport. Another container between them would make this measure against the
        // wrong widget.
        const QWidget* viewport = entry->parentWidget()->parentWidget();
        // mapTo() includes the scroll offset, so the rectangle is where the entry shows now. An
        // entry cut off by even one pixel row is not contained and counts as out of view.
        const QRect shown(entry->mapTo(viewport, QPoint()), entry->size());
        return viewport->rect().contains(shown);
    }

private slots:
    // Every section is reachable without hunting: all fit at the default size, and on a shorter
    // window the chosen one is scrolled into view.
    void sidePanelEntriesStayInView() {
        DesktopShell shell;
        shell.resize(1180, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell, kWaitMs));
        const auto list = entries(shell);
        QCOMPARE(list.size(), 14);
        for (ShellNavEntry* entry : list) {
            QVERIFY2(inView(entry), qPrintable(entry->text()));
        }

        // At this height the last entry must first be out of view, otherwise the check after the
        // click would pass without any scrolling. The layout follows the resize through events,
        // hence the waiting check.
        shell.resize(1180, 420);
        QTRY_VERIFY(!inView(list.constLast()));
        // click() triggers the button directly and not through a mouse position, so it works while
        // the entry is scrolled out of sight.
        list.constLast()->click();
        QCOMPARE(shell.selected(), ShellSection::Settings);
        QTRY_VERIFY(inView(list.constLast()));
    }

    void init() { m_db = std::make_unique<ScopedAppDatabase>(); }
    void cleanup() { m_db.reset(); }

    // The two rows stand on either side of the limit: 999 pixels still gives the compact panel,
    // 1000 already gives the wide one.
    void widthRule_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("999") << 999 << true;
        QTest::newRow("1000") << 1000 << false;
    }
    void widthRule() {
        QFETCH(int, width);
        QFETCH(bool, compact);
        DesktopShell shell;
        shell.resize(width, 700);
        shell.show();
        // The window system may apply the size late. The checks below hold for exactly this width,
        // so they wait for it.
        QTRY_COMPARE(shell.width(), width);

        QCOMPARE(shell.isCompact(), compact);
        const int panel = compact ? DesktopShell::kCompactPanelWidth : DesktopShell::kWidePanelWidth;
        QCOMPARE(shell.findChild<QWidget*>(QStringLiteral("sidePanel"))->width(), panel);
        QCOMPARE(shell.findChild<QLabel*>(QStringLiteral("brandName"))->isVisible(), !compact);
        QCOMPARE(shell.findChild<QLabel*>(QStringLiteral("shellFooter"))->isVisible(), !compact);
        const auto list = entries(shell);
        QCOMPARE(list.size(), 14);
        for (const ShellNavEntry* entry : list) {
            QCOMPARE(entry->showsLabel(), !compact);
            // The tooltip equals the entry's text in both forms, so an entry that hides its label
            // in the compact panel can still be identified.
            QCOMPARE(entry->toolTip(), entry->text());
        }
    }

    void reviewBanner() {
        // Saved before the shell is built, so its first reading finds the three elements and no
        // change needs to be published.
        SalonSettings(m_db->store()).saveSetting(kReviews, QStringLiteral(R"([{"id":1},{"id":2},{"id":3}])"));
        DesktopShell shell;
        shell.show();
        QTRY_COMPARE(shell.inboxCount(), 3);
        QVERIFY(banner(shell)->isVisible());
        QCOMPARE(bannerText(shell), QStringLiteral("3") + kBannerTail);

        // Values that cannot be read keep the last count.
        for (const QString& broken : {QStringLiteral("[1, 2"), QStringLiteral(R"({"a": 1})"), QString()}) {
            // Neither a cut-off array nor an object in place of an array may pass for "no
            // reviews": the count stays 3 and the banner stays up.
            publishReviews(shell, broken);
            QCOMPARE(shell.inboxCount(), 3);
            QVERIFY(banner(shell)->isVisible());
        }

        // An empty array is a readable value, so unlike the broken ones it does set the count to 0
        // and hides the banner.
        publishReviews(shell, QStringLiteral("[]"));
        QCOMPARE(shell.inboxCount(), 0);
        QVERIFY(!banner(shell)->isVisible());

        // Brings the banner back with one review first, so that the fall to 0 after the row is
        // deleted is a real change.
        publishReviews(shell, QStringLiteral("[1]"));
        QCOMPARE(bannerText(shell), QStringLiteral("1") + kBannerTail);
        publishReviews(shell, std::nullopt);
        QCOMPARE(shell.inboxCount(), 0);
        QVERIFY(!banner(shell)->isVisible());
    }

    void bannerButtonOpensOnlineBooking() {
        SalonSettings(m_db->store()).saveSetting(kReviews, QStringLiteral("[1]"));
        DesktopShell shell;
        shell.show();
        QTRY_VERIFY(banner(shell)->isVisible());
        shell.findChild<QPushButton*>(QStringLiteral("reviewBannerButton"))->click();

        QCOMPARE(shell.selected(), ShellSection::OnlineBooking);
        const auto list = entries(shell);
        // Confirms that position 10 really is online booking before the loop relies on it. The
        // loop then requires that entry, and no other, to be marked as selected.
        QCOMPARE(list.at(10)->text(), QStringLiteral("رزرو آنلاین"));
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list.at(i)->isSelected(), i == 10);
        }
        // Depth 1 means the banner's button chooses the section as the menu does, and does not
        // push a page on top of the current one.
        QCOMPARE(shell.navigator()->depth(), 1);
    }

    // The side menu is one Tab stop: the arrows, Home and End move between its destinations, Enter
    // opens the one the keyboard is on, Tab goes on into the page and Shift+Tab comes back to it.
    void sideMenuIsOneTabStop() {
        DesktopShell shell;
        shell.resize(1180, 700);
        shell.show();
        QVERIFY(waitUntilActive(&shell));
        const auto list = entries(shell);
        const auto press = [&shell](int key, Qt::KeyboardModifiers modifiers = {}) {
            // Keys go to the window and not to a chosen widget, so Qt hands them to whichever
            // widget has the focus. That is what makes the arrows and Tab testable here.
            QTest::keyClick(shell.windowHandle(), Qt::Key(key), modifiers);
        };
        list.first()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(shell.focusWidget(), list.at(2));
        press(Qt::Key_End);
        QCOMPARE(shell.focusWidget(), list.constLast());
        press(Qt::Key_Home);
        QCOMPARE(shell.focusWidget(), list.first());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(shell.selected(), ShellSection::Customers);
        QCOMPARE(shell.focusWidget(), list.at(2));
        // On into the page, and back to the destination the keyboard chose.
        press(Qt::Key_Tab);
        // If every entry were a Tab stop, the focus would now be on entry 3. It must instead be
        // inside the current page.
        QVERIFY(shell.navigator()->currentPage()->isAncestorOf(shell.focusWidget()));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(shell.focusWidget(), list.at(2));
    }

    void reselectingADestinationResetsItsStack() {
        DesktopShell shell;
        QCOMPARE(shell.navigator()->depth(), 1);
        const auto list = entries(shell);
        list.at(2)->click();
        // QPointer turns null when its widget is deleted, which lets the end of the test tell a
        // destroyed page from one merely hidden.
        QPointer<QWidget> customers = shell.navigator()->currentPage();
        QPointer<QWidget> pushed = new QWidget;
        shell.navigator()->push(pushed);
        QCOMPARE(shell.navigator()->depth(), 2);

        list.at(2)->click();
        QCOMPARE(shell.selected(), ShellSection::Customers);
        QCOMPARE(shell.navigator()->depth(), 1);
        QVERIFY(shell.navigator()->currentPage() != customers);
        // Widgets released with deleteLater() are destroyed only when their posted event is
        // handled. No event loop runs here, so the events are sent by hand before the pointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!pushed);
        QVERIFY(!customers);
    }

    void catalogueDestinations() {
        DesktopShell shell;
        const auto list = entries(shell);
        list.at(2)->click();
        QVERIFY(qobject_cast<CustomersScreen*>(shell.navigator()->currentPage()));
        list.at(5)->click();
        QVERIFY(qobject_cast<ServicesScreen*>(shell.navigator()->currentPage()));
        list.at(6)->click();
        QVERIFY(qobject_cast<StaffScreen*>(shell.navigator()->currentPage()));
        list.at(4)->click();
        QVERIFY(qobject_cast<CalendarOverviewScreen*>(shell.navigator()->currentPage()));
    }

    // The sync service is one instance for the whole process, so its state outlives a shell. The
    // inner block ends the shell's life to show that the sync stops with it.
    void drivesTheBookingSync() {
        auto& sync = AutomaticBookingSyncService::instance();
        {
            DesktopShell shell;
            QVERIFY(sync.isStarted());
            // The home page starts the sync too, each time it is chosen: still one periodic timer.
            QVERIFY(qobject_cast<HomeScreen*>(shell.navigator()->currentPage()));
            entries(shell).at(4)->click();
            entries(shell).at(0)->click();
            QVERIFY(qobject_cast<HomeScreen*>(shell.navigator()->currentPage()));
            // Going to the calendar and back shows the home page a second time. A second start
            // that made its own timer would give 2 here.
            QCOMPARE(sync.findChildren<QTimer*>().size(), 1);
        }
        QVERIFY(!sync.isStarted());
    }
};

VYR_TEST_MAIN(DesktopShellTest)
#include "tst_desktop_shell.moc"
