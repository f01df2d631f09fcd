#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_main.h"
#include "ui/floating_action_button.h"
#include "ui/focus_keeper.h"
#include "ui/snack_bar.h"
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

    // End in a list of cards under a floating button: the last card stands above the button, its
    // "more" button clear of it.
    void lastCardClearsTheFloatingButton() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* list = new TileList;
        layout->addWidget(list);
        QList<TileRow> rows;
        for (int i = 0; i < 40; ++i) {
            rows.append(TileRow{.title = QString::number(i), .menu = {{"edit", "ویرایش"}}});
        }
        list->setRows(rows, "none");
        auto* floating = new FloatingActionButton(AppIconName::Add, "جدید", &window);
        window.resize(400, 500);
        window.show();
        QVERIFY(waitUntilActive(&window));
        moveKeyboardTo(list->view());
        QTest::keyClick(window.windowHandle(), Qt::Key_End);
        QTRY_COMPARE(list->view()->currentIndex().row(), 39);
        const QRect row = list->view()->visualRect(list->view()->currentIndex());
        const QRect place(list->view()->viewport()->mapTo(&window, row.topLeft()), row.size());
        QVERIFY(list->view()->viewport()->rect().contains(row));
        QVERIFY(!place.intersects(floating->geometry()));
    }
};

VYR_TEST_MAIN(IntoViewTest)
#include "tst_into_view.moc"
