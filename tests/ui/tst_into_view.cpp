#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/floating_action_button.h"
#include "ui/focus_keeper.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/message_label.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"
#include "ui/theme.h"
#include "ui/tile_list.h"

namespace {

// A page as a screen has one: a scrolled column of buttons with a floating button over its end.
struct Page {
    QWidget window;
    QScrollArea* scroll = nullptr;
    QList<QPushButton*> buttons;
    FloatingActionButton* floating = nullptr;

    Page() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* buttonColumn = new QVBoxLayout(column);
        for (int i = 0; i < 30; ++i) {
            auto* button = new QPushButton(QString("دکمه %1").arg(i));
            button->setObjectName(QString("b%1").arg(i));
            button->setFixedHeight(40);
            buttonColumn->addWidget(button);
            buttons.append(button);
        }
        scroll->setWidget(column);
        layout->addWidget(scroll);
        floating = new FloatingActionButton(AppIconName::Add, "جدید", &window);
        window.resize(400, 400);
    }

    // Whether widget shows whole, clear of what floats over the page.
    bool showsWhole(const QWidget* widget) const {
        const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        const QRect view(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
        const QWidget* snackBar = window.findChild<QWidget*>("snackBar");
        return view.contains(place) && !place.intersects(floating->geometry()) &&
               !(snackBar && snackBar->isVisible() && place.intersects(snackBar->geometry()));
    }
};

}  // namespace

// Wherever the kit moves the keyboard, the widget it moves it to is brought wholly into view, clear
// of the floating button and the snack bar over the page's end.
class IntoViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    // The page's last button too, which the page makes room under to scroll it clear (a form's save
    // button under the snack bar of its save).
    void keyboardMovedIntoView_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("button");
        QTest::newRow("moved by the kit") << "moved" << 25;
        QTest::newRow("a screen's next step") << "next step" << 25;
        QTest::newRow("a snack bar over it") << "snack bar" << 25;
        QTest::newRow("the last, moved by the kit") << "moved" << 29;
        QTest::newRow("the last, a snack bar over it") << "snack bar" << 29;
    }
    void keyboardMovedIntoView() {
        QFETCH(QString, how);
        QFETCH(int, button);
        Page page;
        page.window.show();
        QVERIFY(waitUntilActive(&page.window));
        QPushButton* target = page.buttons.at(button);
        QVERIFY(!page.showsWhole(target));
        if (how == "moved") {
            moveKeyboardTo(target);
        } else if (how == "next step") {
            moveKeyboardTo(page.buttons.first());
            giveKeyboardTo(target);
        } else {
            moveKeyboardTo(target);
            QTRY_VERIFY(page.showsWhole(target));
            // The snack bar comes up over the keyboard's button.
            showSnackBar(&page.window, "ذخیره شد");
        }
        QCOMPARE(page.window.focusWidget(), target);
        QTRY_VERIFY(page.showsWhole(target));
    }

    // A message line that answers the button the keyboard pressed (a save's result shown under it)
    // comes into view with that button, whether it answers at once or once the button's work is done
    // (the button disabled meanwhile, the keyboard waiting for it near by).
    void anAnswerComesIntoViewWithItsButton_data() {
        QTest::addColumn<bool>("working");
        QTest::newRow("at once") << false;
        QTest::newRow("after its work") << true;
    }
    void anAnswerComesIntoViewWithItsButton() {
        QFETCH(bool, working);
        Page page;
        QPushButton* button = page.buttons.at(10);
        auto* answer = new MessageLabel;
        answer->hide();
        static_cast<QVBoxLayout*>(page.scroll->widget()->layout())->insertWidget(11, answer);
        const auto say = [answer] {
            answer->setMessage(
                "اطلاعات سالن و سایت بهروز شد؛ 0 نوبت جدید دریافت شد. تغییرات بعدی خودکار ذخیره میشوند.");
            answer->show();
        };
        connect(button, &QPushButton::clicked, &page.window, [&] {
            if (working) {
                button->setEnabled(false);
            } else {
                say();
            }
        });
        page.window.show();
        QVERIFY(waitUntilActive(&page.window));
        // Brought into view at the view's end, where its answer comes up out of view.
        moveKeyboardTo(button);
        QTRY_VERIFY(page.showsWhole(button));
        QVERIFY(page.scroll->verticalScrollBar()->value() > 0);
        QTest::keyClick(button, Qt::Key_Space);
        if (working) {
            QTRY_VERIFY(page.window.focusWidget() && page.window.focusWidget() != button);
            say();
            button->setEnabled(true);
        }
        QTRY_VERIFY(page.showsWhole(answer) && page.showsWhole(button));
        QTRY_COMPARE(page.window.focusWidget(), button);
        QVERIFY(page.showsWhole(answer));
    }

    // The bar dragged away from the field that has the keyboard: a key pressed there shows the field
    // again, in a form as in a long column of fields (where its card is parked out of the view), be
    // the key typed into it or one the field keeps (Home) or one that stays in its row (Ctrl+Home
    // from the first).
    void keyInAFieldOutOfViewShowsIt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("a form, a digit") << "form" << int(Qt::Key_5) << 0;
        QTest::newRow("a long column, a digit") << "column" << int(Qt::Key_5) << 0;
        QTest::newRow("a long column, Home") << "column" << int(Qt::Key_Home) << 0;
        QTest::newRow("a long column, Ctrl+Home")
            << "column" << int(Qt::Key_Home) << int(Qt::ControlModifier);
    }
    void keyInAFieldOutOfViewShowsIt() {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Page page;
        CardList* column = nullptr;
        if (kind == "column") {
            column = new CardList;
            column->setCards(
                300,
                [](int row) -> QWidget* {
                    auto* card = new QWidget;
                    auto* line = new QHBoxLayout(card);
                    line->addWidget(new QLabel(QString::number(row)));
                    line->addWidget(new QLineEdit(QString::number(row)));
                    return card;
                },
                "none");
            page.window.layout()->replaceWidget(page.scroll, column);
            page.scroll->hide();
        } else {
            static_cast<QVBoxLayout*>(page.scroll->widget()->layout())->insertWidget(0, new QLineEdit);
        }
        page.window.show();
        QVERIFY(waitUntilActive(&page.window));
        QAbstractScrollArea* area = column ? static_cast<QAbstractScrollArea*>(column->page()) : page.scroll;
        // The first row's field, or the form's first.
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = column ? column->rows()->card(0)->findChild<QLineEdit*>()
                                    : page.window.findChild<QLineEdit*>()) &&
                    field->isVisible());
        moveKeyboardTo(field);
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        const auto shown = [area, field] {
            return area->viewport()->rect().contains(
                QRect(field->mapTo(area->viewport(), QPoint(0, 0)), field->size()));
        };
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTRY_VERIFY(!shown());
        QTest::keyClick(page.window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(page.window.focusWidget(), field);
        QTRY_VERIFY(shown());
    }

    // A snack bar comes up where the floating button stands: the button stands above it while it
    // shows, at the narrow width and the wide, and back in its corner once it has gone.
    void floatingButtonStandsAboveASnackBar_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 900;
    }
    void floatingButtonStandsAboveASnackBar() {
        QFETCH(int, width);
        Page page;
        page.window.resize(width, 400);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window, kWaitMs));
        const QRect corner = page.floating->geometry();
        QCOMPARE(corner.bottom(), page.window.height() - 1 - 16);
        showSnackBar(&page.window, "ذخیره شد", 500);
        const QPointer<QWidget> snackBar = page.window.findChild<QWidget*>("snackBar");
        QVERIFY(snackBar && snackBar->isVisible());
        QVERIFY(page.floating->geometry().bottom() < snackBar->geometry().top());
        QCOMPARE(page.floating->geometry().size(), corner.size());
        QCOMPARE(page.floating->x(), corner.x());
        QTRY_COMPARE(page.floating->geometry(), corner);
    }

    // End in a list under a floating button: the last card stands above the button, its "more"
    // button clear of it; and clear of a snack bar that comes up over it meanwhile (a payment written
    // from the last row's menu), the list's end making room under it while the bar shows.
    void lastCardClearsWhatFloats_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("snackBar");
        QTest::newRow("cards drawn") << "tiles" << false;
        QTest::newRow("cards drawn, a snack bar over them") << "tiles" << true;
        QTest::newRow("a long column, a snack bar over it") << "cards" << true;
    }
    void lastCardClearsWhatFloats() {
        QFETCH(QString, kind);
        QFETCH(bool, snackBar);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The list of the row's kind, 40 cards long.
        TileList* tiles = nullptr;
        CardList* cards = nullptr;
        if (kind == "tiles") {
            tiles = new TileList;
            QList<TileRow> rows;
            for (int i = 0; i < 40; ++i) {
                rows.append(TileRow{.title = QString::number(i), .menu = {{"edit", "ویرایش"}}});
            }
            tiles->setRows(rows, "none");
            layout->addWidget(tiles);
        } else {
            cards = new CardList;
            cards->setCards(
                40,
                [](int row) -> QWidget* {
                    auto* tile = new ListTile;
                    tile->setTitle(QString::number(row));
                    markListEntry(tile);
                    return tile;
                },
                "none");
            layout->addWidget(cards);
        }
        auto* floating = new FloatingActionButton(AppIconName::Add, "جدید", &window);
        window.resize(400, 500);
        window.show();
        QVERIFY(waitUntilActive(&window));
        QWidget* last = nullptr;
        // Where the last card stands in the window.
        const auto place = [&]() -> QRect {
            if (tiles) {
                const QRect row = tiles->view()->visualRect(tiles->view()->currentIndex());
                return {tiles->view()->viewport()->mapTo(&window, row.topLeft()), row.size()};
            }
            return {last->mapTo(&window, QPoint(0, 0)), last->size()};
        };
        if (tiles) {
            moveKeyboardTo(tiles->view());
            QTest::keyClick(window.windowHandle(), Qt::Key_End);
            QTRY_COMPARE(tiles->view()->currentIndex().row(), 39);
        } else {
            QTRY_VERIFY(cards->rows()->madeCard(0));
            moveKeyboardTo(cards->rows()->madeCard(0));
            QTest::keyClick(window.windowHandle(), Qt::Key_End);
            QTRY_VERIFY((last = cards->rows()->madeCard(39)) && window.focusWidget() == last);
        }
        if (snackBar) {
            // Shown for as long as the test waits.
            showSnackBar(&window, "پرداخت ثبت شد", 2 * kWaitMs);
        }
        const QWidget* bar = window.findChild<QWidget*>("snackBar");
        QCOMPARE(bar != nullptr, snackBar);
        QTRY_VERIFY(!place().intersects(floating->geometry()) &&
                    (!bar || !place().intersects(bar->geometry())) && window.rect().contains(place()));
    }
};

VYR_TEST_MAIN(IntoViewTest)
#include "tst_into_view.moc"
