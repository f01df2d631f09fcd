/*
 * Opens the invoice of a seeded appointment and checks its lines, its status chip and the text
 * that sharing puts on the clipboard. The data rows vary the phone, the amount paid and the status
 * over one fixed price, so that the debt comes out positive, zero or negative. A last test opens
 * an id that has no appointment. The bill is read after the screen opens, so each test waits for a
 * sign that the read has ended before it compares anything.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "core/formatters.h"
#include "screens/front_desk/invoice_screen.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"

namespace {

const QDateTime kNow(QDate(2025, 3, 25), QTime(10, 0));

}  // namespace

class InvoiceScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;

    // Returns null when the window could not be shown, so callers verify the result before using
    // it.
    InvoiceScreen* open(qint64 id) {
        auto* screen = new InvoiceScreen(id);
        return m_salon->show(screen, 700) ? screen : nullptr;
    }

private slots:
    // Qt Test runs init and cleanup around each data row too, so no row sees the appointments or
    // payments of another.
    void init() { m_salon = std::make_unique<SeededScreen>(kNow); }
    void cleanup() { m_salon.reset(); }

    // The debt is the price of 400,000 less what was paid: 150,000 leaves 250,000, 400,000 leaves
    // 0, and 450,000 leaves -50,000, which is shown as negative and not cut to zero.
    void linesAndSharedText_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("debtLine");
        QTest::addColumn<QString>("phoneLine");
        QTest::addColumn<QString>("chip");
        // The amounts as the shared text holds them: a negative one without the mark that keeps its
        // sign at the left on screen.
        QTest::addColumn<QString>("sharedAmounts");
        QTest::newRow("owing") << "09121111111" << qint64(150000) << "done"
                               << "بدهی | 250,000 تومان (b)"
                               << "شماره تماس | 09121111111"
                               << "انجام شده"
                               << "پرداختشده: 150,000 تومان\nبدهی: 250,000 تومان";
        // An empty phone is shown as a dash; its line is not dropped.
        QTest::newRow("paid in full, no phone") << "" << qint64(400000) << "reserved"
                                                << "بدهی | 0 تومان"
                                                << "شماره تماس | —"
                                                << "رزرو شده"
                                                << "پرداختشده: 400,000 تومان\nبدهی: 0 تومان";
        // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the minus sign
        // before the digits within right-to-left text.
        QTest::newRow("overpaid, cancelled") << "0912" << qint64(450000) << "cancelled"
                                             << "بدهی | \u2066-50,000\u2069 تومان"
                                             << "شماره تماس | 0912"
                                             << "لغو شده"
                                             << "پرداختشده: 450,000 تومان\nبدهی: -50,000 تومان";
    }
    void linesAndSharedText() {
        QFETCH(QString, phone);
        QFETCH(qint64, paid);
        QFETCH(QString, status);
        QFETCH(QString, debtLine);
        QFETCH(QString, phoneLine);
        QFETCH(QString, chip);
        QFETCH(QString, sharedAmounts);
        MoneySeed& seed = m_salon->seed();
        const qint64 customer = seed.customer("Sara رضایی", phone);
        // Of the two strings in the list, the bill and the shared text are expected to show only
        // the first.
        const qint64 id = seed.appointment(customer, seed.staff("نیلو"), "2025-03-24T16:30:00.000", status,
                                           400000, {"رنگ مو", "کوتاهی"});
        seed.servicePayment(customer, id, paid);
        InvoiceScreen* screen = open(id);
        QVERIFY(screen);
        auto* share = screen->findChild<QToolButton*>("shareAction");
        // The share action is enabled once the bill has been read, so the comparisons after this
        // need no waiting of their own.
        QTRY_VERIFY(share->isEnabled());
        QCOMPARE(screen->findChild<QLabel*>("invoiceNumber")->text(),
                 "صورتحساب شماره " + QString::number(id));
        // The whole list is compared, so an extra, missing or moved line fails. The date is in the
        // Iranian calendar: 1404 began on 21 March 2025, which makes 24 March the fourth day of
        // its first month.
        QCOMPARE(billLineTexts(screen),
                 (QStringList{"مشتری | Sara رضایی", phoneLine, "تاریخ | 1404/01/04", "ساعت | 16:30",
                              "خدمت | رنگ مو", "پرسنل | نیلو", "مبلغ کل | 400,000 تومان",
                              "پرداختشده | " + toman(paid), debtLine}));
        QCOMPARE(screen->findChild<QLabel*>("statusChip")->text(), chip);

        // The clipboard belongs to the whole application and outlives a row, so text left by an
        // earlier one must not pass for this one's.
        QGuiApplication::clipboard()->clear();
        QVERIFY(clickButton(screen, "اشتراک صورتحساب"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "صورتحساب ژوک\nمشتری: Sara رضایی\nتاریخ: 1404/01/04\nخدمت: رنگ مو\nپرسنل: نیلو\n"
                 "مبلغ کل: 400,000 تومان\n" +
                     sharedAmounts);
        QTRY_COMPARE(currentSnackBarText(screen), InvoiceScreen::copiedSentence());
    }

    void missingAppointment() {
        InvoiceScreen* screen = open(404);
        QVERIFY(screen);
        auto* body = screen->findChild<PlaceholderView*>("invoiceBody");
        // Waiting for the message first means the button below is checked after the read has
        // ended, not while it is still running.
        QTRY_COMPARE(body->message(), InvoiceScreen::notFoundSentence());
        QVERIFY(!screen->findChild<QToolButton*>("shareAction")->isEnabled());
    }
};

VYR_TEST_MAIN(InvoiceScreenTest)
#include "tst_invoice_screen.moc"
