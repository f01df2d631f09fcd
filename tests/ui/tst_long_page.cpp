#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "support/test_main.h"
#include "ui/card_rows.h"
#include "ui/focus_keeper.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/tab_order.h"
#include "ui/tile_list.h"

namespace {

constexpr int kRow = 74;  // a card of one subtitle line with the gap above it

QWidget* block(const QString& name, int height) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->setFixedHeight(height);
    return widget;
}

QPushButton* button(const QString& name) {
    auto* widget = new QPushButton(name);
    widget->setObjectName(name);
    return widget;
}

QList<TileRow> numbered(int count) {
    QList<TileRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append({.title = QString::number(i), .subtitle = "subtitle"});
    }
    return rows;
}

// Rows that say who they stand for, their texts as of read.
QList<TileRow> keyed(int count, const QString& read) {
    QList<TileRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(
            {.title = read + ' ' + QString::number(i), .subtitle = "subtitle", .key = QString::number(i)});
    }
    return rows;
}

// The same read again: a row come at the top, the others saying something else.
QList<TileRow> readAgain(int count) {
    QList<TileRow> rows = keyed(count, "again");
    rows.prepend({.title = "new", .subtitle = "subtitle", .key = "new"});
    return rows;
}

// What the window shows (as its screen has it) and what it shows painted anew whole.
QImage shown(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage repainted(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The card of the page's view at y.
QWidget* cardAt(const LongPage& page, int y) {
    QWidget* widget = page.viewport()->childAt(page.viewport()->width() / 2, y);
    while (widget && !qobject_cast<ListTile*>(widget)) {
        widget = widget->parentWidget();
    }
    return widget;
}

void wheelDown(QWidget* over) {
    const QPointF at(over->width() / 2, over->height() / 2);
    QWheelEvent wheel(at, over->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(over, &wheel);
}

// The part's place in the view: inside it, and not a line parked at its edge.
bool inView(const LongPage& page, const QWidget* part) {
    return part && part->height() > 1 && part->geometry().intersects(page.viewport()->rect());
}

// The row drawn at y of the view, or -1.
int rowAt(const LongPage& page, const TileListView* rows, int y) {
    const QPoint at = rows->viewport()->mapFrom(page.viewport(), QPoint(page.viewport()->width() / 2, y));
    return rows->viewport()->rect().contains(at) ? rows->indexAt(at).row() : -1;
}

// A page in a window between two line fields, which Tab reaches before and after it.
struct FramedPage {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    LongPage* page = new LongPage;
    QLineEdit* after = new QLineEdit;

    FramedPage() {
        auto* column = new QVBoxLayout(&window);
        before->setObjectName("before");
        column->addWidget(before);
        column->addWidget(page);
        after->setObjectName("after");
        column->addWidget(after);
    }
};

}  // namespace

class LongPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LongPage> m_page;

    void showPage() {
        m_page->resize(500, 400);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get(), kWaitMs));
    }
    QScrollBar* bar() { return m_page->verticalScrollBar(); }

private slots:
    void init() { m_page = std::make_unique<LongPage>(); }
    void cleanup() { m_page.reset(); }

    // The bar's end is the page's end from the start, however many rows stand above it: taken
    // there, the page shows its last part at once; the parts far from the view are not made, and the
    // rows' list is no taller than the view.
    void wholeHeightFromTheStart() {
        m_page->addPart(block("first", 100));
        m_page->addPart([] { return block("near", 200); }, 50);
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(20000));
        m_page->addPart([] { return block("end", 40); }, 40);
        showPage();
        const int whole = 16 + 100 + 8 + 200 + 8 + 20000 * kRow + 8 + 40 + 88;
        QTRY_COMPARE(m_page->contentHeight(), whole);
        QCOMPARE(bar()->maximum(), whole - m_page->viewport()->height());
        QVERIFY(m_page->part(1));
        QVERIFY(!m_page->part(3));

        bar()->setValue(bar()->maximum());
        QWidget* end = m_page->part(3);
        QVERIFY(end);
        QCOMPARE(end->objectName(), QString("end"));
        QVERIFY(inView(*m_page, end));
        QCOMPARE(end->geometry().bottom(), m_page->viewport()->height() - 88 - 1);
        QVERIFY(rows->height() <= m_page->viewport()->height());
        QCOMPARE(rowAt(*m_page, rows, end->y() - 8 - 10), 19999);
        QVERIFY(!inView(*m_page, m_page->part(0)));
    }

    // A part made as the view nears it may be taller than guessed: the rows in view stay where they
    // stood, and the page grows above them.
    void keepsItsPlaceAsGuessesAreMet() {
        TileListView* top = m_page->addRows(1);
        top->tileModel()->setRows(numbered(1000));
        m_page->addPart([] { return block("guessed", 300); }, 50);
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(1000));
        showPage();
        m_page->setPlace({2, 4 * kRow});
        QCOMPARE(rowAt(*m_page, rows, 1), 4);
        QVERIFY(!m_page->part(1));

        const int before = bar()->value();
        bar()->setValue(before - 2 * kRow);
        QWidget* guessed = m_page->part(1);
        QVERIFY(guessed);
        QCOMPARE(guessed->height(), 300);
        QCOMPARE(rowAt(*m_page, rows, 1), 2);
        QCOMPARE(bar()->value(), before - 2 * kRow + 250);
        QCOMPARE(m_page->place().part, 2);
        QCOMPARE(m_page->place().offset, 2 * kRow);
    }

    // A view taken to the page's end stays there as the page grows above it.
    void staysAtItsEnd() {
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(100));
        m_page->addPart(block("end", 40));
        showPage();
        QTRY_COMPARE(m_page->contentHeight(), 16 + 100 * kRow + 8 + 40 + 88);
        bar()->setValue(bar()->maximum());
        rows->tileModel()->setRows(numbered(120));
        QTRY_COMPARE(m_page->contentHeight(), 16 + 120 * kRow + 8 + 40 + 88);
        QCOMPARE(bar()->value(), bar()->maximum());
        QVERIFY(inView(*m_page, m_page->part(1)));
        QCOMPARE(rowAt(*m_page, rows, m_page->part(1)->y() - 8 - 10), 119);
    }

    // Tab walks the page in its order whenever its parts were made, the list in its turn (a list
    // without rows shows nothing and is no stop); a part that takes the keyboard out of view is
    // brought into it.
    void tabWalksThePageInOrder_data() {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("rows") << 5 << QStringList{"first", "second", "rows", "last", "after"};
        QTest::newRow("no rows") << 0 << QStringList{"first", "second", "last", "after"};
    }
    void tabWalksThePageInOrder() {
        QFETCH(int, rowCount);
        QFETCH(QStringList, walk);
        FramedPage framed;
        QWidget& window = framed.window;
        LongPage* page = framed.page;
        // Made in another order than the page's: the first now, the list as it is added, the second
        // as the page lays out and the last once the page goes near it.
        page->addPart(button("first"));
        page->addPart([] { return button("second"); }, 40);
        TileListView* rows = page->addRows(1);
        rows->setObjectName("rows");
        rows->tileModel()->setRows(numbered(rowCount));
        page->addPart(block("tall", 2000));
        page->addPart([] { return button("last"); }, 40);
        window.resize(500, 500);
        window.show();
        QVERIFY(waitUntilActive(&window));
        QTRY_VERIFY(page->part(1));
        QVERIFY(!page->part(4));
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QTRY_VERIFY(page->part(4));
        page->verticalScrollBar()->setValue(0);

        framed.before->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (qsizetype i = 0; i < walk.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            walked << (focus == page ? QString("page") : focus->objectName());
            if (focus == page->part(4)) {
                QTRY_VERIFY(inView(*page, focus));
            }
        }
        // The page itself is no stop: it would show nothing.
        QCOMPARE(walked, walk);
    }

    // A page opened in place of another, whose parts come once the rest of its screen took its Tab
    // places (its list read), the old page's stops still in the Tab chain until it is deleted: what
    // stands after the page (a floating button) still comes after its parts.
    void stopsAfterALatePageComeAfterItsParts() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QLineEdit;
        column->addWidget(before);
        auto* navigator = new Navigator;
        column->addWidget(navigator);
        auto* old = new QWidget;
        (new QVBoxLayout(old))->addWidget(button("old"));
        navigator->replaceAll(old);
        window.resize(500, 500);
        window.show();
        QVERIFY(waitUntilActive(&window));

        auto* screen = new QWidget(navigator);
        auto* page = new LongPage;
        (new QVBoxLayout(screen))->addWidget(page);
        button("after")->setParent(screen);
        navigator->replaceAll(screen);
        flushTabPlacement();
        page->addPart(button("first"));
        page->addPart(button("second"));
        QTRY_VERIFY(page->part(1) && page->part(1)->isVisible());

        before->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{"first", "second", "after"}));
    }

    // A stop made in a part that stands in the page already (a card's buttons made anew with new
    // figures) takes its place in the page's order, whether the page showed then or not.
    void stopsMadeInAPartLater_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("page not shown yet") << false;
        QTest::newRow("page shown") << true;
    }
    void stopsMadeInAPartLater() {
        QFETCH(bool, shown);
        FramedPage framed;
        auto* holder = new QWidget;
        auto* inner = new QVBoxLayout(holder);
        framed.page->addPart(holder);
        framed.page->addPart(button("below"));
        if (!shown) {
            inner->addWidget(button("made later"));
        }
        framed.window.resize(500, 500);
        framed.window.show();
        QVERIFY(waitUntilActive(&framed.window));
        if (shown) {
            inner->addWidget(button("made later"));
        }
        const auto walk = [&] {
            framed.before->setFocus(Qt::TabFocusReason);
            QStringList names;
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        QTRY_COMPARE(walk(), (QStringList{"made later", "below", "after"}));
    }

    // The wheel over the rows scrolls the page, and the keys that move through the rows bring the
    // current one into view.
    void rowsScrollWithThePage() {
        m_page->addPart(block("head", 100));
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(300));
        showPage();
        QTRY_VERIFY(rows->height() > 1);
        QWheelEvent wheel(QPointF(50, 50), rows->viewport()->mapToGlobal(QPointF(50, 50)), {},
                          QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->viewport(), &wheel);
        QVERIFY(bar()->value() > 0);
        QCOMPARE(rowAt(*m_page, rows, 200), (bar()->value() + 200 - 124) / kRow);

        // Entered by Tab, the list starts at the card in view, shown whole with the gap above it.
        const int rowsTop = 16 + 100 + 8;
        m_page->activateWindow();
        QVERIFY(waitUntilActive(m_page.get()));
        bar()->setValue(rowsTop + 10 * kRow + 5);
        m_page->setFocus();
        rows->setFocus(Qt::TabFocusReason);
        QCOMPARE(rows->currentIndex().row(), 10);
        QTRY_COMPARE(bar()->value(), rowsTop + 10 * kRow - 8);

        QTest::keyClick(rows, Qt::Key_End);
        QCOMPARE(rows->currentIndex().row(), 299);
        QCOMPARE(rowAt(*m_page, rows, m_page->viewport()->height() - 10), 299);
        // Home shows the page's head with the first row.
        QTest::keyClick(rows, Qt::Key_Home);
        QCOMPARE(bar()->value(), 0);
        QCOMPARE(rowAt(*m_page, rows, rowsTop + 10), 0);
    }

    // The rows of a long list are placed by their number, not laid out one by one: far down, they
    // paint as the list view paints the same rows, and a click opens the card under it.
    void rowsFarDownPaintAsTheListView() {
        constexpr int kCount = 100000;
        constexpr int kFar = 61234;
        const int rowsTop = 16 + 100 + 8;
        m_page->addPart(block("head", 100));
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(kCount));
        showPage();
        QTRY_COMPARE(m_page->contentHeight(), rowsTop + kCount * kRow + 88);
        // The view starts within a card, 30 pixels into it.
        bar()->setValue(rowsTop + kFar * kRow + 30);
        QTRY_COMPARE(rowAt(*m_page, rows, 1), kFar);

        // The same rows in a list view of the list's size, scrolled alike (away from the pointer, which
        // marks the card under it).
        TileListView reference;
        reference.setInColumn(true);
        reference.setBarShown(false);
        reference.tileModel()->setRows(numbered(kCount));
        reference.setGeometry(QRect(QPoint(600, 100), rows->size()));
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference, kWaitMs));
        reference.doItemsLayout();
        reference.verticalScrollBar()->setValue(rows->verticalScrollBar()->value());
        QCOMPARE(reference.verticalScrollBar()->value(), rows->verticalScrollBar()->value());
        const auto drawn = [](TileListView* view) {
            QImage image(view->viewport()->size(), QImage::Format_ARGB32);
            image.fill(Qt::magenta);
            view->viewport()->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        QCOMPARE(drawn(rows), drawn(&reference));

        QSignalSpy clicked(rows, &TileListView::rowClicked);
        const QPoint secondCard = rows->viewport()->mapFrom(m_page->viewport(), QPoint(100, kRow + 20));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, secondCard);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), kFar + 1);
    }

    // The keys step through the rows of a long list from far down it, the current row in view: a
    // page's step goes as many rows either way, the row it leaves and the one it reaches both within
    // a view's height.
    void keysFarDownTheRows_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");  // -1: a page's rows down, -2: a page's rows up
        QTest::newRow("Down") << int(Qt::Key_Down) << 50001;
        QTest::newRow("Up") << int(Qt::Key_Up) << 49999;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << -1;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << -2;
        QTest::newRow("End") << int(Qt::Key_End) << 99999;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0;
    }
    void keysFarDownTheRows() {
        QFETCH(int, key);
        QFETCH(int, to);
        constexpr int kFrom = 50000;
        m_page->addPart(block("head", 100));
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(100000));
        showPage();
        m_page->activateWindow();
        QVERIFY(waitUntilActive(m_page.get()));
        QTRY_VERIFY(rows->height() > 1);
        rows->setFocus(Qt::TabFocusReason);
        const auto currentShown = [rows] {
            return rows->viewport()->rect().contains(rows->visualRect(rows->currentIndex()));
        };
        rows->setCurrentIndex(rows->model()->index(kFrom, 0));
        QTRY_VERIFY(currentShown());

        QTest::keyClick(rows, Qt::Key(key));
        const int rowsAPage = m_page->viewport()->height() / kRow - 1;
        const int expected = to == -1 ? kFrom + rowsAPage : to == -2 ? kFrom - rowsAPage : to;
        QCOMPARE(rows->currentIndex().row(), expected);
        QTRY_VERIFY(currentShown());
    }

    // A list that places its rows itself paints exactly its rows however the page moves and
    // whenever they are read again: what the window shows is what it shows painted anew. A list as
    // tall as the view stands still while its rows scroll within it: what it painted moves with them.
    // The rows move under a pointer that stays (the page scrolled by the bar while part of the list
    // is in view): the row tinted as hovered is the one now under the pointer, not the one that was.
    void hoverFollowsRowsMovingUnderThePointer() {
        m_page->addPart(block("head", 100));
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(200));
        showPage();
        QTRY_VERIFY(rows->isVisible() && rows->height() > 2 * kRow);
        const QPoint over = rows->viewport()->rect().center();
        QTest::mouseMove(rows->viewport(), over);
        QTRY_COMPARE(rows->viewport()->mapToGlobal(rows->hoverPosition()), QCursor::pos());
        m_page->verticalScrollBar()->setValue(m_page->verticalScrollBar()->value() + 50);
        QTRY_COMPARE(rows->viewport()->mapToGlobal(rows->hoverPosition()), QCursor::pos());
    }

    // Cards read again while the keyboard's card is scrolled out of view (the bar dragged away from
    // it): the keyboard is back on its row's card, and the page stands where the user left it.
    void cardsReadAgainKeepThePlaceAwayFromTheKeyboard() {
        CardRows* cards = m_page->addCards();
        const auto show = [cards](const QString& read) {
            cards->setRows(
                500,
                [read](int row) {
                    auto* card = new ListTile;
                    card->setTitle(read + ' ' + QString::number(row));
                    markListEntry(card);
                    return card;
                },
                {}, true, [](int row) { return QString::number(row); });
        };
        show("read");
        showPage();
        QTRY_VERIFY(cards->madeCard(2) && cards->madeCard(2)->isVisible());
        moveKeyboardTo(cards->madeCard(2));
        QScrollBar* bar = m_page->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(cardAt(*m_page, 20));
        const QString top = static_cast<ListTile*>(cardAt(*m_page, 20))->title();

        show("again");
        QTRY_VERIFY(m_page->window()->focusWidget() == cards->madeCard(2));
        QVERIFY(turnsPassed());
        QCOMPARE(static_cast<ListTile*>(cardAt(*m_page, 20))->title(), QString(top).replace("read", "again"));
    }

    void paintsItsRowsAfterEveryMove_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("move");
        for (const char* list : {"rows", "cards", "a part's rows"}) {
            for (const char* move :
                 {"wheel", "wheel, each notch painted", "drag", "Down", "Page Down", "End", "reload"}) {
                QTest::addRow("%s, %s", list, move) << QString(list) << QString(move);
            }
        }
    }
    void paintsItsRowsAfterEveryMove() {
        QFETCH(QString, list);
        QFETCH(QString, move);
        constexpr int kCount = 2000;
        constexpr int kPartRows = 60;
        const int rowsTop = 16 + 100 + 8;
        m_page->addPart(block("head", 100));
        // What the wheel turns over (the page, where it comes from a card or a list of a part that
        // lets it go), the keyboard's first row (the last in view) and the rows read again.
        QWidget* wheeled = m_page->viewport();
        std::function<QWidget*()> keyboard;
        std::function<void()> reload;
        if (list == "rows") {
            TileListView* rows = m_page->addRows(1);
            rows->tileModel()->setRows(keyed(kCount, "read"));
            wheeled = rows->viewport();
            keyboard = [rows] {
                rows->setFocus(Qt::TabFocusReason);
                rows->setCurrentIndex(rows->indexAt(QPoint(10, rows->viewport()->height() - 20)));
                return rows;
            };
            reload = [rows] { rows->tileModel()->setRows(readAgain(kCount)); };
        } else if (list == "cards") {
            CardRows* cards = m_page->addCards();
            // The cards as first read, or read again as readAgain() reads the rows. Opaque, as a card
            // may be: moved, what it painted is copied.
            const auto show = [cards](bool again) {
                const int added = again ? 1 : 0;
                const auto key = [added](int row) {
                    return row < added ? QString("new") : QString::number(row - added);
                };
                cards->setRows(
                    kCount + added,
                    [again, key](int row) {
                        auto* card = new ListTile;
                        card->setTitle(key(row) == "new" ? "new" : (again ? "again " : "read ") + key(row));
                        card->setSubtitle("subtitle");
                        card->setAutoFillBackground(true);
                        markListEntry(card);
                        return card;
                    },
                    {}, true, key);
            };
            show(false);
            keyboard = [this] {
                QWidget* card = cardAt(*m_page, m_page->viewport()->height() - 20);
                moveKeyboardTo(card);
                return card;
            };
            reload = [show] { show(true); };
        } else {
            auto* rows = new TileList;
            rows->view()->setInColumn(true);
            rows->setFixedHeight(rows->view()->heightForRows(kPartRows));
            rows->setRows(keyed(kPartRows, "read"), {});
            m_page->addPart(rows);
            m_page->addPart(block("tail", 2000));
            TileListView* view = rows->view();
            keyboard = [this, view] {
                const QPoint bottom = view->viewport()->mapFrom(
                    m_page->viewport(), QPoint(10, m_page->viewport()->height() - 20));
                view->setCurrentIndex(view->indexAt(bottom));
                view->setFocus(Qt::OtherFocusReason);
                return view;
            };
            reload = [rows] { rows->setRows(readAgain(kPartRows - 1), {}); };
        }
        m_page->addPart(block("end", 40));
        showPage();
        m_page->activateWindow();
        QVERIFY(waitUntilActive(m_page.get()));
        // The view within the rows, a card cut at its top.
        QTRY_VERIFY(bar()->maximum() > rowsTop + 10 * kRow);
        bar()->setValue(rowsTop + 8 * kRow + 30);
        QTRY_COMPARE(shown(m_page.get()), repainted(m_page.get()));

        // The keys move from the last row in view, and the rows are read again with the keyboard on
        // it, where a user reading them has it.
        if (move == "Down" || move == "Page Down" || move == "End" || move == "reload") {
            QWidget* focus = keyboard();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
        }
        const int from = bar()->value();
        const auto press = [](Qt::Key key, int times) {
            for (int i = 0; i < times; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
            }
        };
        if (move == "wheel") {
            for (int notch = 0; notch < 30; ++notch) {
                wheelDown(wheeled);
            }
        } else if (move == "wheel, each notch painted") {
            for (int notch = 0; notch < 30; ++notch) {
                wheelDown(wheeled);
                QTRY_COMPARE(shown(m_page.get()), repainted(m_page.get()));
            }
        } else if (move == "drag") {
            bar()->setSliderDown(true);
            for (int step = 1; step <= 10; ++step) {
                bar()->setSliderPosition(from + step * 150);
            }
            bar()->setSliderDown(false);
        } else if (move == "Down") {
            press(Qt::Key_Down, 8);
        } else if (move == "Page Down") {
            press(Qt::Key_PageDown, 3);
        } else if (move == "End") {
            press(Qt::Key_End, 1);
        } else {
            reload();
        }
        QVERIFY(bar()->value() != from || move == "reload");
        QTRY_COMPARE(shown(m_page.get()), repainted(m_page.get()));
    }

    // A part the screen hides takes no room, and the page follows its rows' number.
    void followsHiddenPartsAndRows() {
        QWidget* note = block("note", 60);
        m_page->addPart(note);
        TileListView* rows = m_page->addRows(1);
        rows->tileModel()->setRows(numbered(10));
        showPage();
        QTRY_COMPARE(m_page->contentHeight(), 16 + 60 + 8 + 10 * kRow + 88);
        note->hide();
        QTRY_COMPARE(m_page->contentHeight(), 16 + 10 * kRow + 88);
        rows->tileModel()->setRows(numbered(3));
        QTRY_COMPARE(m_page->contentHeight(), 16 + 3 * kRow + 88);
        QCOMPARE(bar()->maximum(), 0);
    }
};

VYR_TEST_MAIN(LongPageTest)
#include "tst_long_page.moc"
