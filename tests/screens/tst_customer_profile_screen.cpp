/*
 * Exercises the customer profile from top to bottom: its sections and totals, and the dialogs for
 * selling a package, settling a debt and editing the customer or the CRM notes. seedSara()
 * provides one customer with known visits, a package and payments, and the expected amounts follow
 * from those figures. Local tests open her with openProfile(); those of the shared account call
 * openSharedProfile(), which swaps the fixture and seeds her again on a fake server. The sections
 * load separately after the profile is shown, so a test waits for the one it needs before using
 * its buttons or texts.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/customers/edit_customer_dialog.h"
#include "screens/customers/sell_package_dialog.h"
#include "screens/finance/debt_payment_dialog.h"
#include "screens/front_desk/invoice_screen.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {
// Together with kVisitAt this makes Sara's last visit 51 whole days old: 21 left in January, 28 in
// February and 2 in March.
const QDateTime kNow(QDate(2025, 3, 2), QTime(12, 0));
const QString kVisitAt = "2025-01-10T10:00:00.000";
}  // namespace

class CustomerProfileScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    CustomerProfileScreen* m_screen = nullptr;
    // Filled by seedSara() together with m_visit. Both are ids in the fixture that was seeded
    // last, so they change when the shared account takes over.
    qint64 m_sara = 0;
    qint64 m_visit = 0;

    // Shared-account mode: the data on the fake server.
    std::unique_ptr<SharedSeededScreen> m_shared;

    // Prefers the shared fixture once it exists, so seedSara() and count() work unchanged in both
    // modes.
    MoneySeed& seed() { return m_shared ? m_shared->seed() : m_salon->seed(); }

    // From here on the shared account runs, Sara seeded on its server, and her profile shows.
    void openSharedProfile() {
        // The local salon goes first, and Sara is seeded after m_shared exists, because seed()
        // decides where she lands.
        m_salon.reset();
        m_shared = std::make_unique<SharedSeededScreen>(kNow);
        seedSara();
        const std::optional<Customer> sara = CustomerStore(m_shared->store()).customerById(m_sara);
        QVERIFY(sara);
        m_screen = new CustomerProfileScreen(*sara);
        QVERIFY(m_shared->show(m_screen, 900, 900));
    }
    // The commands the fake server carried out, as opposed to the requests it received: a payment
    // sent twice shows up here once.
    QList<FakeSharedAccountApi::Applied> applied() { return m_shared->api().appliedCommands(); }
    // Looks for a visible dialog rather than for any dialog, since a closed one may still be a
    // child of the screen.
    bool sellDialogShown() {
        const QList<SellPackageDialog*> dialogs = m_screen->findChildren<SellPackageDialog*>();
        return std::any_of(dialogs.cbegin(), dialogs.cend(), [](QWidget* d) { return d->isVisible(); });
    }

    // Sara: a done visit of 9,000 with 4,000 paid, a cancelled one of 3,000 unpaid, the package
    // Gold (20,000) with 5,000 paid, one point per 1,000 toman and an allergy note.
    void seedSara() {
        // The tests rely on these sums. Paid is 4,000 + 5,000 = 9,000. The total is 9,000 + 20,000
        // = 29,000, without the cancelled visit, and the debt is 5,000 for the visit plus 15,000
        // for the package.
        const qint64 mina = seed().staff("Mina");
        m_sara = seed().customer("Sara", "09121234567");
        m_visit = seed().appointment(m_sara, mina, kVisitAt, "done", 9000, {"Cut"});
        seed().servicePayment(m_sara, m_visit, 4000, "2025-01-10T11:00:00.000");
        seed().appointment(m_sara, mina, "2025-02-01T10:00:00.000", "cancelled", 3000, {"Color"});
        const qint64 sold =
            seed().soldPackage(m_sara, seed().package("Gold", 20000), "2025-02-05T10:00:00.000", 20000);
        // The source type and sale id tie this payment to the package, so it lowers that debt and
        // not the visit's.
        seed().payment(m_sara, std::nullopt, 5000, "2025-02-05T10:00:00.000", "package", sold);
        seed().setting("loyalty_spend_per_point", "1000");
        // The allergy note is what brings up the care notes card; a customer without a CRM row
        // shows none.
        seed().db().execute("INSERT INTO customer_crm(customer_id, allergy_notes) VALUES (?, 'رنگ آمونیاک')",
                            {m_sara});
    }

    // Reads the customer from the local store, so extra rows and triggers that should affect the
    // first load go in before this call.
    void openProfile(qint64 id, int width = 900) {
        const std::optional<Customer> customer = CustomerStore(m_salon->store()).customerById(id);
        QVERIFY(customer);
        m_screen = new CustomerProfileScreen(*customer);
        QVERIFY(m_salon->show(m_screen, width, 900));
    }

    // Returns an empty string for a label that is hidden or absent, so comparing with QString()
    // checks that nothing is shown. Visibility is judged relative to the screen, so being scrolled
    // out of sight does not count as hidden.
    QString labelText(const char* name) {
        auto* label = m_screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(m_screen) ? label->text() : QString();
    }
    QStringList chips() {
        QStringList texts;
        for (QLabel* chip : m_screen->findChildren<QLabel*>("crmChip")) {
            texts << chip->text();
        }
        return texts;
    }
    QWidget* section(const char* name) { return m_screen->findChild<QWidget*>(QString::fromLatin1(name)); }
    TileListView* list(const char* name) {
        return m_screen->findChild<TileListView*>(QString::fromLatin1(name));
    }
    // The cards the list shows.
    QList<TileRow> cards(const char* name) {
        TileListView* view = list(name);
        QList<TileRow> rows;
        // A hidden list gives no cards even if its model still has rows, so the counts checked by
        // the tests are of cards on display.
        for (int row = 0; view->isVisibleTo(m_screen) && row < view->tileModel()->rowCount(); ++row) {
            rows << view->tileModel()->rowAt(row);
        }
        return rows;
    }
    qint64 count(const QString& sql) { return seed().db().rawQueryValue(sql).toLongLong(); }

    // Waits for a dialog of the given class. Naming it matters where the caller goes on to use
    // members of that class or where another dialog could be open.
    template <class Dialog = FormDialog>
    Dialog* press(const char* button) {
        clickOn(m_screen->findChild<QWidget*>(QString::fromLatin1(button)));
        return waitForDialog<Dialog>(m_screen);
    }
    // Does not wait for the outcome; callers retry on the error line, the store or the profile.
    void accept(FormDialog* dialog) { QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton); }

private slots:
    // Sara is seeded for each test and table row alike, which keeps the sums below free from
    // earlier sales and payments.
    void init() {
        m_salon = std::make_unique<SeededScreen>(kNow);
        seedSara();
    }
    void cleanup() {
        m_salon.reset();
        m_shared.reset();
    }

    // A note led by a Latin word still reads right to left, from the right edge.
    void latinLedNoteReadsRightToLeft() {
        // Starts with Latin letters, from which automatic text direction would take the whole note
        // to run left to right.
        const QString note = "VIP - صبح ها را ترجیح می دهد";
        const qint64 id =
            CustomerStore(m_salon->store()).addCustomer(Customer("Sara Ahmadi", "۰۹۱۲۳۴۵۶۷۸۹", note));
        openProfile(id);
        // The mark U+200F in front is a strong right-to-left character, so it sets the direction
        // before the first Latin letter can.
        QCOMPARE(labelText("profileNote"), QChar(0x200F) + note);
        // The phone number appears in the digits it was entered with.
        QCOMPARE(labelText("profilePhone"), QString("۰۹۱۲۳۴۵۶۷۸۹"));
        QCOMPARE(labelText("profileName"), QString("Sara Ahmadi"));
    }

    void sectionsOfACustomerWithHistory() {
        openProfile(m_sara);
        // The card is shown once its data has arrived, so the texts read directly after this are
        // final.
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen));
        QCOMPARE(m_screen->findChild<AppBar*>()->title(), QString("Sara"));
        QCOMPARE(labelText("profilePhone"), QString("09121234567"));
        QCOMPARE(labelText("profileNote"), QString());
        // One visit and not two, because the cancelled one does not count. The 9,000 covers
        // payments for the visit and for the package.
        QCOMPARE(chips(), (QStringList{"1 مراجعه", "پرداخت 9,000 تومان"}));
        QCOMPARE(labelText("lastVisitLine"),
                 "آخرین مراجعه: " + jalaliDate(parseIsoDateTime(kVisitAt)) + " • 51 روز پیش");
        QCOMPARE(labelText("followupLine"),
                 QString("یادآوری: 51 روز از آخرین مراجعه گذشته (دوره پیگیری 45 روز)."));
        // Color belongs to the cancelled visit and is left out of the frequent services.
        QCOMPARE(labelText("favoritesLine"), QString("خدمات پرتکرار: Cut (1)"));
        QTRY_VERIFY(section("careNotesCard")->isVisibleTo(m_screen));
        QTRY_COMPARE(labelText("totalTile"), QString("29,000 تومان"));
        QCOMPARE(labelText("paidTile"), QString("9,000 تومان"));
        QCOMPARE(labelText("debtTile"), QString("20,000 تومان"));
        // One point per 1,000 toman of the 9,000 paid.
        QTRY_COMPARE(labelText("pointsValue"), QString("9 امتیاز"));

        QTRY_VERIFY(section("packagesCard")->isVisibleTo(m_screen));
        auto* toggle = m_screen->findChild<QToolButton*>("packagesToggle");
        QCOMPARE(toggle->text(), QString("پکیجهای مشتری (1)"));
        // The packages card starts closed, so its lines become readable to a user after the click
        // on the toggle.
        QVERIFY(!section("packageRows")->isVisibleTo(m_screen));  // collapsed
        toggle->click();
        QVERIFY(section("packageRows")->isVisibleTo(m_screen));
        QCOMPARE(m_screen->findChild<QLabel*>("packageLine")->text(),
                 "اعتبار تا " + jalaliDate(parseIsoDateTime("2025-02-05T10:00:00.000")) +
                     " • پرداخت 5,000 تومان از 20,000 تومان");

        QTRY_COMPARE(cards("visitList").size(), 2);
        QStringList visitTexts;
        QStringList debts;
        // Gathers the texts and debts of both visits so that the checks below do not depend on
        // which comes first.
        for (const TileRow& visit : cards("visitList")) {
            visitTexts << visit.title + " | " + visit.subtitle;
            if (!visit.trailingNote.isEmpty()) {
                // A debt noted on a card has to be marked as an alert as well as worded.
                QVERIFY(visit.trailingNoteAlert);
                debts << visit.trailingNote;
            }
        }
        QVERIFY(visitTexts.contains("Color • Mina | " +
                                    jalaliDate(parseIsoDateTime("2025-02-01T10:00:00.000")) + " • لغو شده"));
        debts.sort();
        // The cancelled visit still shows its own unpaid 3,000 here, though the debt tile above
        // leaves that sum out.
        QCOMPARE(debts, (QStringList{"بدهی 3,000 تومان", "بدهی 5,000 تومان"}));
        QTRY_COMPARE(cards("paymentList").size(), 2);
        // The newest payment comes first: the package's 5,000 of 5 February ahead of the visit's
        // 4,000 of 10 January.
        QCOMPARE(cards("paymentList").first().title, QString("5,000 تومان"));
    }

    void aVisitOpensItsInvoice() {
        openProfile(m_sara);
        QTRY_COMPARE(cards("visitList").size(), 2);
        // Finds the row of the Cut visit by its title, as m_visit is the appointment the invoice
        // must open.
        const int cut = cards("visitList").first().title.startsWith("Cut") ? 0 : 1;
        QVERIFY(clickTile(list("visitList"), cut));
        InvoiceScreen* invoice = nullptr;
        QTRY_VERIFY((invoice = qobject_cast<InvoiceScreen*>(m_salon->navigator()->currentPage())));
        QCOMPARE(invoice->appointmentId(), m_visit);
        m_salon->navigator()->pop();
        // The page underneath must be the same profile object, not one built anew.
        QTRY_COMPARE(m_salon->navigator()->currentPage(), m_screen);
    }

    // A visit far down the page, opened from the keyboard: once its invoice closes, the keyboard is
    // back on that visit, in view.
    void closedInvoiceGivesTheKeyboardBackToItsVisit() {
        const qint64 staff = seed().staff("Leila");
        QList<qint64> newestFirst;
        // Fourteen visits from 24 down to 11 February. They are all later than Sara's own two, so
        // they fill the first rows of the newest-first list and newestFirst matches it index by
        // index.
        for (int day = 24; day >= 11; --day) {
            newestFirst << seed().appointment(m_sara, staff, QString("2025-02-%1T10:00:00.000").arg(day),
                                              "done", 1000, {"Nails"});
        }
        openProfile(m_sara);
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        // The 14 new visits and the 2 seeded ones.
        QTRY_COMPARE(cards("visitList").size(), 16);
        TileListView* visits = list("visitList");
        moveKeyboardTo(visits);
        // Stops at row 12 and gives up after 20 presses, so a list that ignores the arrow keys
        // fails at the next check instead of looping for ever.
        for (int step = 0; step < 20 && visits->currentIndex().row() < 12; ++step) {
            pressInWindow(window, Qt::Key_Down);
        }
        QCOMPARE(visits->currentIndex().row(), 12);
        pressInWindow(window, Qt::Key_Return);
        InvoiceScreen* invoice = nullptr;
        QTRY_VERIFY((invoice = qobject_cast<InvoiceScreen*>(m_salon->navigator()->currentPage())));
        // Row 12 is the visit of 12 February: the rows count down from day 24 at row 0.
        QCOMPARE(invoice->appointmentId(), newestFirst.at(12));
        // Leaves the invoice from the keyboard too, so no mouse click decides where the focus
        // lands.
        pressInWindow(window, Qt::Key_Escape);
        QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(visits));
        QCOMPARE(visits->currentIndex().row(), 12);
        // Keeping the current row is not enough; some part of it has to be inside the visible
        // area.
        QVERIFY(visits->viewport()->rect().intersects(visits->visualRect(visits->currentIndex())));
        QVERIFY(keyboardMarkShown(visits));
    }

    // The counterpart of sectionsOfACustomerWithHistory(): a customer without phone, visits,
    // payments or packages gets sentences and zeros, and the optional cards stay hidden.
    void aCustomerWithNothingShowsEmptySections() {
        const qint64 nobody = seed().customer("Nobody");
        openProfile(nobody);
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen));
        QCOMPARE(chips(), (QStringList{"0 مراجعه", "پرداخت 0 تومان"}));
        QCOMPARE(labelText("lastVisitLine"), QString("آخرین مراجعه: هنوز مراجعه تکمیلشده ندارد"));
        QCOMPARE(labelText("profilePhone"), QString("شماره تماس ثبت نشده"));
        QCOMPARE(labelText("followupLine"), QString());
        QTRY_COMPARE(labelText("historyEmpty"), CustomerProfileScreen::historyEmptySentence());
        QTRY_COMPARE(labelText("paymentsEmpty"), CustomerProfileScreen::paymentsEmptySentence());
        QCOMPARE(labelText("debtTile"), QString("0 تومان"));
        QVERIFY(!section("careNotesCard")->isVisibleTo(m_screen));
        QVERIFY(!section("packagesCard")->isVisibleTo(m_screen));

        // With nothing owed, the button answers with a short message and opens no list of debts to
        // choose from.
        clickOn(m_screen->findChild<QWidget*>("settleDebtButton"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("این مشتری بدهی ندارد."));
    }

    void followupLineFromThePeriodOn_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("line");
        QTest::newRow("one day before the period") << 44 << QString();
        // The limit itself counts as due: at 45 days the reminder appears, at 44 it does not.
        QTest::newRow("at the period") << 45 << "یادآوری: 45 روز از آخرین مراجعه گذشته (دوره پیگیری 45 روز).";
    }
    void followupLineFromThePeriodOn() {
        QFETCH(int, days);
        QFETCH(QString, line);
        // Set before the profile opens and counted from the visit itself, so its age is exactly
        // the number of days in the row.
        m_salon->pinClock(parseIsoDateTime(kVisitAt).addDays(days));
        openProfile(m_sara);
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen));
        QCOMPARE(labelText("followupLine"), line);
    }

    // An amount is read as the staff number fields read it; what still does not read is refused
    // and keeps the dialog open instead of selling without payment.
    void packageSaleAmounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("paid");  // the payment written with the sale, -1 when nothing is sold
        // The refusals share one sentence, whether the text cannot be read or the number lies
        // outside 0 to the package's price.
        const QString invalid = SellPackageDialog::invalidAmountSentence();
        QTest::newRow("persian digits and separator") << "۱۲٬۵۰۰" << QString() << qint64(12500);
        QTest::newRow("arabic digits") << "٣٠٠٠" << QString() << qint64(3000);
        QTest::newRow("comma groups") << "1,000" << QString() << qint64(1000);
        // The price is the upper limit and still allowed; the row with 30001 is one step past it.
        QTest::newRow("the whole price") << "30000" << QString() << qint64(30000);
        QTest::newRow("nothing paid") << "0" << QString() << qint64(0);
        QTest::newRow("unreadable") << "abc" << invalid << qint64(-1);
        QTest::newRow("a fraction") << "10.5" << invalid << qint64(-1);
        // A point does not pass as a group separator. Read as a decimal, "10.000" would mean 10
        // and not ten thousand, so it is refused like any other fraction.
        QTest::newRow("thousands written with a point") << "10.000" << invalid << qint64(-1);
        QTest::newRow("one above the price") << "30001" << invalid << qint64(-1);
        QTest::newRow("negative") << "-1" << invalid << qint64(-1);
    }
    void packageSaleAmounts() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(qint64, paid);
        // The test does not pick a package in the dialog. Silver, added after Gold, has to be the
        // one offered first, or the queries below would find no sale of it.
        seed().package("Silver", 30000);
        openProfile(m_sara);
        auto* dialog = press<SellPackageDialog>("sellPackageButton");
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), typed);
        accept(dialog);
        // Counts by title, because Sara's seeded purchase of Gold is in the same table.
        const QString soldSilver =
            "SELECT COUNT(*) FROM customer_packages cp JOIN commercial_packages pk ON pk.id = cp.package_id "
            "WHERE pk.title = 'Silver'";
        if (paid < 0) {
            QTRY_COMPARE(dialog->error(), error);
            QVERIFY(dialog->isVisible());
            QCOMPARE(count(soldSilver), qint64(0));
            // A refused amount ends the test here, with the dialog open and no sale written.
            return;
        }
        QTRY_COMPARE(count(soldSilver), qint64(1));
        // The note sets the payment made by this sale apart from the seeded ones. COALESCE turns
        // the sum over no rows into 0, as the case with nothing paid needs.
        QCOMPARE(
            count("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE note = 'پرداخت خرید پکیج Silver'"),
            paid);
        // An amount of 0 sells the package without writing a payment row at all.
        QCOMPARE(count("SELECT COUNT(*) FROM payments WHERE note = 'پرداخت خرید پکیج Silver'"),
                 qint64(paid > 0 ? 1 : 0));
        // The profile reads its sections again: Silver's price joins the total.
        QTRY_COMPARE(labelText("totalTile"), QString("59,000 تومان"));
    }

    // The sale and its payment must be stored together or not at all: here the payment fails, and
    // no sale may be left behind.
    void aFailedSaleIsShownAndWritesNothing() {
        openProfile(m_sara);
        // Added after seeding, which itself inserts payments. From here on any insert into that
        // table is aborted with this message.
        seed().db().execute(
            "CREATE TRIGGER no_payments BEFORE INSERT ON payments BEGIN "
            "SELECT RAISE(ABORT, 'disk full'); END");
        auto* dialog = press<SellPackageDialog>("sellPackageButton");
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), "500");
        accept(dialog);
        // The fixed opening comes from the dialog and the rest from the database, so the two are
        // checked apart.
        QTRY_VERIFY(dialog->error().startsWith("ثبت نشد: "));
        QVERIFY(dialog->error().contains("disk full"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(count("SELECT COUNT(*) FROM customer_packages"), qint64(1));  // only the seeded sale
    }

    void noActivePackageToSell() {
        // Gold exists and has been sold, but an inactive package is not on offer, so the button
        // asks the user to create one first.
        seed().db().execute("UPDATE commercial_packages SET active = 0");
        openProfile(m_sara);
        clickOn(m_screen->findChild<QWidget*>("sellPackageButton"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("ابتدا یک پکیج خدمات بسازید."));
    }

    void editCustomer_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<QString>("error");   // the dialog's error line, empty when saved
        QTest::addColumn<QString>("stored");  // the name in the store and on the profile afterwards
        // Outer spaces are removed, while the one inside the name stays.
        QTest::newRow("saved trimmed") << "  Sara Rad " << false << QString() << "Sara Rad";
        QTest::newRow("empty name refused")
            << "   " << false << EditCustomerDialog::emptyNameSentence() << "Sara";
        // Gives just the start of the message, since what follows comes from the database.
        QTest::newRow("failed write keeps the saved name")
            << "Sara Rad" << true << "ثبت نشد: DatabaseException("
            << "Sara";
    }
    void editCustomer() {
        QFETCH(QString, typed);
        QFETCH(bool, failWrite);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        // The trigger blocks updates of customers but not reads, so the profile opens as usual and
        // the save is what fails.
        if (failWrite) {
            seed().db().execute(
                "CREATE TRIGGER frozen BEFORE UPDATE ON customers BEGIN "
                "SELECT RAISE(ABORT, 'locked'); END");
        }
        openProfile(m_sara);
        auto* dialog = press<EditCustomerDialog>("editCustomerButton");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("ویرایش مشتری"));
        retype(dialog->findChild<QLineEdit*>("customerName"), typed);
        accept(dialog);
        if (!error.isEmpty()) {
            // On failure this form of the check prints the message actually shown, which a bare
            // condition would hide.
            QTRY_VERIFY2(dialog->error().startsWith(error), qPrintable(dialog->error()));
            QVERIFY(dialog->isVisible());
            // A failed save leaves the dialog open, so it is cancelled before the profile behind
            // it is looked at.
            QTest::mouseClick(dialog->rejectButton(), Qt::LeftButton);
            QTRY_VERIFY(!dialog->isVisible());
        }
        // The title bar, the name label, the screen's own customer and the stored row must agree.
        // After a refusal or a failed write that is still the old name.
        QTRY_COMPARE(m_screen->findChild<AppBar*>()->title(), stored);
        QCOMPARE(labelText("profileName"), stored);
        QCOMPARE(m_screen->customer().name(), stored);
        QCOMPARE(CustomerStore(m_salon->store()).customerById(m_sara)->name(), stored);
    }

    void crmNotes() {
        openProfile(m_sara);
        // The edit button belongs to this card, so it cannot be clicked before the card is there.
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen));
        clickOn(m_screen->findChild<QWidget*>("editCrmButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("اطلاعات CRM مشتری"));
        retype(dialog->findChild<QLineEdit*>("followupDays"), "60");
        accept(dialog);
        // Sara has the one CRM row in the table, so the query needs no condition.
        QTRY_COMPARE(count("SELECT followup_days FROM customer_crm"), qint64(60));
        // 51 days since the visit: no longer due with a period of 60.
        QTRY_COMPARE(labelText("followupLine"), QString());
        // The allergy note was not touched in the dialog and must outlive the save; its card would
        // disappear otherwise.
        QVERIFY(section("careNotesCard")->isVisibleTo(m_screen));
    }

    // Read again (after an action, on a shared change), the CRM card and the packages keep their
    // buttons: the keyboard on one stays there, and the package card the user opened stays open,
    // showing what was paid meanwhile.
    void reloadKeepsTheCardsButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("paid");  // a payment towards the package meanwhile
        QTest::newRow("CRM edit, nothing changed") << "editCrmButton" << false;
        QTest::newRow("CRM edit, a payment meanwhile") << "editCrmButton" << true;
        QTest::newRow("packages, nothing changed") << "packagesToggle" << false;
        QTest::newRow("packages, a payment meanwhile") << "packagesToggle" << true;
    }
    void reloadKeepsTheCardsButtons() {
        QFETCH(QString, button);
        QFETCH(bool, paid);
        openProfile(m_sara);
        QVERIFY(waitUntilActive(m_screen->window()));
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen) &&
                    section("packagesCard")->isVisibleTo(m_screen));
        auto* toggle = m_screen->findChild<QToolButton*>("packagesToggle");
        // Opens the card before the reload, so that a rebuilt card would show itself by being
        // closed again.
        toggle->click();
        const auto packageLine = [this] { return m_screen->findChild<QLabel*>("packageLine")->text(); };
        QTRY_VERIFY(packageLine().contains("پرداخت 5,000"));
        // Turns null if the reload destroys the button, so the check at the end can tell a kept
        // button from a new one of the same name.
        QPointer<QWidget> held = m_screen->findChild<QWidget*>(button);
        QTRY_VERIFY(held->isVisible());
        moveKeyboardTo(held);

        if (paid) {
            // Sara has bought one package, so the query yields the id of that sale.
            seed().payment(m_sara, std::nullopt, 3000, "2025-03-01T10:00:00.000", "package",
                           count("SELECT id FROM customer_packages"));
        }
        m_screen->reload();
        if (paid) {
            // The 3,000 shows in both places: 9,000 becomes 12,000 in the CRM card and 5,000
            // becomes 8,000 in the package line.
            QTRY_VERIFY(chips().contains("پرداخت 12,000 تومان"));
            QTRY_VERIFY(packageLine().contains("پرداخت 8,000"));
        } else {
            // With no new data there is no text to wait for. Waiting for the database work to
            // finish makes sure the reload is through before the buttons are checked.
            QVERIFY(databaseSettled());
        }
        QVERIFY(held);
        QCOMPARE(keyboardHolder(m_screen->window()), held.data());
        // The old pointers are used on purpose: the toggle has to be the same object and still be
        // switched on.
        QVERIFY(toggle->isChecked());
        QVERIFY(m_screen->findChild<QWidget*>("packageRows")->isVisible());
    }

    // The follow-up period reads digits as every number field does; what is not a whole number keeps
    // the default 45.
    void crmFollowupDaysTyped_data() {
        // The stored column is the number after saving. For "60.0" and for letters it is the
        // default and not the value that was there before.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("ascii") << "60" << qint64(60);
        QTest::newRow("persian digits") << "۶۰" << qint64(60);
        QTest::newRow("arabic-indic digits") << "٦٠" << qint64(60);
        QTest::newRow("decimal point") << "60.0" << qint64(45);
        QTest::newRow("letters") << "شصت" << qint64(45);
    }
    void crmFollowupDaysTyped() {
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        // Starts from 30, a value no row expects, so a result of 45 proves that the default was
        // written and not that the save left the row alone.
        seed().db().execute("UPDATE customer_crm SET followup_days = 30 WHERE customer_id = ?", {m_sara});
        openProfile(m_sara);
        QTRY_VERIFY(section("crmCard")->isVisibleTo(m_screen));
        clickOn(m_screen->findChild<QWidget*>("editCrmButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("followupDays"), typed);
        accept(dialog);
        // The save finishes after the click, so the query is repeated until the number matches.
        QTRY_COMPARE(
            seed()
                .db()
                .rawQueryValue("SELECT followup_days FROM customer_crm WHERE customer_id = ?", {m_sara})
                .toLongLong(),
            stored);
    }

    // Each amount that cannot be paid gets its sentence and keeps the dialog open; the store's
    // own check refuses a payment made stale by another one recorded meanwhile.
    void settlement_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paidMeanwhile");
        QTest::addColumn<QString>("error");  // the start of the dialog's error line, empty when recorded
        QTest::newRow("zero") << "0" << false << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("unreadable") << "x5" << false << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("thousands written with a point")
            << "5.000" << false << DebtPaymentDialog::invalidAmountSentence();
        // Gold costs 20,000 with 5,000 paid, which leaves 15,000; this is one toman more.
        QTest::newRow("above the remaining")
            << "15001" << false << DebtPaymentDialog::aboveRemainingSentence();
        // The 15,000 was right when the dialog opened, so the dialog lets it through. By then
        // another 12,000 has been paid and 3,000 is left, so the refusal comes from the store.
        QTest::newRow("paid meanwhile") << "15000" << true << "ثبت نشد: ";
        QTest::newRow("persian digits recorded") << "۵۰۰۰" << false << QString();
    }
    void settlement() {
        QFETCH(QString, typed);
        QFETCH(bool, paidMeanwhile);
        QFETCH(QString, error);
        openProfile(m_sara);
        FormDialog* chooser = press("settleDebtButton");
        QVERIFY(chooser);
        QCOMPARE(chooser->windowTitle(), QString("انتخاب بدهی برای تسویه"));
        accept(chooser);  // the newest debt is chosen: the package
        auto* dialog = waitForDialog<DebtPaymentDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("تسویه پکیج Gold"));
        // The field starts with the whole remaining debt.
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentAmount")->text(), QString("15000"));
        if (paidMeanwhile) {
            // Recorded while the dialog is open, so the dialog still holds the old remainder. Sale
            // 1 is Sara's, the first in a fresh database.
            seed().payment(m_sara, std::nullopt, 12000, "2025-03-01T10:00:00.000", "package", 1);
        }
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), typed);
        accept(dialog);
        if (!error.isEmpty()) {
            QTRY_VERIFY(dialog->error().startsWith(error));
            QVERIFY(dialog->isVisible());
            // Nothing from the dialog is added: 5,000 stays as it was, or becomes 17,000 with the
            // payment of 12,000 made meanwhile.
            QCOMPARE(count("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE source_type = 'package'"),
                     qint64(paidMeanwhile ? 17000 : 5000));
            return;
        }
        // The seeded 5,000 and the 5,000 just typed.
        QTRY_COMPARE(count("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE source_type = 'package'"),
                     qint64(10000));
        QCOMPARE(count("SELECT COUNT(*) FROM payments WHERE note = 'تسویه بدهی پکیج'"), qint64(1));
        // The profile follows without being reopened: 20,000 owed less 5,000.
        QTRY_COMPARE(labelText("debtTile"), QString("15,000 تومان"));
    }

    void clubExplanation() {
        openProfile(m_sara);
        FormDialog* dialog = press("loyaltyButton");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("باشگاه مشتریان"));
        QVERIFY(buttonWithText(dialog, "متوجه شدم"));
        QLabel* text = nullptr;
        // The explanation is found by its opening words among the dialog's labels; if several
        // matched, the last would be kept.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith("امتیاز فعلی: ")) {
                text = label;
            }
        }
        QVERIFY(text);
        // The 9 points and the 1,000 toman for each come from the seeded payments and rule. What a
        // point is worth was not seeded and is the default.
        QCOMPARE(text->text(),
                 QString("امتیاز فعلی: 9\n\nبه ازای هر 1,000 تومان پرداخت، ۱ امتیاز بهصورت خودکار ثبت "
                         "میشود.\nارزش هر امتیاز هنگام استفاده: 1,000 تومان"));
    }

    // The shared account sells through the outbox's "package.sell", one sale at a time per profile.
    void sharedSaleIsOneCommand() {
        openSharedProfile();
        const qint64 gold = count("SELECT id FROM commercial_packages WHERE title = 'Gold'");
        QWidget* sell = m_screen->findChild<QWidget*>("sellPackageButton");
        clickOn(sell);
        clickOn(sell);  // dropped: the first sale is still reading the packages
        auto* dialog = waitForDialog<SellPackageDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(m_screen->findChildren<SellPackageDialog*>().size(), 1);
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), "5,000");
        accept(dialog);
        clickOn(sell);  // dropped: the server is still being asked
        // isSelling() covers the time from the click to the server's answer. Waiting for it to
        // clear makes the count of commands below final.
        QTRY_VERIFY(!m_screen->isSelling());
        QVERIFY(!sellDialogShown());
        QCOMPARE(applied().size(), 1);
        QCOMPARE(applied()[0].operation, QString("package.sell"));
        // The command is compared as a whole, so a missing or an extra field fails the test. The
        // quote repeats the title, price and validity of the package sold, and cash is the method
        // when the user picks none.
        QCOMPARE(applied()[0].data.dump(),
                 Json({{"customer_id", m_sara},
                       {"package_id", gold},
                       {"quote", {{"title", "Gold"}, {"price", 20000}, {"validity_days", 30}}},
                       {"paid_now", 5000},
                       {"method", "cash"}})
                     .dump());
        // No SQL of its own: the server records the sale and its payment.
        QCOMPARE(count("SELECT COUNT(*) FROM customer_packages"), qint64(1));
        QVERIFY(currentSnackBarText(m_screen).isEmpty());

        // Free again once answered.
        clickOn(sell);
        // The earlier clicks were dropped because a sale was running, not because the button had
        // stopped working.
        QVERIFY(waitForDialog<SellPackageDialog>(m_screen));
    }

    // What happens to the command depends on the kind of failure. An open outcome keeps it, to be
    // sent again under the same identity; a plain refusal lets it go and shows the server's own
    // text.
    void sharedSaleFailureShowsItsOwnText_data() {
        QTest::addColumn<QString>("code");  // empty: the answer is lost
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("pending");  // commands kept for a later send
        QTest::newRow("answer lost") << QString()
                                     << "Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، "
                                        "همان عملیات بررسی میشود؛ پرداخت تازه ثبت نکنید."
                                     << 1;
        QTest::newRow("unlisted code")
            << "SERVER_BUSY"
            << "Bad state: نتیجهٔ ذخیره هنوز تأیید نشده است. عملیات محفوظ است و با همان شناسه بررسی میشود؛ آن "
               "را دوباره بهعنوان پرداخت تازه ثبت نکنید."
            << 1;
        QTest::newRow("refused") << "INVALID_ARGUMENT"
                                 << "پکیج دیگر فروخته نمیشود." << 0;
    }
    void sharedSaleFailureShowsItsOwnText() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(int, pending);
        openSharedProfile();
        // Arranged before the dialog opens, so that the next command to reach the server is the
        // one affected.
        if (code.isEmpty()) {
            m_shared->api().dropNextCommandAnswer();
        } else {
            m_shared->api().refuseNextCommand(code, "پکیج دیگر فروخته نمیشود.");
        }
        auto* dialog = press<SellPackageDialog>("sellPackageButton");
        QVERIFY(dialog);
        accept(dialog);
        // In the shared account a failed sale is reported on the profile's snack bar, not in the
        // dialog's error line as for a local sale.
        QTRY_COMPARE(currentSnackBarText(m_screen), shown);
        // A failure has to free the profile as well, or no further sale could be started from it.
        QVERIFY(!m_screen->isSelling());
        // Looks into the stored slot for waiting commands: the sale is in there exactly when the
        // row expects one to be kept.
        QCOMPARE(
            m_shared->rig().account.channel.storedSlots.value("command-pending").contains("package.sell"),
            pending == 1);
    }

    // A debt payment whose answer was lost says so in its own words, and the same payment typed
    // again settles the kept command instead of paying twice.
    void sharedSettlementNotYetConfirmed() {
        openSharedProfile();
        // The command reaches the server but its answer does not come back, so the profile cannot
        // know whether the payment was recorded.
        m_shared->api().dropNextCommandAnswer();
        accept(press("settleDebtButton"));
        // The dialog goes once it has written: watched through a guarded pointer.
        QPointer<DebtPaymentDialog> dialog = waitForDialog<DebtPaymentDialog>(m_screen);
        QVERIFY(dialog);
        // Accepts the amount the field was opened with. Leaving it alone makes the second attempt
        // the same payment.
        accept(dialog);
        QTRY_VERIFY(!dialog->error().isEmpty());
        QCOMPARE(dialog->error(),
                 QString("نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات "
                         "بررسی میشود؛ پرداخت تازه ثبت نکنید."));
        QVERIFY(dialog->isVisible());

        accept(dialog);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        // Two sends, one payment carried out. The equal request ids below are what lets the server
        // recognise the second as a repeat of the first.
        QCOMPARE(applied().size(), 1);
        QCOMPARE(applied()[0].operation, QString("payment.add"));
        const QList<FakeRequest> sent = m_shared->api().requests("/commands");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].json->at("request_id").dump(), sent[0].json->at("request_id").dump());
    }

    void sharedRevisionReloadsTheProfile() {
        openSharedProfile();
        QTRY_COMPARE(labelText("paidTile"), QString("9,000 تومان"));
        // Gives an empty string while there is no package line, so it can be called at any point
        // of a reload.
        const auto packageLine = [this] {
            auto* line = m_screen->findChild<QLabel*>("packageLine");
            return line ? line->text() : QString();
        };
        QTRY_VERIFY(section("packagesCard")->isVisibleTo(m_screen));   // the packages read
        m_screen->findChild<QToolButton*>("packagesToggle")->click();  // the user opens the card
        const QString before = packageLine();
        QVERIFY(!before.isEmpty());
        // Another device takes a payment towards the package.
        seed().payment(m_sara, std::nullopt, 3000, "2025-03-01T10:00:00.000", "package", 1);
        m_shared->publishRevision();
        // The three cards are awaited one by one, since each section reads its data by itself:
        // 9,000 grows to 12,000, and the two payments become three.
        QTRY_COMPARE(labelText("paidTile"), QString("12,000 تومان"));
        QTRY_COMPARE(cards("paymentList").size(), 3);
        QTRY_VERIFY(packageLine() != before);
        // The card the user opened must not close because of a change made elsewhere.
        QVERIFY(m_screen->findChild<QWidget*>("packageRows")->isVisible());
    }
};

// As the class is declared in a .cpp, its generated meta-object code is included right after this
// line.
VYR_TEST_MAIN(CustomerProfileScreenTest)
#include "tst_customer_profile_screen.moc"
