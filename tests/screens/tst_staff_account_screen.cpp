/*
 * Drives the staff account screen by clicking its buttons and filling its dialogs, then compares
 * what the screen shows with the rows in the store. Each test starts from the SeededScreen built
 * in init, seeds a member, and calls openAccount, which sets the screen that the lookup helpers
 * search; they cannot be used before it. One test takes a fixed-salary member from no contract to
 * a part payment, moving the pinned clock on the way, so its steps depend on their order. The
 * other checks what members on percent and on rent are offered.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/formatters.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "data/staff_accounting.h"
#include "screens/staff/staff_account_dialogs.h"
#include "screens/staff/staff_account_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/jalali_date_picker.h"
#include "ui/list_tile.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {
const QDateTime kNow(QDate(2025, 3, 2), QTime(12, 0));  // 12 Esfand 1403
}  // namespace

class StaffAccountScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    // Points to the account opened last. The helpers below use it without a null check.
    StaffAccountScreen* m_screen = nullptr;

    MoneySeed& seed() { return m_salon->seed(); }
    qint64 count(const QString& sql) { return seed().db().rawQueryValue(sql).toLongLong(); }

    void openAccount(qint64 staffId) {
        m_screen = new StaffAccountScreen(staffId, "Shima");
        QVERIFY(m_salon->show(m_screen, 800, 900));
        // The card may come after the window does, so its lookup is retried. card() and figure()
        // can be used once this has passed.
        QTRY_VERIFY(card());
    }
    ListTile* card() { return m_screen->findChild<ListTile*>("balanceCard"); }
    QString figure() { return card()->findChild<QLabel*>("figure")->text(); }
    // The action shown under name; null where the statement offers none.
    QPushButton* button(const char* name) {
        // isVisibleTo asks about hiding between the button and the screen, so a button that exists
        // but is hidden counts as not offered, whatever the window itself does.
        auto* found = m_screen->findChild<QPushButton*>(QString::fromLatin1(name));
        return found && found->isVisibleTo(m_screen) ? found : nullptr;
    }
    bool shown(const char* name) {
        const auto* found = m_screen->findChild<QWidget*>(QString::fromLatin1(name));
        return found && found->isVisibleTo(m_screen);
    }
    // Leaves the dialog open and returns it, so that a test can change fields, or the data behind
    // them, before accepting.
    FormDialog* press(const char* name) {
        clickOn(button(name));
        return waitForDialog(m_screen);
    }
    static void accept(FormDialog* dialog) { QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton); }
    TileListView* list(const char* name) {
        return m_screen->findChild<TileListView*>(QString::fromLatin1(name));
    }
    // The first line shown in the list: its title and subtitle.
    TileRow firstLine(const char* name) {
        // A missing, hidden or empty list gives an empty row, so a retried comparison keeps
        // waiting instead of reading row 0 of an empty model.
        TileListView* view = list(name);
        return view && view->isVisibleTo(m_screen) && view->tileModel()->rowCount() > 0
                   ? view->tileModel()->rowAt(0)
                   : TileRow{};
    }
    QString snack() { return currentSnackBarText(m_screen); }

private slots:
    void init() { m_salon = std::make_unique<SeededScreen>(kNow); }
    void cleanup() { m_salon.reset(); }

    void contractStartedEndedAndSettled() {
        const qint64 shima = seed().staff("Shima", "fixed");
        openAccount(shima);
        QCOMPARE(card()->title(), QString("تسویهشده"));
        QVERIFY(!button("settleButton")->isEnabled());
        QVERIFY(shown("missingContractCard"));
        QVERIFY(!button("endContractButton"));

        FormDialog* dialog = press("startContractButton");
        QVERIFY(qobject_cast<ContractDialog*>(dialog));
        // The start offered is the pinned day: 2 March 2025 is 1403/12/12.
        QCOMPARE(dialog->findChild<QLabel*>("contractStart")->text(), QString("شروع: 1403/12/12"));
        retype(dialog->findChild<QLineEdit*>("accountAmount"), "-۵");
        accept(dialog);
        QTRY_COMPARE(snack(), QString("مبلغ نامعتبر است."));
        // The refused amount must leave no contract row behind.
        QCOMPARE(count("SELECT COUNT(*) FROM staff_contracts"), 0);

        dialog = press("startContractButton");
        // Persian digits and Persian thousands separators are accepted; the list line then shows
        // the same amount as 30,000,000.
        retype(dialog->findChild<QLineEdit*>("accountAmount"), "۳۰٬۰۰۰٬۰۰۰");
        accept(dialog);
        QTRY_VERIFY(button("endContractButton"));
        QVERIFY(!button("startContractButton"));
        QVERIFY(!shown("missingContractCard"));
        QCOMPARE(firstLine("contractList").title, QString("قرارداد ماهانه 30,000,000 تومان"));
        QCOMPARE(firstLine("contractList").subtitle, QString("از 1403/12/12 • جاری"));

        // The last day: today, picked and confirmed.
        clickOn(button("endContractButton"));
        auto* picker = waitForDialog<JalaliDatePickerDialog>(m_screen);
        QVERIFY(picker);
        accept(picker);
        FormDialog* confirm = nullptr;
        // The lookup can still find the date picker while it closes, so the loop goes on until a
        // different dialog with the confirmation's title appears.
        QTRY_VERIFY((confirm = waitForDialog(m_screen)) && confirm != picker &&
                    confirm->windowTitle() == QString("خاتمه قرارداد"));
        accept(confirm);
        // Started and ended on the same day, the contract covers one day, the only one owed later.
        QTRY_COMPARE(firstLine("contractList").subtitle, QString("از 1403/12/12 تا 1403/12/12"));
        QVERIFY(button("startContractButton"));

        // After Esfand has fallen due, the day worked is owed.
        m_salon->pinClock(QDateTime(QDate(2025, 4, 15), QTime(12, 0)));
        // Opened anew under the moved clock, 1404/01/26, so that the balance is worked out for the
        // later day.
        openAccount(shima);
        // The expected figure comes from the store's accounting, not from a fixed number; the
        // check above zero keeps the comparison from passing on an empty account.
        const qint64 balance = StaffAccounting(m_salon->store()).staffAccount(shima).balance;
        QVERIFY(balance > 0);
        QCOMPARE(card()->title(), QString("طلب پرسنل از سالن"));
        QCOMPARE(figure(), toman(balance));
        QVERIFY(button("settleButton")->isEnabled());

        dialog = press("settleButton");
        auto* amount = dialog->findChild<QLineEdit*>("accountAmount");
        QCOMPARE(amount->text(), QString::number(balance));
        // One above the balance is just past the limit and gets the message that names the allowed
        // range.
        retype(amount, QString::number(balance + 1));
        accept(dialog);
        QTRY_COMPARE(snack(), QString("مبلغ باید بیشتر از صفر و حداکثر به اندازه مانده باشد."));

        // Paid meanwhile elsewhere: the store's cap refuses the balance the screen still shows.
        dialog = press("settleButton");
        // Written while the dialog is open: the field still holds the full balance, but only
        // balance - 1 is left to settle, so accepting asks for one too many.
        seed().db().execute(
            "INSERT INTO staff_settlements(staff_id, kind, amount, paid_at, method) "
            "VALUES (?, 'fixed', 1, '2025-04-15T09:00:00.000', 'cash')",
            {shima});
        accept(dialog);
        QTRY_COMPARE(snack(), QString("مبلغ از مانده قابل تسویه بیشتر است."));
        // The one row is the payment inserted by hand; the refused one added none.
        QCOMPARE(count("SELECT COUNT(*) FROM staff_settlements"), 1);
        QVERIFY(!m_screen->isBusy());

        dialog = press("settleButton");
        retype(dialog->findChild<QLineEdit*>("accountAmount"), "۱۰۰٬۰۰۰");
        // The spaces around the note are gone in the list line, while its Persian digit stays as
        // typed.
        retype(dialog->findChild<QLineEdit*>("settleNote"), " رسید ۷ ");
        accept(dialog);
        QTRY_COMPARE(firstLine("settlementList").title, QString("100,000 تومان"));
        QCOMPARE(firstLine("settlementList").subtitle, QString("1404/01/26 • رسید ۷"));
        // Both payments come off, the 1 inserted by hand and the 100,000 settled here, so the
        // figure was read again from the store.
        QTRY_COMPARE(figure(), toman(balance - 1 - 100000));
    }

    void commissionAndRentMembers() {
        const qint64 mina = seed().staff("Mina", "percent");
        openAccount(mina);
        QCOMPARE(card()->title(), QString("تسویهشده"));
        QVERIFY(!button("settleButton")->isEnabled());
        QVERIFY(!button("startContractButton") && !button("endContractButton"));
        // The contract list exists for this member too but is hidden, so the check is on
        // visibility, not on a null pointer.
        QVERIFY(!list("contractList")->isVisibleTo(m_screen));

        // A renter who paid more than fell due is owed by the salon and cannot be settled.
        const qint64 renter = seed().staff("Roya", "rent");
        seed().db().execute(
            "INSERT INTO staff_settlements(staff_id, kind, amount, paid_at, method) "
            "VALUES (?, 'rent', 5000, '2025-03-01T09:00:00.000', 'cash')",
            {renter});
        openAccount(renter);
        QCOMPARE(card()->title(), QString("طلب پرسنل از سالن"));
        // No rent has fallen due, so the whole 5,000 is overpaid; it is shown without a sign, and
        // the card's title tells who owes whom.
        QCOMPARE(figure(), QString("5,000 تومان"));
        QCOMPARE(button("settleButton")->text(), QString("دریافت اجاره"));
        QVERIFY(!button("settleButton")->isEnabled());
        // Unlike a member on percent, a renter is offered a contract.
        QVERIFY(button("startContractButton")->isEnabled());
    }
};

// The class is declared in a source file, so its moc output has to be included after it for the
// Q_OBJECT code to be built.
VYR_TEST_MAIN(StaffAccountScreenTest)
#include "tst_staff_account_screen.moc"
