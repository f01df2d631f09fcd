#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <numeric>
#include <utility>

#include "support/keyboard_walk.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/tab_order.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

namespace {

QPushButton* namedButton(const QString& name, QWidget* parent = nullptr) {
    auto* button = new QPushButton(name, parent);
    button->setObjectName(name);
    return button;
}

// Fills window as the shell does: a navigator for the screens, and beside it a side button.
Navigator* shellLayout(QWidget& window) {
    auto* row = new QHBoxLayout(&window);
    auto* navigator = new Navigator;
    row->addWidget(navigator, 1);
    row->addWidget(namedButton("side"));
    return navigator;
}

// A screen as the shell holds one: a side button outside it, and in the screen a button, a list of
// cards (a card list's column), a button after the list and a floating button.
struct Screen {
    QWidget window;
    QPushButton* side = nullptr;
    Navigator* navigator = nullptr;
    QWidget* page = nullptr;
    QPushButton* top = nullptr;
    QWidget* column = nullptr;
    QPushButton* after = nullptr;
    FloatingActionButton* floating = nullptr;
    int opened = -1;

    Screen() {
        navigator = shellLayout(window);
        side = window.findChild<QPushButton*>("side");
        page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        top = namedButton("top", page);
        layout->addWidget(top);
        column = new QWidget(page);
        column->setObjectName("column");
        new QVBoxLayout(column);
        markList(column);
        layout->addWidget(column);
        after = namedButton("after", page);
        layout->addWidget(after);
        layout->addStretch();
        floating = new FloatingActionButton(AppIconName::Add, "جدید", page);
        floating->setObjectName("floating");
        navigator->replaceAll(page);
        fillCards(5);
        window.resize(600, 700);
    }

    // The list read again: every card made anew, as a reload makes them.
    void fillCards(int count) {
        for (ListTile* card : cards()) {
            delete card;
        }
        for (int i = 0; i < count; ++i) {
            auto* card = new ListTile(column);
            card->setObjectName(QString("card%1").arg(i));
            card->setTitle(QString("کارت %1").arg(i));
            QObject::connect(card, &ListTile::clicked, [this, i] { opened = i; });
            column->layout()->addWidget(card);
            card->show();
        }
    }
    QList<ListTile*> cards() const { return column->findChildren<ListTile*>(); }
    // What holds the keyboard in the window.
    QString holder() const {
        QWidget* focus = window.focusWidget();
        return focus ? focus->objectName() : QString("(none)");
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    }
};

// Until what this turn set going has run.
void waitForTurn() {
    bool done = false;
    QTimer::singleShot(0, [&done] { done = true; });
    QTRY_VERIFY(done);
}

}  // namespace

// The keyboard stays where the user works: a list of cards is one Tab stop, the floating button
// comes last, a rebuilt part or one reloaded behind a dialog keeps the keyboard at the nearest stop
// of its screen, and pages pushed and popped take it and give it back.
class FocusKeeperTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    void cardsAreOneTabStop() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        screen.top->setFocus(Qt::TabFocusReason);
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("card0"));
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("after"));
        // The floating button is the screen's last stop.
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("floating"));
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("side"));

        // The arrows move within the list; Tab leaves it, and Shift+Tab comes back to the card left.
        screen.top->setFocus(Qt::TabFocusReason);
        screen.press(Qt::Key_Tab);
        screen.press(Qt::Key_Down);
        screen.press(Qt::Key_Down);
        QCOMPARE(screen.holder(), QString("card2"));
        screen.press(Qt::Key_Up);
        QCOMPARE(screen.holder(), QString("card1"));
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("after"));
        screen.press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(screen.holder(), QString("card1"));
        screen.press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(screen.holder(), QString("top"));
        // The card shows it has the keyboard; held down, Enter opens it once.
        QVERIFY(screen.cards().at(1)->property("keyFocus").toBool());
        screen.press(Qt::Key_Tab);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(screen.cards().at(1), &held);
        QCOMPARE(screen.opened, -1);
        screen.press(Qt::Key_Return);
        QCOMPARE(screen.opened, 1);
    }

    // A list whose entries are more than a card is one Tab stop all the same: a card with buttons of
    // its own (a reminder's "send" and "done") gives Tab to them before the list is left, and a day's
    // heading over its lines hands the arrows to the lines and back, the lines moving among
    // themselves first; Home and End reach the list's ends at once, from a line too. Only input
    // fields are each a stop of their own.
    void listEntriesAreOneTabStop_data() {
        QTest::addColumn<QStringList>("steps");  // key, then what holds the keyboard after it
        QTest::newRow("cards with buttons")
            << QStringList{"Tab",       "card0",      "Down",      "card1", "Tab",       "card1 send",
                           "Tab",       "card1 done", "Tab",       "after", "Shift+Tab", "card1 done",
                           "Shift+Tab", "card1 send", "Shift+Tab", "card1", "Up",        "card0"};
        // The calendar shows a day's lines as it makes the day, which styles them before the day
        // stands in the list.
        QTest::newRow("lines styled before they joined the list")
            << QStringList{"Tab", "day0",     "Down", "lines0 0", "End", "lines1 2",
                           "Up",  "lines1 1", "Home", "day0",     "Tab", "after"};
        QTest::newRow("headings over lines") << QStringList{
            "Tab",       "day0",     "Down",     "lines0 0", "Down",     "lines0 1", "Down",
            "lines0 2",  "Down",     "day1",     "Up",       "lines0 2", "Down",     "day1",
            "Down",      "lines1 0", "Up",       "day1",     "Up",       "lines0 2", "Home",
            "day0",      "Down",     "lines0 0", "End",      "lines1 2", "Up",       "lines1 1",
            "Ctrl+Home", "day0",     "Ctrl+End", "lines1 2", "Tab",      "after"};
        // Fields are typed into after Tab: each is a stop of its own, marked as an entry or not, and
        // the arrows in a number field are its value's.
        QTest::newRow("input fields")
            << QStringList{"Tab",    "field0", "Tab",   "field1",    "Down",   "field1",    "Up",
                           "field1", "Tab",    "after", "Shift+Tab", "field1", "Shift+Tab", "field0"};
    }
    void listEntriesAreOneTabStop() {
        QFETCH(QStringList, steps);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = namedButton("before");
        layout->addWidget(before);
        auto* column = new QWidget;
        auto* entries = new QVBoxLayout(column);
        markList(column);
        for (int i = 0; i < 2; ++i) {
            if (QString(QTest::currentDataTag()) == "input fields") {
                auto* card = new ListTile;
                QWidget* field = i == 0 ? static_cast<QWidget*>(new QLineEdit) : new QSpinBox;
                field->setObjectName(QString("field%1").arg(i));
                markListEntry(field);
                card->setTrailing(field);
                entries->addWidget(card);
            } else if (QString(QTest::currentDataTag()) == "cards with buttons") {
                auto* card = new QFrame;
                card->setObjectName(QString("card%1").arg(i));
                markListEntry(card);
                auto* buttons = new QHBoxLayout(card);
                for (const char* name : {"send", "done"}) {
                    buttons->addWidget(namedButton(QString("card%1 %2").arg(i).arg(name)));
                }
                entries->addWidget(card);
            } else {
                auto* heading = new QToolButton;
                heading->setObjectName(QString("day%1").arg(i));
                heading->setText(QString("روز %1").arg(i));
                auto* lines = new TileList;
                lines->view()->setObjectName(QString("lines%1").arg(i));
                lines->view()->setInColumn(true);
                lines->setRows({TileRow{.title = "۱"}, TileRow{.title = "۲"}, TileRow{.title = "۳"}}, {});
                lines->setFixedHeight(lines->view()->heightForRows(3));
                markListEntry(heading);
                markListEntry(lines->view());
                if (QString(QTest::currentDataTag()).startsWith("lines styled")) {
                    lines->setVisible(true);
                }
                entries->addWidget(heading);
                entries->addWidget(lines);
            }
        }
        layout->addWidget(column);
        layout->addWidget(namedButton("after"));
        window.show();
        QVERIFY(waitUntilActive(&window));
        flushTabPlacement();
        before->setFocus(Qt::TabFocusReason);
        const auto holder = [&window] {
            QWidget* focus = window.focusWidget();
            auto* rows = qobject_cast<QAbstractItemView*>(focus);
            return rows ? focus->objectName() + " " + QString::number(rows->currentIndex().row())
                        : focus->objectName();
        };
        for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
            const QKeyCombination key = QKeySequence(steps.at(i))[0];
            QTest::keyClick(window.windowHandle(), key.key(), key.keyboardModifiers());
            QCOMPARE(holder(), steps.at(i + 1));
            QVERIFY(keyboardMarkShown(window.focusWidget()));
        }
    }

    // A list's last row gone (the last debt received): the keyboard rests on the sentence shown in
    // the list's place, its ring showing, not on the page's back arrow nor outside the page; it goes
    // on from there with Tab, and is back in the list once rows come again.
    void lastRowGoneLeavesTheKeyboardOnTheList_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readFirst");  // the progress indicator turns before the rows answer
        QTest::addColumn<bool>("backArrow");  // the page has a stop of its own above the list
        QTest::newRow("rows") << "rows" << true << false;
        QTest::newRow("rows under a back arrow") << "rows" << true << true;
        QTest::newRow("cards") << "cards" << false << false;
    }
    void lastRowGoneLeavesTheKeyboardOnTheList() {
        QFETCH(QString, kind);
        QFETCH(bool, readFirst);
        QFETCH(bool, backArrow);
        QWidget window;
        Navigator* navigator = shellLayout(window);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        if (backArrow) {
            layout->addWidget(namedButton("back"));
        }
        auto* rows = new TileList;
        auto* cards = new CardList;
        const auto fill = [&](int count) {
            QList<TileRow> list;
            QList<QWidget*> tiles;
            for (int i = 0; i < count; ++i) {
                list.append(TileRow{.title = QString("بدهی %1").arg(i)});
                auto* tile = new ListTile;
                tile->setTitle(QString("بدهی %1").arg(i));
                QObject::connect(tile, &ListTile::clicked, [] {});
                tiles.append(tile);
            }
            if (readFirst) {
                rows->showProgress();
                waitForTurn();
            }
            rows->setRows(list, "مبلغی برای دریافت نیست.");
            cards->setCards(tiles, "مبلغی برای دریافت نیست.");
        };
        layout->addWidget(kind == "rows" ? static_cast<QWidget*>(rows) : cards);
        (kind == "rows" ? static_cast<QWidget*>(cards) : rows)->hide();
        navigator->replaceAll(page);
        fill(1);
        window.resize(600, 700);
        window.show();
        QVERIFY(waitUntilActive(&window));
        QWidget* first = kind == "rows" ? static_cast<QWidget*>(rows->view()) : page->findChild<ListTile*>();
        QTRY_VERIFY(first && first->isVisible());
        moveKeyboardTo(first);

        fill(0);
        auto* placeholder =
            static_cast<PlaceholderView*>(kind == "rows" ? static_cast<QWidget*>(rows) : cards);
        QTRY_VERIFY(placeholder->standIn() && window.focusWidget() == placeholder->standIn());
        QVERIFY(keyboardMarkShown(window.focusWidget()));
        if (!backArrow) {
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
            QCOMPARE(window.focusWidget()->objectName(), QString("side"));
            moveKeyboardTo(placeholder->standIn());
        }

        fill(2);
        QTRY_VERIFY(page->isAncestorOf(window.focusWidget()) &&
                    window.focusWidget() != placeholder->standIn() && window.focusWidget()->isVisible());
    }

    // A month of a busy salon put up at once: each day a header over thousands of lines in all
    // (frames of labels, no stops). Every header takes its Tab place, in reading order.
    void aBusyMonthTakesItsTabOrder() {
        QWidget window;
        auto* grid = new QGridLayout(&window);
        constexpr int kDays = 31;
        constexpr int kLinesADay = 260;
        QList<QWidget*> headers;
        for (int day = 0; day < kDays; ++day) {
            auto* cell = new QFrame;
            auto* column = new QVBoxLayout(cell);
            auto* header = namedButton(QString("day%1").arg(day));
            column->addWidget(header);
            headers.append(header);
            for (int i = 0; i < kLinesADay; ++i) {
                auto* line = new QFrame;
                auto* row = new QHBoxLayout(line);
                row->addWidget(new QLabel("۱۰:۳۰"));
                row->addWidget(new QLabel("مشتری"));
                column->addWidget(line);
            }
            grid->addWidget(cell, day / 7, day % 7);
        }
        // Styled last day first, so that each takes a new place.
        for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
            (*it)->ensurePolished();
        }
        window.show();
        flushTabPlacement();
        for (qsizetype i = 0; i + 1 < headers.size(); ++i) {
            QWidget* next = headers.at(i)->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus)) {
                next = next->nextInFocusChain();
            }
            QCOMPARE(next, headers.at(i + 1));
        }
    }

    // A tab widget's bar, which the tab widget places itself, comes before its pages.
    void tabBarComesBeforeItsPages() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(namedButton("before"));
        auto* tabs = new QTabWidget;
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(namedButton("inPage"));
        tabs->addTab(page, "بسته");
        tabs->addTab(new QWidget, "کد تخفیف");
        tabs->tabBar()->setObjectName("bar");
        layout->addWidget(tabs);
        window.show();
        QVERIFY(waitUntilActive(&window));
        flushTabPlacement();
        window.findChild<QWidget*>("before")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(window.focusWidget()->objectName(), QString("bar"));
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(window.focusWidget()->objectName(), QString("inPage"));
    }

    // A widget made after the screen showed takes its Tab place where it stands, not at the end.
    void lateWidgetTakesItsPlace() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        auto* late = namedButton("late", screen.page);
        static_cast<QVBoxLayout*>(screen.page->layout())->insertWidget(1, late);
        late->show();
        QTRY_COMPARE(screen.top->nextInFocusChain(), static_cast<QWidget*>(late));
        screen.top->setFocus(Qt::TabFocusReason);
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("late"));
        screen.press(Qt::Key_Tab);
        QCOMPARE(screen.holder(), QString("card0"));
    }

    // The list read again under the keyboard: it stays in the screen, on the card where it was.
    void rebuiltListKeepsTheKeyboard() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        moveKeyboardTo(screen.cards().at(3));
        screen.fillCards(5);
        QTRY_COMPARE(screen.holder(), QString("card3"));
        QVERIFY(screen.page->isAncestorOf(QApplication::focusWidget()));
        // A shorter list: its nearest card, though the button under the list now stands nearer.
        screen.fillCards(2);
        QTRY_COMPARE(screen.holder(), QString("card1"));
        screen.press(Qt::Key_Return);
        QCOMPARE(screen.opened, 1);
    }

    // A row's button acts deep in a list whose cards are made as it is scrolled (a reminder marked
    // done), and the list is read again: the keyboard goes to the same button of the row that now
    // stands where it was (the row itself, when it is still there), or to the last row when the
    // list now ends above it, in view, however far down; also where a page opened from the row
    // closes over the list read again behind it, and where the button, disabled while its work ran,
    // is read again before its turn to take the keyboard back.
    void rowActingDeepInALazyListKeepsItsPlace_data() {
        QTest::addColumn<int>("depth");         // the row acting
        QTest::addColumn<QString>("read");      // the rows read again
        QTest::addColumn<bool>("behind");       // behind a page opened from the row
        QTest::addColumn<QString>("expected");  // what takes the keyboard
        QTest::newRow("near the top, the row gone") << 2 << "without it" << false << "done 3";
        QTest::newRow("60 rows down, the row gone") << 60 << "without it" << false << "done 61";
        QTest::newRow("500 rows down, the row gone") << 500 << "without it" << false << "done 501";
        QTest::newRow("500 rows down, the row still there") << 500 << "the same" << false << "done 500";
        QTest::newRow("500 rows down, the list now ending above it")
            << 500 << "400 rows" << false << "row 399";
        QTest::newRow("500 rows down, behind a page") << 500 << "the same" << true << "done 500";
        // Disabled while its work runs, enabled again in the turn the list goes to its progress
        // indicator and is read anew (a payment written, the purchases read at once).
        QTest::newRow("500 rows down, done as the list is read again")
            << 500 << "after its work" << false << "done 500";
    }
    void rowActingDeepInALazyListKeepsItsPlace() {
        QFETCH(int, depth);
        QFETCH(QString, read);
        QFETCH(bool, behind);
        QFETCH(QString, expected);
        QWidget window;
        Navigator* navigator = shellLayout(window);
        auto* list = new CardList;
        navigator->replaceAll(list);
        QList<int> rows(700);
        std::iota(rows.begin(), rows.end(), 0);
        QCoro::Task<QVariant> page;
        std::function<void()> fill;
        // The row's button marks it (the list read again once that is written), or opens a page.
        const auto act = [&](int id) {
            if (behind) {
                page = navigator->push(namedButton("back"));
                return;
            }
            if (read == "after its work") {
                QPointer<QWidget> button = list->findChild<QWidget*>(QString("done %1").arg(id));
                button->setEnabled(false);
                QTimer::singleShot(0, list, [&, button] {
                    button->setEnabled(true);
                    list->showProgress();
                    fill();
                });
                return;
            }
            if (read == "without it") {
                rows.removeOne(id);
            } else if (read == "400 rows") {
                rows.resize(400);
            }
            QTimer::singleShot(0, list, fill);
        };
        fill = [&] {
            list->setCards(
                int(rows.size()),
                [&act, ids = rows](int index) {
                    auto* card = new QFrame;
                    card->setObjectName(QString("row %1").arg(ids.at(index)));
                    markListEntry(card);
                    auto* buttons = new QHBoxLayout(card);
                    buttons->addWidget(new QLabel(QString("نوبت %1").arg(ids.at(index))));
                    QPushButton* done = namedButton(QString("done %1").arg(ids.at(index)));
                    QObject::connect(done, &QPushButton::clicked, [&act, id = ids.at(index)] { act(id); });
                    buttons->addWidget(done);
                    return card;
                },
                "none");
        };
        fill();
        window.resize(600, 700);
        window.show();
        QVERIFY(waitUntilActive(&window));
        LongPage* scroll = list->page();
        // The bar dragged down to the row, as a user would, until it shows.
        scroll->verticalScrollBar()->setValue(list->rows()->rowTop(depth));
        QPointer<QWidget> acting;
        QTRY_VERIFY((acting = list->findChild<QWidget*>(QString("done %1").arg(depth))) &&
                    acting->isVisible());
        moveKeyboardTo(acting);
        // Pressed once the column stands still around it, as the user sees it.
        const auto inView = [scroll](const QWidget* widget) {
            const QRect place(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scroll->viewport()->rect().contains(place) ? place : QRect();
        };
        QRect standing;
        QTRY_VERIFY([&] {
            const QRect now = inView(acting);
            return !now.isNull() && now == std::exchange(standing, now);
        }());
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        if (behind) {
            QTRY_COMPARE(window.focusWidget()->objectName(), QString("back"));
            fill();
            // Closed once the cards it covered have gone.
            QTRY_VERIFY(!acting);
            navigator->pop();
        }
        const auto taken = [&window, &expected] {
            for (const QWidget* widget = window.focusWidget(); widget; widget = widget->parentWidget()) {
                if (widget->objectName() == expected) {
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(!acting && taken());
        QVERIFY(keyboardMarkShown(window.focusWidget()));
        QVERIFY(!inView(window.focusWidget()).isNull());
    }

    // A list reloaded behind a dialog that saved: the keyboard comes back to the card that opened it.
    void reloadBehindADialogKeepsTheKeyboard() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        moveKeyboardTo(screen.cards().at(2));
        auto* dialog = new FormDialog("ویرایش", screen.page);
        dialog->setButtons("ذخیره", "انصراف");
        dialog->open();
        QVERIFY(waitUntilActive(dialog));
        screen.fillCards(4);
        dialog->accept();
        delete dialog;
        // The window's holder: without a window manager the window waits inactive for a click.
        QTRY_COMPARE(screen.holder(), QString("card2"));
    }

    // A button disabled while its work runs (a question sent): the keyboard waits in the screen, not
    // on the side menu, and is back on the button once its work is done.
    void disabledButtonTakesTheKeyboardBack() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        moveKeyboardTo(screen.after);
        screen.after->setEnabled(false);
        waitForTurn();
        QVERIFY(screen.page->isAncestorOf(screen.window.focusWidget()));
        screen.after->setEnabled(true);
        QTRY_COMPARE(screen.holder(), QString("after"));
        // Moved on by the user meanwhile: the keyboard stays where the user put it.
        screen.after->setEnabled(false);
        waitForTurn();
        moveKeyboardTo(screen.top);
        screen.after->setEnabled(true);
        waitForTurn();
        QCOMPARE(screen.holder(), QString("top"));
        // Working where the keyboard waited (typing a new question): it stays there too.
        moveKeyboardTo(screen.after);
        screen.after->setEnabled(false);
        waitForTurn();
        const QString stand = screen.holder();
        QVERIFY(stand != "after");
        screen.press(Qt::Key_A);
        screen.after->setEnabled(true);
        waitForTurn();
        QCOMPARE(screen.holder(), stand);
        // Rebuilt by its screen in the very turn it is enabled again (its page read at once after a
        // save): the keyboard goes to the button made in its place.
        moveKeyboardTo(screen.after);
        screen.after->setEnabled(false);
        waitForTurn();
        screen.after->setEnabled(true);
        delete screen.after;
        screen.after = namedButton("after again", screen.page);
        static_cast<QVBoxLayout*>(screen.page->layout())->insertWidget(2, screen.after);
        QTRY_COMPARE(screen.holder(), QString("after again"));
    }

    // A page opened from the screen and closed gives the keyboard back to what opened it: a button,
    // a card, or a list with the opened row current again. So it does after a save whose button was
    // disabled while it wrote (the keyboard never leaves the page meanwhile) and after the screen
    // read its lists again behind the page.
    void closedPageGivesTheKeyboardBack_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("closing");
        for (const char* opener : {"top", "card2", "rows"}) {
            for (const char* closing : {"back", "saved", "reloaded behind"}) {
                QTest::addRow("%s, %s", opener, closing) << opener << closing;
            }
        }
    }
    void closedPageGivesTheKeyboardBack() {
        QFETCH(QString, opener);
        QFETCH(QString, closing);
        Screen screen;
        auto* rows = new TileList(screen.page);
        rows->setObjectName("rows");
        rows->setFixedHeight(4 * 74 + 8);
        const auto fillRows = [rows](const QStringList& titles) {
            QList<TileRow> list;
            for (const QString& title : titles) {
                list.append(TileRow{.title = title});
            }
            rows->setRows(list, "none");
        };
        fillRows({"A", "B", "C", "D", "E", "F"});
        static_cast<QVBoxLayout*>(screen.page->layout())->insertWidget(2, rows);
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        if (opener == "rows") {
            rows->view()->setCurrentIndex(rows->view()->model()->index(3, 0));
            moveKeyboardTo(rows->view());
        } else {
            moveKeyboardTo(screen.page->findChild<QWidget*>(opener));
        }

        auto* pushed = new QWidget;
        auto* layout = new QVBoxLayout(pushed);
        QPushButton* back = namedButton("back", pushed);
        QPushButton* save = namedButton("save", pushed);
        layout->addWidget(back);
        layout->addWidget(save);
        QCoro::Task<QVariant> closed = screen.navigator->push(pushed);
        QTRY_COMPARE(screen.holder(), QString("back"));
        moveKeyboardTo(save);
        if (closing == "saved") {
            save->setEnabled(false);
            QVERIFY(pushed->isAncestorOf(screen.window.focusWidget()));
            waitForTurn();
            QVERIFY(pushed->isAncestorOf(screen.window.focusWidget()));
        } else if (closing == "reloaded behind") {
            screen.fillCards(5);
            fillRows({"new", "A", "B", "C", "D", "E", "F"});
        }
        screen.navigator->pop();
        if (closing == "saved") {
            // As a screen does once its page saved: its lists read again.
            screen.fillCards(5);
            fillRows({"A", "B", "C", "D", "E", "F"});
        }
        const QString expected = opener == "rows" ? QString("TileListView") : opener;
        QTRY_COMPARE(screen.holder().isEmpty()
                         ? QString(screen.window.focusWidget()->metaObject()->className())
                         : screen.holder(),
                     expected);
        QVERIFY(keyboardMarkShown(screen.window.focusWidget()));
        if (opener == "rows") {
            QCOMPARE(rows->view()->currentIndex().data().toString(), QString("D"));
        }
    }

    // A page pushed over the keyboard takes it at its first stop; popped, the keyboard is back.
    void pagesTakeAndGiveBackTheKeyboard() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        moveKeyboardTo(screen.cards().at(1));
        auto* pushed = new QWidget;
        auto* layout = new QVBoxLayout(pushed);
        layout->addWidget(namedButton("back", pushed));
        layout->addWidget(namedButton("save", pushed));
        QCoro::Task<QVariant> closed = screen.navigator->push(pushed);
        QTRY_COMPARE(screen.holder(), QString("back"));
        screen.navigator->pop();
        QTRY_COMPARE(screen.holder(), QString("card1"));
        // The keyboard elsewhere (the side menu) stays there.
        screen.side->setFocus(Qt::MouseFocusReason);
        closed = screen.navigator->push(new QWidget);
        QCOMPARE(screen.holder(), QString("side"));
    }

    // A screen's next step takes the keyboard that is in its screen or lost, never from elsewhere.
    void nextStepTakesTheKeyboardOnlyFromItsScreen() {
        Screen screen;
        screen.window.show();
        QVERIFY(waitUntilActive(&screen.window));
        moveKeyboardTo(screen.top);
        giveKeyboardTo(screen.after);
        QCOMPARE(screen.holder(), QString("after"));
        screen.side->setFocus(Qt::MouseFocusReason);
        giveKeyboardTo(screen.top);
        QCOMPARE(screen.holder(), QString("side"));
    }
};

VYR_TEST_MAIN(FocusKeeperTest)
#include "tst_focus_keeper.moc"
