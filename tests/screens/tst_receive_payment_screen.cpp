#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "screens/finance/debt_payment_dialog.h"
#include "screens/finance/receive_payment_screen.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/focus_keeper.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

class ReceivePaymentScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    MoneySeed* m_seed = nullptr;
    ReceivePaymentScreen* m_screen = nullptr;
    qint64 m_sara = 0;
    qint64 m_visit = 0;
    qint64 m_sold = 0;

    void openScreen() {
        m_screen = new ReceivePaymentScreen;
        QVERIFY(m_salon->show(m_screen, 900));
    }
    TileList* list() { return m_screen->findChild<TileList*>("receivablesList"); }
    // Each card as "name | subtitle | remaining", with the hint under the remaining amount.
    QStringList cards() {
        QStringList texts;
        const QAbstractItemModel* model = list()->view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex card = model->index(row, 0);
            texts << card.data().toString() + " | " + card.data(TileListModel::SubtitleRole).toString() +
                         " | " + card.data(TileListModel::TrailingRole).toString();
            if (card.data(TileListModel::TrailingNoteRole).toString() != "لمس برای دریافت") {
                texts.last() += " | no hint";
            }
        }
        return texts;
    }
    DebtPaymentDialog* openCard(const QString& name) {
        if (!clickTile(m_screen, name)) {
            return nullptr;
        }
        return waitForDialog<DebtPaymentDialog>(m_screen);
    }
    // Opens the screen and Sara's receipt, types the amount and asks to record it.
    DebtPaymentDialog* receiveFromSara(const QString& typed) {
        openScreen();
        if (!QTest::qWaitFor([&] { return cards().size() == 2; }, kWaitMs)) {
            return nullptr;
        }
        DebtPaymentDialog* dialog = openCard("Sara");
        if (!dialog) {
            return nullptr;
        }
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), typed);
        return clickButton(dialog, "ثبت دریافت") ? dialog : nullptr;
    }
    qint64 paidTowards(const QString& sourceType) {
        return m_seed->db()
            .rawQueryValue("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE source_type = ?",
                           {sourceType})
            .toLongLong();
    }

private slots:
    void init() {
        m_salon = std::make_unique<SeededScreen>(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        m_seed = &m_salon->seed();
        // Sara owes 300,000 of a 500,000 visit; Mina owes the whole package Gold.
        const qint64 staff = m_seed->staff("Nazi");
        m_sara = m_seed->customer("Sara");
        m_visit = m_seed->appointment(m_sara, staff, "2025-03-01T10:00:00.000", "done", 500000, {"Color"});
        m_seed->servicePayment(m_sara, m_visit, 200000);
        const qint64 mina = m_seed->customer("Mina");
        m_sold = m_seed->soldPackage(mina, m_seed->package("Gold", 80000), "2025-02-01T10:00:00.000", 80000);
    }
    void cleanup() { m_salon.reset(); }

    void listsOpenReceivables() {
        openScreen();
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(cards(), (QStringList{"Sara | Color • 1403/12/11 | 300,000 تومان",
                                       "Mina | پکیج Gold • 1403/11/13 | 80,000 تومان"}));
        for (const QString text : {"مبالغ قابل دریافت", "مشتری را انتخاب کنید و مبلغ دریافتی را ثبت کنید."}) {
            bool found = false;
            for (QLabel* label : m_screen->findChildren<QLabel*>()) {
                found = found || label->text() == text;
            }
            QVERIFY2(found, qPrintable(text));
        }
    }

    void partAndWholeReceipts() {
        openScreen();
        QTRY_COMPARE(cards().size(), 2);
        DebtPaymentDialog* dialog = openCard("Sara");
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("دریافت از Sara"));
        QCOMPARE(dialog->findChild<QLabel*>("remainingLine")->text(),
                 QString("مانده قابل دریافت: 300,000 تومان"));
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentAmount")->text(), QString("300000"));
        retype(dialog->findChild<QLineEdit*>("paymentAmount"), "150,000");
        QVERIFY(clickButton(dialog, "ثبت دریافت"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("150,000 تومان دریافت و ثبت شد."));
        QTRY_COMPARE(cards().first(), QString("Sara | Color • 1403/12/11 | 150,000 تومان"));
        QCOMPARE(paidTowards("service"), qint64(350000));

        // The package's whole debt: its card leaves the list by the user's own hand, so the card that
        // takes its place is current, with nothing more said.
        dialog = openCard("Mina");
        QVERIFY(dialog);
        QVERIFY(clickButton(dialog, "ثبت دریافت"));
        QTRY_COMPARE(cards().size(), 1);
        QTRY_COMPARE(list()->view()->currentIndex().row(), 0);
        QCOMPARE(currentSnackBarText(m_screen), QString("80,000 تومان دریافت و ثبت شد."));
        QCOMPARE(
            m_seed->db()
                .rawQueryValue("SELECT note || '|' || COALESCE(appointment_id, 'NULL') || '|' || source_id "
                               "FROM payments WHERE source_type = 'package'")
                .toString(),
            QString("تسویه بدهی پکیج|NULL|%1").arg(m_sold));
    }

    // The receipt from the keyboard: the amount takes the keyboard with its text selected, so the
    // amount typed at once replaces it; Tab follows the fields, then the buttons; Enter records.
    void receiptFromTheKeyboard() {
        // Right to left, as the program runs.
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        openScreen();
        QTRY_COMPARE(cards().size(), 2);
        DebtPaymentDialog* dialog = openCard("Sara");
        QVERIFY(dialog);
        QVERIFY(waitUntilActive(dialog));
        auto* amount = dialog->findChild<QLineEdit*>("paymentAmount");
        QCOMPARE(keyboardHolder(dialog), amount);
        typeIntoWindow(dialog, "ab cd");
        QCOMPARE(amount->text(), QString("ab cd"));
        QVERIFY(dialog->isVisible());
        const QString mismatch = tabOrderMismatch(dialog);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(tabWalk(dialog).at(1), dialog->findChild<QWidget*>("paymentMethod"));

        // Back at the amount, selected again by Tab.
        QCOMPARE(keyboardHolder(dialog), amount);
        typeIntoWindow(dialog, "150000");
        pressInWindow(dialog, Qt::Key_Return);
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("150,000 تومان دریافت و ثبت شد."));
        QCOMPARE(paidTowards("service"), qint64(350000));
    }

    void refusedAmounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero") << "0" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("negative") << "-10" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("empty") << "" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("letters") << "سیصد" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("one toman above") << "300001" << DebtPaymentDialog::aboveRemainingSentence();
        QTest::newRow("above, in persian digits") << "۳۰۰۰۰۱" << DebtPaymentDialog::aboveRemainingSentence();
        // A point is never a thousands separator: 150 toman is not what "150.000" meant.
        QTest::newRow("thousands written with a point")
            << "150.000" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("arabic decimal separator") << "۱۵۰٫۰۰۰" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("fraction") << "150000.5" << DebtPaymentDialog::invalidAmountSentence();
        QTest::newRow("just beyond 2^53, read whole")
            << "9007199254740993" << DebtPaymentDialog::aboveRemainingSentence();
    }
    void refusedAmounts() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        DebtPaymentDialog* dialog = receiveFromSara(typed);
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->error(), error);
        QVERIFY(dialog->isVisible());
        QCOMPARE(paidTowards("service"), qint64(200000));
        QVERIFY(clickButton(dialog, "انصراف"));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(cards().size(), 2);
    }

    // Digits and separators read as in every other amount field.
    void receiptsTypedInEveryScript_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("persian digits") << "۱۵۰۰۰۰";
        QTest::newRow("arabic-indic digits with arabic thousands separator") << "١٥٠٬٠٠٠";
        QTest::newRow("spaces between groups") << " 150 000 ";
    }
    void receiptsTypedInEveryScript() {
        QFETCH(QString, typed);
        DebtPaymentDialog* dialog = receiveFromSara(typed);
        QVERIFY(dialog);
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("150,000 تومان دریافت و ثبت شد."));
        QCOMPARE(paidTowards("service"), qint64(350000));
    }

    // The list was read before another payment (in the shared account, another device's on the
    // server): the store refuses the stale remaining amount with its sentence and sends nothing, and
    // records what still remains once.
    void paymentBehindTheScreen_data() {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("typed");  // empty: the prefilled 300,000
        QTest::addColumn<qint64>("recorded");
        const QString stale;
        QTest::newRow("stale remainder") << false << stale << qint64(0);
        QTest::newRow("what remains") << false << "200000" << qint64(200000);
        QTest::newRow("shared, stale remainder") << true << stale << qint64(0);
        QTest::newRow("shared, what remains") << true << "200000" << qint64(200000);
    }
    void paymentBehindTheScreen() {
        QFETCH(bool, shared);
        QFETCH(QString, typed);
        QFETCH(qint64, recorded);
        std::unique_ptr<SharedSeededScreen> server;
        MoneySeed* seed = m_seed;
        qint64 sara = m_sara;
        qint64 visit = m_visit;
        if (shared) {
            // The same debt on the server.
            server = std::make_unique<SharedSeededScreen>(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
            seed = &server->seed();
            sara = seed->customer("Sara");
            visit = seed->appointment(sara, seed->staff("Nazi"), "2025-03-01T10:00:00.000", "done", 500000,
                                      {"Color"});
            seed->servicePayment(sara, visit, 200000);
            m_screen = new ReceivePaymentScreen;
            QVERIFY(server->show(m_screen, 900));
        } else {
            openScreen();
        }
        QTRY_VERIFY(cards().contains("Sara | Color • 1403/12/11 | 300,000 تومان"));
        DebtPaymentDialog* dialog = openCard("Sara");
        QVERIFY(dialog);
        seed->servicePayment(sara, visit, 100000);
        if (!typed.isEmpty()) {
            retype(dialog->findChild<QLineEdit*>("paymentAmount"), typed);
        }
        QVERIFY(clickButton(dialog, "ثبت دریافت"));
        if (recorded == 0) {
            QTRY_COMPARE(
                dialog->error(),
                QString("ثبت نشد: Bad state: مبلغ پرداخت از مانده بدهی بیشتر است؛ مانده را دوباره ببینید."));
            QVERIFY(dialog->isVisible());
        } else {
            QTRY_COMPARE(currentSnackBarText(m_screen), QString("200,000 تومان دریافت و ثبت شد."));
        }
        if (shared) {
            // The fake server keeps its rows as they were: the command is what was recorded.
            QList<qint64> sent;
            for (const FakeSharedAccountApi::Applied& command : server->api().appliedCommands()) {
                sent << command.data.at("amount").get<qint64>();
            }
            QCOMPARE(sent, recorded ? QList<qint64>{recorded} : QList<qint64>());
            QCOMPARE(server->api().requests("/commands").size(), recorded ? 1 : 0);
        } else {
            QCOMPARE(paidTowards("service"), 300000 + recorded);
        }
    }

    void nothingToReceive() {
        m_seed->db().execute("DELETE FROM customer_packages");
        m_seed->db().execute("UPDATE appointments SET status = 'cancelled'");
        openScreen();
        QTRY_COMPARE(list()->message(), ReceivePaymentScreen::emptySentence());
        QCOMPARE(list()->state(), PlaceholderView::State::Empty);
    }

    // Another device's write reads the list again: it stays in the user's hands meanwhile (no
    // progress in its place), and the card current before stays current on its debt though a newer
    // one now stands before it, so Enter takes a receipt from that customer. Where that debt was
    // taken in full elsewhere, its card goes and no card is current: the user is told, and Enter
    // takes no receipt from the customer whose card took its place.
    void sharedChangeKeepsTheCardInHand_data() {
        QTest::addColumn<bool>("paidElsewhere");
        QTest::newRow("a newer debt before it") << false;
        QTest::newRow("its debt taken in full elsewhere") << true;
    }
    void sharedChangeKeepsTheCardInHand() {
        QFETCH(bool, paidElsewhere);
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        MoneySeed& server = shared.seed();
        const qint64 sara = server.customer("Sara");
        const qint64 staff = server.staff("Nazi");
        const qint64 visit =
            server.appointment(sara, staff, "2025-03-01T10:00:00.000", "done", 500000, {"Color"});
        if (paidElsewhere) {
            server.appointment(server.customer("Mina"), staff, "2025-02-28T09:00:00.000", "done", 70000,
                               {"Cut"});
        }
        m_screen = new ReceivePaymentScreen;
        QVERIFY(shared.show(m_screen, 900));
        QTRY_COMPARE(cards().size(), paidElsewhere ? 2 : 1);
        QWidget* window = shared.navigator();
        QVERIFY(waitUntilActive(window));
        TileListView* view = list()->view();
        QTRY_VERIFY(view->isVisible());
        moveKeyboardTo(view);
        view->setCurrentIndex(view->model()->index(0, 0));
        QVERIFY(cards().at(0).startsWith("Sara"));

        if (paidElsewhere) {
            server.servicePayment(sara, visit, 500000);
        } else {
            server.appointment(server.customer("Mina"), staff, "2025-03-02T09:00:00.000", "done", 70000,
                               {"Cut"});
        }
        shared.publishRevision();
        QCOMPARE(list()->state(), PlaceholderView::State::Content);
        QTRY_COMPARE(cards().size(), paidElsewhere ? 1 : 2);
        QCOMPARE(keyboardHolder(window), static_cast<QWidget*>(view));
        if (paidElsewhere) {
            QVERIFY(!view->currentIndex().isValid());
            QVERIFY(!currentSnackBarText(m_screen).isEmpty());
            pressInWindow(window, Qt::Key_Return);
            QVERIFY(m_screen->findChildren<DebtPaymentDialog*>().isEmpty());
            return;
        }
        QCOMPARE(view->currentIndex().row(), 1);
        pressInWindow(window, Qt::Key_Return);
        auto* dialog = waitForDialog<DebtPaymentDialog>(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("دریافت از Sara"));
        QVERIFY(clickButton(dialog, "انصراف"));
    }

    // The shared account: a receipt is the command "payment.add". When its answer is lost the dialog
    // says the outbox's own sentence, not "ثبت نشد" (the payment may stand); taking it again settles
    // that same command instead of recording a second payment.
    void sharedUnconfirmedReceiptIsSaid() {
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        MoneySeed& server = shared.seed();
        const qint64 sara = server.customer("Sara");
        const qint64 visit = server.appointment(sara, server.staff("Nazi"), "2025-03-01T10:00:00.000", "done",
                                                500000, {"Color"});
        server.servicePayment(sara, visit, 200000);
        m_screen = new ReceivePaymentScreen;
        QVERIFY(shared.show(m_screen, 900));
        QTRY_COMPARE(cards(), QStringList{"Sara | Color • 1403/12/11 | 300,000 تومان"});
        DebtPaymentDialog* dialog = openCard("Sara");
        QVERIFY(dialog);
        shared.api().dropNextCommandAnswer();
        QVERIFY(clickButton(dialog, "ثبت دریافت"));
        QTRY_COMPARE(dialog->error(),
                     QString("نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات "
                             "بررسی میشود؛ پرداخت تازه ثبت نکنید."));
        QVERIFY(dialog->isVisible());

        // The server applied it: the debt is paid there, and the same receipt settles that command.
        server.servicePayment(sara, visit, 300000);
        QVERIFY(clickButton(dialog, "ثبت دریافت"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("300,000 تومان دریافت و ثبت شد."));
        const QList<FakeRequest> sent = shared.api().requests("/commands");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].json->at("request_id").dump(), sent[0].json->at("request_id").dump());
        const QList<FakeSharedAccountApi::Applied> applied = shared.api().appliedCommands();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied[0].operation, QString("payment.add"));
        QCOMPARE(applied[0].data.at("amount").get<qint64>(), qint64(300000));
        QCOMPARE(applied[0].data.at("source_id").get<qint64>(), visit);
    }
};

VYR_TEST_MAIN(ReceivePaymentScreenTest)
#include "tst_receive_payment_screen.moc"
