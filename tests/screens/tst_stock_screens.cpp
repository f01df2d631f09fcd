#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include "data/inventory_accounting.h"
#include "data/sql/sql_database.h"
#include "screens/stock/inventory_history_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "screens/stock/inventory_screen.h"
#include "screens/stock/material_dialogs.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/snack_bar.h"

namespace {

// The first inked column from the left in rows [top, bottom) of image, the background being the
// colour of its bottom right corner (past the end of a right-to-left text's lines); -1 for none.
int leftInk(const QImage& image, int top, int bottom) {
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (image.pixel(x, y) != background) {
                return x;
            }
        }
    }
    return -1;
}

}  // namespace

// The materials screen, its dialogs and history, and the purchases screen.
class StockScreensTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SeededScreen> m_salon;
    InventoryScreen* m_screen = nullptr;

    void openScreen() {
        m_screen = new InventoryScreen;
        QVERIFY(m_salon->show(m_screen, 1000));
    }
    qint64 addMaterial(const QString& title, double stock, double buyPrice, double minimum = 0) {
        return InventoryAccounting(m_salon->store())
            .addInventoryItem(
                {.title = title, .unit = "گرم", .buyPrice = buyPrice, .stock = stock, .minStock = minimum});
    }
    // A new material bought in, 2 at 10,000 toman, all of it owed to the supplier.
    void buyOnCredit(const QString& title) {
        InventoryAccounting(m_salon->store())
            .addInventoryMove({.itemId = addMaterial(title, 0, 0),
                               .type = "in",
                               .quantity = 2,
                               .unitPrice = 10000,
                               .paidNow = 0,
                               .supplier = "Pars",
                               .note = {}});
    }
    QVariant stored(const QString& sql) { return m_salon->seed().db().rawQueryValue(sql); }
    StockMoveDialog* openMove(const QString& title, const QString& type) {
        if (!QTest::qWaitFor([&] { return tileTitled(m_screen, title) != nullptr; }, kWaitMs)) {
            return nullptr;
        }
        auto* menu = tileTitled(m_screen, title)->findChild<PopupMenuButton*>("stockMenu");
        if (!chooseMenuEntry(menu, type)) {
            return nullptr;
        }
        return waitForDialog<StockMoveDialog>(m_screen);
    }
    // Types into the move dialog's fields by name, then accepts it.
    void fillAndAccept(StockMoveDialog* dialog, const QList<std::pair<const char*, QString>>& fields) {
        for (const auto& [name, text] : fields) {
            retype(dialog->findChild<QLineEdit*>(name), text);
        }
        QVERIFY(clickButton(dialog, "ثبت"));
    }
    // A material's card as "stock | subtitle", empty while it is not shown.
    QString material(const QString& title) {
        ListTile* tile = tileTitled(m_screen, title);
        return tile ? tile->findChild<PopupMenuButton*>("stockMenu")->text() + " | " + tile->subtitle()
                    : QString();
    }
    static QString supplierDebt(QWidget* screen) {
        auto* line = screen->findChild<QLabel*>("supplierDebt");
        return line ? line->text() : QString();
    }
    // The shown card of the purchase of the material titled title; null while there is none.
    static QWidget* purchaseCard(QWidget* screen, const QString& title) {
        for (QWidget* card : screen->findChildren<QWidget*>("purchaseCard")) {
            const auto* line = card->findChild<QLabel*>("purchaseLine");
            if (card->isVisible() && line && line->text().remove(QChar(0x200F)).startsWith(title + " ")) {
                return card;
            }
        }
        return nullptr;
    }
    QStringList purchaseLines(QWidget* screen) {
        QStringList lines;
        for (QLabel* line : screen->findChildren<QLabel*>("purchaseLine")) {
            lines << line->text().remove(
                QChar(0x200F));  // the mark that keeps a Latin-led line right to left
        }
        return lines;
    }

private slots:
    void init() { m_salon = std::make_unique<SeededScreen>(QDateTime(QDate(2025, 3, 10), QTime(12, 0))); }
    void cleanup() { m_salon.reset(); }

    void lowStock_data() {
        QTest::addColumn<double>("stock");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("low");
        QTest::newRow("both 0") << 0.0 << 0.0 << true;
        QTest::newRow("at the minimum") << 2.0 << 2.0 << true;
        QTest::newRow("above it") << 2.5 << 2.0 << false;
    }
    void lowStock() {
        QFETCH(double, stock);
        QFETCH(double, minimum);
        QFETCH(bool, low);
        QCOMPARE(InventoryScreen::isLow(Row::of({{"stock", stock}, {"min_stock", minimum}})), low);
    }

    void newMaterialWithOpeningStock() {
        openScreen();
        QTRY_COMPARE(m_screen->findChild<CardList*>("materialList")->message(),
                     InventoryScreen::emptySentence());
        m_screen->findChild<QPushButton*>("newMaterialButton")->click();
        auto* dialog = waitForDialog<NewMaterialDialog>(m_screen);
        QVERIFY(dialog);
        typeText(dialog->findChild<QLineEdit*>("materialName"), "Color cream");
        retype(dialog->findChild<QLineEdit*>("openingStock"), "۱۰");
        retype(dialog->findChild<QLineEdit*>("openingUnitCost"), "5,000");
        QVERIFY(clickButton(dialog, "ذخیره"));
        QTRY_VERIFY(tileTitled(m_screen, "Color cream"));
        ListTile* tile = tileTitled(m_screen, "Color cream");
        QCOMPARE(tile->subtitle(), QString("حداقل: 0 عدد\nمیانگین بهای واحد: 5,000 تومان"));
        QCOMPARE(tile->findChild<PopupMenuButton*>("stockMenu")->text(), QString("10 عدد"));
        QCOMPARE(stored("SELECT COUNT(*) FROM expenses").toInt(), 0);

        clickOn(tile);
        QTRY_COMPARE(topPageTitle(m_salon->navigator()), QString("گردش • Color cream"));
        auto* history = qobject_cast<InventoryHistoryScreen*>(m_salon->navigator()->currentPage());
        QTRY_COMPARE(tileTitles(history), QStringList{"موجودی اولیه • 10 عدد"});
        QCOMPARE(history->findChild<QLabel*>("moveWorth")->text(), QString("بهای کل\n50,000 تومان"));
        // The moves are a Tab stop, with its ring, after the page's back arrow.
        QWidget* window = m_salon->navigator();
        window->activateWindow();
        QVERIFY(waitUntilActive(window));
        moveKeyboardTo(history->findChild<QToolButton*>("backButton"));
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(window)->objectName(), QString("moveTile"));
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));
    }

    // A move's worth stands at the card's end as the lists' figures do: its caption and its amount
    // start at the same edge, so a column of amounts of different widths reads straight.
    void moveWorthStandsAtTheCardsEnd() {
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const qint64 id = addMaterial("Color cream", 10, 5000);
        InventoryAccounting(m_salon->store())
            .addInventoryMove({.itemId = id,
                               .type = "in",
                               .quantity = 200,
                               .unitPrice = 125000,
                               .paidNow = 0,
                               .supplier = "Pars",
                               .note = {}});
        openScreen();
        QTRY_VERIFY(tileTitled(m_screen, "Color cream"));
        clickOn(tileTitled(m_screen, "Color cream"));
        QTRY_COMPARE(m_salon->navigator()->currentPage()->findChildren<QLabel*>("moveWorth").size(), 2);
        for (QLabel* worth : m_salon->navigator()->currentPage()->findChildren<QLabel*>("moveWorth")) {
            QVERIFY(laidOut(worth));
            const QImage image = worth->grab().toImage();
            const int middle = image.height() / 2;
            QCOMPARE(leftInk(image, 0, middle), leftInk(image, middle, image.height()));
        }
    }

    void unreadableNumberIsNotSaved() {
        openScreen();
        m_screen->findChild<QPushButton*>("newMaterialButton")->click();
        auto* dialog = waitForDialog<NewMaterialDialog>(m_screen);
        QVERIFY(dialog);
        typeText(dialog->findChild<QLineEdit*>("materialName"), "Gel");
        retype(dialog->findChild<QLineEdit*>("minimumStock"), "abc");
        QVERIFY(clickButton(dialog, "ذخیره"));
        QTRY_VERIFY(currentSnackBarText(m_screen).startsWith("ثبت نشد: "));
        QCOMPARE(stored("SELECT COUNT(*) FROM inventory_items").toInt(), 0);
    }

    // Two purchases average the unit cost; a quantity in Persian digits with the Arabic decimal
    // separator reads as 2.5.
    void movingAveragePrice() {
        addMaterial("Gel", 0, 0);
        openScreen();
        StockMoveDialog* dialog = openMove("Gel", "in");
        QVERIFY(dialog);
        fillAndAccept(dialog, {{"moveQuantity", "2"}, {"unitPrice", "10000"}});
        QTRY_COMPARE(material("Gel"), QString("2 گرم | حداقل: 0 گرم\nمیانگین بهای واحد: 10,000 تومان"));
        dialog = openMove("Gel", "in");
        QVERIFY(dialog);
        fillAndAccept(dialog, {{"moveQuantity", "۲٫۵"}, {"unitPrice", "19000"}});
        // (2 x 10,000 + 47,500) / 4.5
        QTRY_COMPARE(material("Gel"), QString("4.5 گرم | حداقل: 0 گرم\nمیانگین بهای واحد: 15,000 تومان"));
    }

    // A stock that a move left with a double's noise (4.6 less 1 is held as 3.5999999999999996) shows
    // as a person writes it, on its card and in the next move's dialog.
    void stockShowsAsWritten() {
        addMaterial("Gel", 4.6, 10000);
        openScreen();
        StockMoveDialog* dialog = openMove("Gel", "out");
        QVERIFY(dialog);
        fillAndAccept(dialog, {{"moveQuantity", "1"}});
        QTRY_VERIFY(material("Gel").startsWith("3.6 گرم | "));
        QCOMPARE(stored("SELECT stock FROM inventory_items").toDouble(), 4.6 - 1);
        dialog = openMove("Gel", "out");
        QVERIFY(dialog);
        QStringList lines;
        for (const QLabel* line : dialog->findChildren<QLabel*>()) {
            lines << line->text().remove(QChar(0x200F));  // the mark of a Latin-led line
        }
        QVERIFY2(lines.contains("Gel • موجودی فعلی: 3.6 گرم"), qPrintable(lines.join(" | ")));
        dialog->reject();
    }

    void refusedMoves_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("paidNow");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("pay more than the total") << "in"
                                                 << "3"
                                                 << "70000"
                                                 << "پرداخت باید بین صفر و مبلغ کل خرید باشد.";
        QTest::newRow("empty quantity") << "in"
                                        << ""
                                        << ""
                                        << "«مقدار» عدد معتبری نیست.";
        QTest::newRow("zero quantity") << "in"
                                       << "0"
                                       << ""
                                       << "نوع گردش، مقدار یا قیمت معتبر نیست.";
        QTest::newRow("more than the stock") << "out"
                                             << "5.5"
                                             << ""
                                             << "موجودی Gel کافی نیست.";
    }
    void refusedMoves() {
        QFETCH(QString, type);
        QFETCH(QString, quantity);
        QFETCH(QString, paidNow);
        QFETCH(QString, refusal);
        addMaterial("Gel", 5, 1000);
        openScreen();
        StockMoveDialog* dialog = openMove("Gel", type);
        QVERIFY(dialog);
        QList<std::pair<const char*, QString>> fields = {{"moveQuantity", quantity}};
        if (type == "in") {
            fields << std::pair{"unitPrice", QString("20000")} << std::pair{"paidNow", paidNow};
        }
        fillAndAccept(dialog, fields);
        QTRY_VERIFY(currentSnackBarText(m_screen).startsWith("ثبت نشد: "));
        QVERIFY(currentSnackBarText(m_screen).endsWith(refusal));
        QCOMPARE(stored("SELECT COUNT(*) FROM inventory_moves").toInt(), 1);
    }

    // Bought on credit, then paid in two parts from the purchases screen.
    // Paid from the keyboard: the purchases are one Tab stop whose card leads to its pay button; once
    // paid, the keyboard is back on that purchase (its button while some debt is left, its card once
    // none is), never on another purchase's pay button or out of the list.
    void purchasePaidFromTheKeyboard() {
        for (const char* title : {"Gel", "Wax", "Oil"}) {
            buyOnCredit(title);
        }
        auto* purchases = new InventoryPurchasesScreen;
        QVERIFY(m_salon->show(purchases, 1180 - 224));
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(purchases->findChildren<QPushButton*>("payPurchaseButton").size(), 3);
        const auto cardOf = [purchases](const QString& title) { return purchaseCard(purchases, title); };
        const auto payFromTheKeyboard = [&](const QString& amount) {
            pressInWindow(window, Qt::Key_Return);
            FormDialog* payment = waitForDialog(purchases);
            QVERIFY(payment);
            auto* field = payment->findChild<QLineEdit*>("purchasePaymentAmount");
            QTRY_COMPARE(keyboardHolder(payment), static_cast<QWidget*>(field));
            field->selectAll();
            typeIntoWindow(payment, amount);
            pressInWindow(payment, Qt::Key_Return);
        };

        // The newest purchase comes first; the arrows go to the second, Tab to its pay button.
        moveKeyboardTo(cardOf("Oil"));
        pressInWindow(window, Qt::Key_Down);
        QCOMPARE(keyboardHolder(window), cardOf("Wax"));
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(window), cardOf("Wax")->findChild<QWidget*>("payPurchaseButton"));
        payFromTheKeyboard("5000");
        QTRY_COMPARE(supplierDebt(purchases), QString("بدهی فعلی خرید مواد: 55,000 تومان"));
        QTRY_VERIFY(cardOf("Wax") &&
                    keyboardHolder(window) == cardOf("Wax")->findChild<QWidget*>("payPurchaseButton"));
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));

        payFromTheKeyboard("15000");
        QTRY_COMPARE(supplierDebt(purchases), QString("بدهی فعلی خرید مواد: 40,000 تومان"));
        // Not while the list is read again, when neither shows.
        QTRY_VERIFY(cardOf("Wax") && keyboardHolder(window) == cardOf("Wax"));
        QVERIFY(!cardOf("Wax")->findChild<QWidget*>("payPurchaseButton"));
    }

    // A purchase far down the list has its card made only as the arrows bring the view to it; then
    // Tab reaches its own pay button, and Enter there opens that purchase's payment. Paid in full, the
    // list is read again and the keyboard is back on that purchase's card, in view, not on one made
    // before the list came down to it.
    void purchaseMadeAsTheArrowsComeToIt() {
        QStringList shown;  // newest first
        for (int i = 1; i <= 40; ++i) {
            const QString title = QString("Item %1").arg(i, 2, 10, QChar('0'));
            buyOnCredit(title);
            shown.prepend(title);
        }
        auto* purchases = new InventoryPurchasesScreen;
        QVERIFY(m_salon->show(purchases, 1180 - 224));
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        const auto cardOf = [purchases](const QString& title) { return purchaseCard(purchases, title); };
        const QString far = "Item 02";
        QTRY_VERIFY(cardOf(shown.first()));
        QVERIFY(!cardOf(far));

        moveKeyboardTo(cardOf(shown.first()));
        for (qsizetype step = shown.indexOf(far); step > 0; --step) {
            pressInWindow(window, Qt::Key_Down);
        }
        QTRY_VERIFY(cardOf(far) && keyboardHolder(window) == cardOf(far));
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(window), cardOf(far)->findChild<QWidget*>("payPurchaseButton"));
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));
        pressInWindow(window, Qt::Key_Return);
        FormDialog* payment = waitForDialog(purchases);
        QVERIFY(payment);
        QCOMPARE(payment->windowTitle(), "پرداخت خرید " + far);
        auto* field = payment->findChild<QLineEdit*>("purchasePaymentAmount");
        QTRY_COMPARE(keyboardHolder(payment), static_cast<QWidget*>(field));
        field->selectAll();
        typeIntoWindow(payment, "20000");
        pressInWindow(payment, Qt::Key_Return);
        QTRY_VERIFY(cardOf(far) && !cardOf(far)->findChild<QWidget*>("payPurchaseButton") &&
                    keyboardHolder(window) == cardOf(far));
        QVERIFY(keyboardMarkShown(keyboardHolder(window)));
        auto* area = purchases->findChild<LongPage*>();
        const QWidget* card = cardOf(far);
        QTRY_VERIFY(area->viewport()->rect().contains(
            QRect(card->mapTo(area->viewport(), QPoint(0, 0)), card->size())));
    }

    // Page Down and Page Up take the keyboard a view's height either way: as many cards down as up
    // (all of one height here), the furthest within a view of the card left.
    void pageKeysMoveAViewEitherWay_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1180;
        QTest::newRow("narrow") << 760;
    }
    void pageKeysMoveAViewEitherWay() {
        QFETCH(int, width);
        for (int i = 1; i <= 40; ++i) {
            buyOnCredit(QString("Item %1").arg(i, 2, 10, QChar('0')));
        }
        auto* purchases = new InventoryPurchasesScreen;
        QVERIFY(m_salon->show(purchases, width - 224));
        QWidget* window = m_salon->navigator();
        QVERIFY(waitUntilActive(window));
        auto* list = purchases->findChild<CardList*>("purchaseList");
        CardRows* rows = list->rows();
        constexpr int kFrom = 22;  // a purchase in the middle of the list
        QTRY_VERIFY(rows->madeCard(2));
        const int view = list->page()->viewport()->height();
        QList<int> moved;
        for (const int key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
            moveKeyboardTo(rows->card(kFrom));
            pressInWindow(window, key);
            const int to = rows->rowOf(keyboardHolder(window));
            moved << std::abs(to - kFrom);
            // The furthest within a view: the card after it stands beyond.
            const int further = to + (key == Qt::Key_PageDown ? 1 : -1);
            const auto span = [rows](int a, int b) { return std::abs(rows->rowTop(a) - rows->rowTop(b)); };
            QVERIFY2(span(kFrom, to) <= view && span(kFrom, further) > view,
                     qPrintable(QString("from %1 to %2 in a view of %3, %4 apart")
                                    .arg(kFrom)
                                    .arg(to)
                                    .arg(view)
                                    .arg(span(kFrom, to))));
        }
        QCOMPARE(moved.first(), moved.last());
        QVERIFY(moved.first() > 1);
    }

    void purchaseOnCreditPaidInTwoParts() {
        addMaterial("Gel", 0, 0);
        openScreen();
        StockMoveDialog* dialog = openMove("Gel", "in");
        QVERIFY(dialog);
        retype(dialog->findChild<QLineEdit*>("moveQuantity"), "3");
        retype(dialog->findChild<QLineEdit*>("unitPrice"), "20000");
        QCOMPARE(dialog->totalText(), QString("مبلغ کل خرید: 60,000 تومان"));
        fillAndAccept(dialog, {{"paidNow", "0"}, {"supplier", " Pars "}});
        QTRY_VERIFY(material("Gel").startsWith("3 گرم | "));

        m_screen->findChild<QPushButton*>("purchasesButton")->click();
        QTRY_VERIFY(qobject_cast<InventoryPurchasesScreen*>(m_salon->navigator()->currentPage()));
        auto* purchases = qobject_cast<InventoryPurchasesScreen*>(m_salon->navigator()->currentPage());
        QTRY_COMPARE(supplierDebt(purchases), QString("بدهی فعلی خرید مواد: 60,000 تومان"));
        QTRY_COMPARE(purchaseLines(purchases),
                     (QStringList{"Gel • 3 گرم", "1403/12/20 • فروشنده: Pars",
                                  "مبلغ خرید: 60,000 تومان • پرداخت: 0 تومان", "مانده: 60,000 تومان"}));
        const auto pay = [&](const QString& amount) {
            purchases->findChild<QPushButton*>("payPurchaseButton")->click();
            FormDialog* payment = waitForDialog(purchases);
            QVERIFY(payment);
            retype(payment->findChild<QLineEdit*>("purchasePaymentAmount"), amount);
            QVERIFY(clickButton(payment, "ثبت پرداخت"));
        };
        pay("۲۰,۰۰۰");
        QTRY_COMPARE(supplierDebt(purchases), QString("بدهی فعلی خرید مواد: 40,000 تومان"));
        QVERIFY(purchases->findChild<QPushButton*>("payPurchaseButton"));
        pay("50000");
        QTRY_VERIFY(currentSnackBarText(purchases).startsWith("پرداخت ثبت نشد: "));
        QVERIFY(
            currentSnackBarText(purchases).endsWith("مبلغ پرداخت از مانده خرید بیشتر است یا معتبر نیست."));
        QTRY_VERIFY(!purchases->isBusy());
        pay("40000");
        QTRY_COMPARE(supplierDebt(purchases), QString("بدهی فعلی خرید مواد: 0 تومان"));
        QTRY_VERIFY(!purchases->findChild<QPushButton*>("payPurchaseButton"));
        QCOMPARE(stored("SELECT group_concat(amount || ':' || title, ',') FROM expenses").toString(),
                 QString("20000:خرید مواد: Gel,40000:خرید مواد: Gel"));
    }
};

VYR_TEST_MAIN(StockScreensTest)
#include "tst_stock_screens.moc"
