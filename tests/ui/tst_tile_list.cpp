#include <QAbstractItemModelTester>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/current_row.h"
#include "ui/keyboard_policy.h"
#include "ui/row_button.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {

QList<TileRow> rows(const QStringList& titles) {
    QList<TileRow> list;
    for (const QString& title : titles) {
        list.append(
            {title, "subtitle", std::nullopt, {{"edit", "ویرایش " + title}, {"toggle", "غیرفعال کردن"}}});
    }
    return list;
}

// Rows that say who they stand for: each key's customer, its status as the chip and under it.
QList<TileRow> keyed(const QStringList& keys, const QString& status = "رزرو شده") {
    QList<TileRow> list;
    for (const QString& key : keys) {
        list.append({.title = "Customer " + key,
                     .subtitle = status,
                     .menu = {{"done", "انجام شده"}, {"pay", "پرداخت " + status}},
                     .menuText = status,
                     .key = key});
    }
    return list;
}

QStringList keysFrom(int count, const QString& prefix) {
    QStringList keys;
    for (int i = 0; i < count; ++i) {
        keys << prefix + QString::number(i);
    }
    return keys;
}

}  // namespace

class TileListTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TileList> m_list;
    TileListView* view() { return m_list->view(); }

private slots:
    void init() {
        m_list = std::make_unique<TileList>();
        m_list->resize(500, 400);
        m_list->setRows(rows({"A", "B", "C"}), "none");
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get(), kWaitMs));
    }
    void cleanup() { m_list.reset(); }

    // The keyboard reaches what the mouse does: Enter opens the current card, the menu key its menu.
    void keyboard() {
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        QSignalSpy chosen(m_list.get(), &TileList::menuChosen);
        view()->setFocus();
        view()->setCurrentIndex(view()->model()->index(2, 0));
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);

        QTest::keyClick(view(), Qt::Key_Menu);
        QTRY_VERIFY(view()->rowMenu()->isVisible());
        QCOMPARE(view()->rowMenu()->actions().value(0)->text(), QString("ویرایش C"));
        view()->rowMenu()->actions().value(1)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);
        QCOMPARE(chosen.at(0).at(1).toString(), QString("toggle"));
    }

    // Rows read again (a list reloaded behind a dialog that saved) keep the keyboard's card, the
    // last one where the list got shorter; a list that takes the keyboard before its rows come
    // starts at its first, so that Enter opens a card at once.
    void keyboardCardOutlivesAReload() {
        view()->setFocus();
        view()->setCurrentIndex(view()->model()->index(1, 0));
        m_list->setRows(rows({"A", "B", "C", "D"}), "none");
        QCOMPARE(view()->currentIndex().row(), 1);
        m_list->setRows(rows({"A"}), "none");
        QCOMPARE(view()->currentIndex().row(), 0);

        // The card is the entry it showed, where the rows read again put it a place further.
        m_list->setRows(rows({"A", "B", "C"}), "none");
        view()->setCurrentIndex(view()->model()->index(1, 0));
        m_list->setRows(rows({"X", "A", "B", "C"}), "none");
        QCOMPARE(view()->currentIndex().row(), 2);

        m_list->setRows({}, "none");
        view()->setFocus();
        m_list->setRows(rows({"E", "F"}), "none");
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 0);
    }

    // Rows that do not say who they stand for, replaced by others while a menu is open on one: the
    // menu closes and its entries act on nothing, as the row it was opened on may now be another one.
    void menuOfReplacedRows() {
        QSignalSpy chosen(m_list.get(), &TileList::menuChosen);
        view()->openMenu(1);
        QTRY_VERIFY(view()->rowMenu()->isVisible());
        QAction* stale = view()->rowMenu()->actions().value(1);
        m_list->setRows(rows({"B", "A", "C"}), "none");
        QTRY_VERIFY(!view()->rowMenu()->isVisible());
        stale->trigger();
        QCOMPARE(chosen.size(), 0);
    }

    // Rows read again that say who they stand for (another device's write, the periodic rebuild)
    // leave what the user holds where it was: a menu open on a row stays open on it, its entries as
    // the row now has them, and an entry then chosen acts on that row where it now stands; it closes
    // only once its row has gone. The keyboard's row follows its row too, and the list is not reset
    // where rows stay (a reset is seen: the view starts over). Rows so scattered that moving them
    // would cost more than the list started over still keep the menu on its row.
    void heldRowOutlivesAReload_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("rowAfter");  // -1: the row went, the menu closed
        QTest::addColumn<bool>("reset");
        const QStringList many = keysFrom(80, "k");
        const QStringList crowd = keysFrom(500, "k");
        QStringList scattered;
        for (const QString& key : crowd) {
            scattered << key << "new " + key;
        }
        QTest::newRow("the same rows read again")
            << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"} << "B" << 1 << false;
        QTest::newRow("a row come before it")
            << QStringList{"A", "B", "C"} << QStringList{"X", "A", "B", "C"} << "B" << 2 << false;
        QTest::newRow("rows gone before it")
            << QStringList{"A", "B", "C", "D"} << QStringList{"C", "D"} << "D" << 1 << false;
        QTest::newRow("rows come and gone about it")
            << QStringList{"A", "B", "C", "D"} << QStringList{"D", "X", "B", "Y"} << "B" << 2 << false;
        QTest::newRow("moved") << QStringList{"A", "B", "C"} << QStringList{"C", "A", "B"} << "C" << 0
                               << false;
        QTest::newRow("scattered among new rows") << crowd << scattered << "k250" << 500 << true;
        QTest::newRow("a row come at the top of a long list")
            << many << QStringList{"X"} + many << "k40" << 41 << false;
        QTest::newRow("moved between rows kept at both ends")
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{"A", "D", "B", "C", "E"} << "B" << 2
            << false;
        QTest::newRow("come and gone between rows kept at both ends")
            << QStringList{"A", "B", "C", "D", "E"} << QStringList{"A", "X", "C", "Y", "Z", "E"} << "C" << 2
            << false;
        QTest::newRow("a few among new rows")
            << QStringList{"A", "B", "C"} << QStringList{"A", "X", "B", "Y", "C", "Z"} << "C" << 4 << false;
        QTest::newRow("its row gone")
            << QStringList{"A", "B", "C"} << QStringList{"A", "C"} << "B" << -1 << false;
        QTest::newRow("all rows new") << QStringList{"A", "B"} << QStringList{"X", "Y"} << "A" << -1 << true;
    }
    void heldRowOutlivesAReload() {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, read);
        QFETCH(QString, held);
        QFETCH(int, rowAfter);
        QFETCH(bool, reset);
        TileListModel* model = view()->tileModel();
        m_list->setRows(keyed(shown), "none", ListPlace::Top);
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int row = int(shown.indexOf(held));
        view()->setFocus();
        view()->setCurrentIndex(model->index(row, 0));
        view()->openMenu(row);
        QTRY_VERIFY(view()->rowMenu()->isVisible());
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy chosen(m_list.get(), &TileList::menuChosen);

        m_list->setRows(keyed(read, "انجام شده"), "none");
        QCOMPARE(resets.size(), reset ? 1 : 0);
        if (rowAfter < 0) {
            QTRY_VERIFY(!view()->rowMenu()->isVisible());
            return;
        }
        QVERIFY(view()->rowMenu()->isVisible());
        QCOMPARE(view()->currentIndex().row(), rowAfter);
        QCOMPARE(view()->rowMenu()->actions().value(1)->text(), QString("پرداخت انجام شده"));
        view()->rowMenu()->actions().value(1)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), rowAfter);
        QCOMPARE(model->rowAt(chosen.at(0).at(0).toInt()).key, held);
        QCOMPARE(chosen.at(0).at(1).toString(), QString("pay"));
    }

    // A menu open on a row of a list too short to scroll moves with its row, whatever moves it: rows
    // read again above it, or a line shown over the list (the past day's note at midnight).
    void menuMovesWithItsRow_data() {
        QTest::addColumn<bool>("lineAbove");
        QTest::newRow("a row come above it") << false;
        QTest::newRow("a line shown over the list") << true;
    }
    void menuMovesWithItsRow() {
        QFETCH(bool, lineAbove);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* line = new QLabel("line over the list", &window);
        line->setFixedHeight(60);
        line->hide();
        layout->addWidget(line);
        auto* list = new TileList(&window);
        layout->addWidget(list, 1);
        window.resize(500, 600);
        list->setRows(keyed({"A", "B", "C"}), "none", ListPlace::Top);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        TileListView* view = list->view();
        QTRY_VERIFY(!view->menuButtonRect(1).isEmpty());
        view->openMenu(1);
        QMenu* menu = view->rowMenu();
        QTRY_VERIFY(menu->isVisible());
        const auto underItsButton = [&] {
            const int row = view->tileModel()->rowOfKey("B", 1);
            const QRect button = view->menuButtonRect(row);
            return menu->pos().y() == view->viewport()->mapToGlobal(button.bottomLeft()).y() + 1;
        };
        QVERIFY(underItsButton());
        const int before = menu->pos().y();

        if (lineAbove) {
            line->show();
        } else {
            list->setRows(keyed({"X", "A", "B", "C"}), "none");
        }
        QTRY_VERIFY(menu->pos().y() > before);
        QTRY_VERIFY(underItsButton());
        QVERIFY(menu->isVisible());
    }

    // The keyboard's row gone by the user's own act on it (deleted from its own button), the keyboard
    // goes on to the row that takes its place, the last row where it was the last. Gone by a change
    // made elsewhere, no row is current (Enter acts on no other record), the user is told, and Down
    // goes to the row that took its place, Up to the one above.
    void keyboardsRowGone_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("after");  // own: the current row; else the row Down goes to
        QTest::addColumn<QString>("above");  // else the row Up goes to
        const QStringList four{"A", "B", "C", "D"};
        QTest::newRow("a row in the middle") << four << QStringList{"A", "C", "D"} << "B" << true << "C"
                                             << "";
        QTest::newRow("with the rows after it") << four << QStringList{"A", "D"} << "B" << true << "D"
                                                << "";
        QTest::newRow("the last row")
            << QStringList{"A", "B", "C"} << QStringList{"A", "B"} << "C" << true << "B"
            << "";
        QTest::newRow("the first row")
            << QStringList{"A", "B", "C"} << QStringList{"B", "C"} << "A" << true << "B"
            << "";
        QTest::newRow("a row in the middle, elsewhere")
            << four << QStringList{"A", "C", "D"} << "B" << false << "C"
            << "A";
        QTest::newRow("the last row, elsewhere")
            << QStringList{"A", "B", "C"} << QStringList{"A", "B"} << "C" << false << "B"
            << "B";
        QTest::newRow("the first row, elsewhere")
            << QStringList{"A", "B", "C"} << QStringList{"B", "C"} << "A" << false << "B"
            << "B";
        // A key read twice: the list starts over, and finds its rows again by their keys.
        QTest::newRow("started over, elsewhere")
            << four << QStringList{"A", "C", "D", "D"} << "B" << false << "C"
            << "A";
    }
    void keyboardsRowGone() {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, read);
        QFETCH(QString, current);
        QFETCH(bool, own);
        QFETCH(QString, after);
        QFETCH(QString, above);
        TileListModel* model = view()->tileModel();
        m_list->setRows(keyed(shown), "none", ListPlace::Top);
        m_list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_list.get(), kWaitMs));
        view()->setFocus();
        view()->setCurrentIndex(model->index(int(shown.indexOf(current)), 0));
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        if (own) {
            QTest::keyClick(view(), Qt::Key_Return);
            QCOMPARE(clicked.size(), 1);
        }

        m_list->setRows(keyed(read), "none");
        if (own) {
            QVERIFY(view()->currentIndex().isValid());
            QCOMPARE(model->rowAt(view()->currentIndex().row()).key, after);
            return;
        }
        QVERIFY(!view()->currentIndex().isValid());
        QVERIFY(view()->hasFocus());
        QVERIFY(!currentSnackBarText(view()).isEmpty());
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 0);
        QTest::keyClick(view(), Qt::Key_Down);
        QVERIFY(view()->currentIndex().isValid());
        QCOMPARE(model->rowAt(view()->currentIndex().row()).key, after);
        // The same from Up, once the row stood in is gone again.
        m_list->setRows(keyed(shown), "none");
        view()->setCurrentIndex(model->index(int(shown.indexOf(current)), 0));
        m_list->setRows(keyed(read), "none");
        QVERIFY(!view()->currentIndex().isValid());
        QTest::keyClick(view(), Qt::Key_Up);
        QVERIFY(view()->currentIndex().isValid());
        QCOMPARE(model->rowAt(view()->currentIndex().row()).key, above);
    }

    // Rows come above the view while the user is on a row lower down: the view stays on that row, not
    // on the same pixels; new content (another day) opens at its top.
    void placeStaysOnItsRows() {
        m_list->setRows(keyed(keysFrom(40, "k")), "none", ListPlace::Top);
        QScrollBar* bar = view()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(10 * 74);
        const QModelIndex top = view()->indexAt(QPoint(view()->viewport()->width() / 2, 0));
        const QString topKey = top.data(RowKeyRole).toString();
        const int topY = view()->visualRect(top).top();

        m_list->setRows(keyed(QStringList{"new 1", "new 2", "new 3"} + keysFrom(40, "k")), "none");
        const QModelIndex after = view()->indexAt(QPoint(view()->viewport()->width() / 2, topY + 1));
        QCOMPARE(after.data(RowKeyRole).toString(), topKey);

        m_list->setRows(keyed(keysFrom(40, "other day ")), "none", ListPlace::Top);
        QCOMPARE(bar->value(), 0);
    }

    // Rows without a menu have no button: a click anywhere on the card opens it.
    void rowWithoutMenu() {
        m_list->setRows({{"A", "", std::nullopt, {}}}, "none");
        QVERIFY(view()->menuButtonRect(0).isEmpty());
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        const QRect card = view()->visualRect(view()->model()->index(0, 0));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          QPoint(card.left() + 40, card.center().y()));
        QCOMPARE(clicked.size(), 1);
        QVERIFY(!view()->rowMenu()->isVisible());
    }

    // A chip, an icon button or a text button under the figure, without menu entries, is a button of
    // its own: it acts, the rest of the card opens the row. The button under the figure stands in
    // the card's lower half, and Enter on its card presses it.
    void chipWithoutMenu_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chip") << "chip";
        QTest::newRow("icon button") << "icon";
        QTest::newRow("button under the figure") << "under";
    }
    void chipWithoutMenu() {
        QFETCH(QString, kind);
        TileRow row{.title = "A", .trailing = "50,000 تومان"};
        if (kind == "icon") {
            row.buttonIcon = AppIconName::Close;
            row.buttonTip = "حذف";
        } else if (kind == "chip") {
            row.menuText = "دریافت";
        } else {
            row.trailingButton = "دریافت";
        }
        m_list->setRows({row}, "none");
        const QRect button = view()->menuButtonRect(0);
        QVERIFY(!button.isEmpty());
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        QSignalSpy pressed(m_list.get(), &TileList::buttonClicked);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 0);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(!view()->rowMenu()->isVisible());

        const QRect card = view()->visualRect(view()->model()->index(0, 0));
        const int away = button.center().x() < card.center().x() ? card.right() - 40 : card.left() + 40;
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(away, card.center().y()));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(pressed.size(), 1);

        if (kind == "under") {
            QVERIFY(button.top() > card.center().y() - 8);
            view()->setFocus();
            view()->setCurrentIndex(view()->model()->index(0, 0));
            QTest::keyClick(view(), Qt::Key_Return);
            QCOMPARE(pressed.size(), 2);
            QCOMPARE(clicked.size(), 1);
        }
    }

    // Tab from the keyboard's card reaches the card's own button, its ring shown, and leaves the list
    // with the next press; Shift+Tab walks back the same way. Enter on the button does what a click
    // on it does: the "more" button and a chip with entries (an appointment's status) open their
    // menu, its first entry highlighted as desktop menus opened from the keyboard have it, the
    // others act. So does a table's link column (the customers' "open file"), whose Enter opens the
    // row.
    void tabReachesTheCardsOwnButton_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("more") << "more";
        QTest::newRow("chip with its menu") << "chip menu";
        QTest::newRow("chip") << "chip";
        QTest::newRow("icon button") << "icon";
        QTest::newRow("button under the figure") << "under";
        QTest::newRow("table's link") << "table";
    }
    void tabReachesTheCardsOwnButton() {
        QFETCH(QString, kind);
        m_list.reset();
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton("before");
        auto* list = new TileList;
        auto* table = new QTableView;
        auto* after = new QPushButton("after");
        column->addWidget(before);
        column->addWidget(kind == "table" ? static_cast<QWidget*>(table) : list, 1);
        column->addWidget(after);
        QList<TileRow> cards = rows({"A", "B"});
        const bool menu = kind == "more" || kind == "chip menu";
        for (TileRow& row : cards) {
            if (!menu) {
                row.menu.clear();
            }
            if (kind == "chip" || kind == "chip menu") {
                row.menuText = "وضعیت";
            } else if (kind == "icon") {
                row.buttonIcon = AppIconName::Close;
            } else if (kind == "under") {
                row.trailing = "50,000 تومان";
                row.trailingButton = "دریافت";
            }
        }
        // The names, each a link to its file.
        QStringListModel customers;
        const auto fillTable = [&customers] { customers.setStringList({"Sara", "Mina"}); };
        fillTable();
        table->setModel(&customers);
        setRowButtonColumn(table, 0);
        list->setRows(cards, "none");
        window.resize(500, 400);
        window.show();
        QVERIFY(waitUntilActive(&window));
        QAbstractItemView* view = kind == "table" ? static_cast<QAbstractItemView*>(table) : list->view();
        const auto press = [&window](int key, Qt::KeyboardModifiers modifiers = {}) {
            QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
        };
        before->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), view);
        press(Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 1);
        QVERIFY(!keyboardOnRowButton(view));
        press(Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), view);
        QVERIFY(keyboardOnRowButton(view));
        QVERIFY(keyboardMarkShown(view));

        QSignalSpy pressed(list, &TileList::buttonClicked);
        QSignalSpy opened(list, &TileList::rowClicked);
        QSignalSpy activated(table, &QAbstractItemView::activated);
        press(Qt::Key_Return);
        if (menu) {
            QMenu* rowMenu = list->view()->rowMenu();
            QTRY_VERIFY(rowMenu->isVisible());
            QCOMPARE(rowMenu->activeAction(), rowMenu->actions().value(0));
            rowMenu->close();
            QTRY_COMPARE(window.focusWidget(), view);
        } else if (kind == "table") {
            QCOMPARE(activated.size(), 1);
            QCOMPARE(activated.at(0).at(0).toModelIndex().row(), 1);
        } else {
            QCOMPARE(pressed.size(), 1);
            QCOMPARE(pressed.at(0).at(0).toInt(), 1);
        }
        QCOMPARE(opened.size(), 0);
        // What the button did read the rows again: the keyboard is still on the card's button.
        if (kind == "table") {
            fillTable();
        } else {
            list->setRows(cards, "none");
        }
        QCOMPARE(view->currentIndex().row(), 1);
        QVERIFY(keyboardOnRowButton(view));

        press(Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), after);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.focusWidget(), view);
        QVERIFY(keyboardOnRowButton(view));
        QCOMPARE(view->currentIndex().row(), 1);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.focusWidget(), view);
        QVERIFY(!keyboardOnRowButton(view));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.focusWidget(), before);
    }

    // Cards with room for more subtitle lines are taller by a line each: the scroll range, the
    // column's height and where a click lands follow them.
    void tallerCards() {
        view()->setSubtitleLines(3);
        m_list->setRows(rows({"A", "B", "C"}), "none");
        m_list->resize(500, 200);
        // Three cards of 74 + 2 * 18 pixels, then 88 pixels of room, past the viewport (under its margin).
        QTRY_COMPARE(view()->verticalScrollBar()->maximum(), 3 * 110 + 88 - view()->viewport()->height());
        QCOMPARE(view()->heightForRows(2), 8 + 88 + 2 * 110);
        const QRect second = view()->visualRect(view()->model()->index(1, 0));
        QCOMPARE(second.height(), 110);
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          QPoint(second.left() + 40, second.bottom() - 4));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
    }

    // The list scrolls over the room under its last card; a list in a column of cards keeps none and
    // shows the rows it is sized for whole. Where the cards fit but the room does not, the view
    // settles instead of laying itself out again and again.
    void scrollRange_data() {
        QTest::addColumn<bool>("inColumn");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maximum");
        // Three cards of 74 pixels under an 8-pixel margin, then 88 pixels of room: 318 in all.
        QTest::newRow("cards and room fit") << false << 400 << 0;
        QTest::newRow("cards fit, the room does not") << false << 300 << 18;
        QTest::newRow("taller than the viewport") << false << 200 << 118;
        QTest::newRow("in a column, sized for three") << true << 3 * 74 << 0;
        QTest::newRow("in a column, sized for two") << true << 2 * 74 << 74;
    }
    void scrollRange() {
        QFETCH(bool, inColumn);
        QFETCH(int, height);
        QFETCH(int, maximum);
        view()->setInColumn(inColumn);
        m_list->resize(500, height);
        QScrollBar* bar = view()->verticalScrollBar();
        QTRY_COMPARE(bar->maximum(), maximum);
        QTRY_COMPARE(bar->isVisible(), maximum > 0);
        // Settled: further turns of the event loop lay nothing out again.
        QSignalSpy layouts(bar, &QScrollBar::rangeChanged);
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(layouts.size(), 0);
        if (inColumn) {
            QCOMPARE(view()->heightForRows(height / 74), height);
        }
    }

    // The cards' model keeps the rules of a list model through changes of rows: an index for each
    // row of the one column and none elsewhere.
    void modelIsAList() {
        TileListModel* model = view()->tileModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->index(2, 0).data().toString(), QString("C"));
        for (const auto& [row, column] : {std::pair{-1, 0}, {3, 0}, {0, 1}, {0, -1}}) {
            QVERIFY(!model->index(row, column).isValid());
        }
        QVERIFY(!model->index(0, 0, model->index(1, 0)).isValid());
        m_list->setRows(rows({"D", "E", "F", "G"}), "none");
        QCOMPARE(model->index(3, 0).data().toString(), QString("G"));
        m_list->setRows({}, "none");
        QVERIFY(!model->index(0, 0).isValid());
    }

    // A long list that a column of cards takes in (styled anew on the way) shows every row: it scrolls
    // to its last card, and the cards stand where they did before the column took it.
    void longListInAColumn() {
        QStringList titles;
        for (int i = 0; i < 500; ++i) {
            titles << QString::number(i);
        }
        auto* list = new TileList;
        list->view()->setInColumn(true);
        list->setFixedHeight(list->view()->heightForRows(3));
        list->setRows(rows(titles), "none");
        CardList column;
        column.resize(500, 600);
        column.setCards({list}, "none");
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column, kWaitMs));
        QScrollBar* bar = list->view()->verticalScrollBar();
        QTRY_COMPARE(bar->maximum(), (500 - 3) * 74);
        const QModelIndex last = list->view()->model()->index(499, 0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(list->view()->indexAt(list->view()->visualRect(last).center()), last);
        QCOMPARE(list->view()->visualRect(last).bottom(), list->view()->viewport()->height() - 1);
    }
};

VYR_TEST_MAIN(TileListTest)
#include "tst_tile_list.moc"
