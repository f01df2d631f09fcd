#include <qcoro/qcorotask.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_error.h"
#include "support/test_main.h"
#include "ui/card_list.h"
#include "ui/card_rows.h"
#include "ui/check_list.h"
#include "ui/dialogs.h"
#include "ui/drop_down_list.h"
#include "ui/focus_keeper.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/number_fields.h"
#include "ui/placeholder_view.h"
#include "ui/row_button.h"
#include "ui/tab_order.h"
#include "ui/tile_list.h"

namespace {

// A card that takes the keyboard in its list, titled with its row.
QWidget* entryCard(int row) {
    auto* tile = new ListTile;
    tile->setTitle(QString::number(row));
    markListEntry(tile);
    return tile;
}

// The headers of recordTable().
const QStringList kRecordHeaders{"نام", "تلفن", "پرونده"};

// A table of records as the screens make one: rows chosen whole, the last column their buttons, no
// header column.
QTableView* recordTable() {
    auto* table = new QTableView;
    auto* model = new QStandardItemModel(0, 3, table);
    model->setHorizontalHeaderLabels(kRecordHeaders);
    const QStringList names{"سارا", "مینا", "نازی"};
    for (int row = 0; row < names.size(); ++row) {
        model->appendRow({new QStandardItem(names.at(row)), new QStandardItem(QString("0912%1").arg(row)),
                          new QStandardItem("مشاهده")});
    }
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    setRowButtonColumn(table, 2);
    return table;
}

[[nodiscard]] bool showActive(CardList& list) {
    list.resize(400, 600);
    list.show();
    return waitUntilActive(&list);
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

class KitTest : public QObject {
    Q_OBJECT

private slots:
    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("plain");
        QTest::newRow("digits") << "1200" << std::optional<qint64>(1200);
        QTest::newRow("sign and spaces") << "  -35 " << std::optional<qint64>(-35);
        QTest::newRow("grouping comma") << "1,200" << std::optional<qint64>();
        QTest::newRow("persian digits") << "۱۲۰۰" << std::optional<qint64>();
        QTest::newRow("decimal point") << "12.5" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
        QTest::newRow("sign alone") << "+" << std::optional<qint64>();
        QTest::newRow("hex") << "0x1F" << std::optional<qint64>();
        QTest::newRow("too large") << "99999999999999999999" << std::optional<qint64>();
    }
    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, plain);
        QCOMPARE(readWholeNumber(text), plain);
    }

    // The one reader of typed numbers, which every money, days, hours, percent and quantity field
    // goes through: whole numbers read as integers, never through a double.
    void typedNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("whole");
        QTest::addColumn<std::optional<double>>("real");
        QTest::addColumn<bool>("blank");  // nothing left once cleaned: the field's fallback stands
        using W = std::optional<qint64>;
        using R = std::optional<double>;
        QTest::newRow("ascii") << "150000" << W(150000) << R(150000) << false;
        QTest::newRow("persian digits") << "۱۵۰۰۰۰" << W(150000) << R(150000) << false;
        QTest::newRow("arabic-indic digits") << "١٥٠٠٠٠" << W(150000) << R(150000) << false;
        QTest::newRow("commas") << "150,000" << W(150000) << R(150000) << false;
        QTest::newRow("persian with arabic thousands separator")
            << "۱۵۰٬۰۰۰" << W(150000) << R(150000) << false;
        QTest::newRow("spaces inside and around") << " 150 000 " << W(150000) << R(150000) << false;
        QTest::newRow("negative") << "-۵" << W(-5) << R(-5) << false;
        QTest::newRow("thousands written with a point") << "150.000" << W() << R(150) << false;
        QTest::newRow("arabic decimal separator") << "۱۵۰٫۰۰۰" << W() << R(150) << false;
        QTest::newRow("fraction") << "12.5" << W() << R(12.5) << false;
        QTest::newRow("just beyond 2^53")
            << "9007199254740993" << W(9007199254740993LL) << R(9007199254740992.0) << false;
        QTest::newRow("largest qint64")
            << "9223372036854775807" << W(9223372036854775807LL) << R(9223372036854775807.0) << false;
        QTest::newRow("beyond qint64") << "9223372036854775808" << W() << R(9223372036854775808.0) << false;
        QTest::newRow("letters") << "سیصد" << W() << R() << false;
        QTest::newRow("exponent") << "1e5" << W() << R() << false;
        QTest::newRow("empty") << "" << W() << R() << true;
        QTest::newRow("only separators and spaces") << " ,٬ " << W() << R() << true;
    }
    void typedNumbers() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, whole);
        QFETCH(std::optional<double>, real);
        QFETCH(bool, blank);
        QCOMPARE(readTypedAmount(text), whole);
        QCOMPARE(readStaffNumber(text), real);
        // The fallback stands for blank text only, never for unreadable text.
        QCOMPARE(readTypedAmountOr(text, 7), blank ? std::optional<qint64>(7) : whole);
        QCOMPARE(readStaffNumberOr(text, 7), blank ? std::optional<double>(7) : real);
    }

    void realNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("plain");
        QTest::addColumn<std::optional<double>>("staff");
        QTest::newRow("decimal") << " 2.5 " << std::optional<double>(2.5) << std::optional<double>(2.5);
        QTest::newRow("arabic-indic with separator")
            << "٣٫٥" << std::optional<double>() << std::optional<double>(3.5);
        QTest::newRow("persian grouped")
            << "۱۲٬۵۰۰" << std::optional<double>() << std::optional<double>(12500);
        QTest::newRow("exponent") << "1e5" << std::optional<double>() << std::optional<double>();
        QTest::newRow("not a number") << "nan" << std::optional<double>() << std::optional<double>();
    }
    void realNumbers() {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, plain);
        QFETCH(std::optional<double>, staff);
        QCOMPARE(readRealNumber(text), plain);
        QCOMPARE(readStaffNumber(text), staff);
    }

    // The submit step decides whether the dialog closes; an escaping error stays in the dialog.
    void formDialogSubmit() {
        QWidget parent;
        auto* dialog = new FormDialog(QStringLiteral("ویرایش"), &parent);
        dialog->setButtons(QStringLiteral("ذخیره"), QStringLiteral("بستن"));
        auto* name = new QLineEdit(dialog);
        dialog->addField(QStringLiteral("نام"), name);
        auto gate = std::make_shared<QPromise<void>>();
        dialog->setSubmit([dialog, name, gate]() -> QCoro::Task<bool> {
            co_await gate->future();
            if (name->text() == QStringLiteral("fail")) {
                throw AppError::state(QStringLiteral("ذخیره نشد"));
            }
            if (name->text().trimmed().isEmpty()) {
                dialog->setError(QStringLiteral("نام مشتری را وارد کنید."));
                co_return false;
            }
            co_return true;
        });
        std::optional<int> result;
        [](QDialog* d, std::optional<int>* out) -> QCoro::Task<> { *out = co_await openDialog(d); }(dialog,
                                                                                                    &result);

        // While the step runs the dialog cannot be dismissed.
        dialog->acceptButton()->click();
        QVERIFY(dialog->isBusy());
        dialog->reject();
        QVERIFY(dialog->isVisible());
        gate->start();
        gate->finish();
        QTRY_VERIFY(!dialog->isBusy());
        QCOMPARE(dialog->error(), QStringLiteral("نام مشتری را وارد کنید."));
        QVERIFY(dialog->isVisible());

        name->setText(QStringLiteral("fail"));
        dialog->acceptButton()->click();
        QTRY_VERIFY(!dialog->isBusy());
        QCOMPARE(dialog->error(), QStringLiteral("Bad state: ذخیره نشد"));

        name->setText(QStringLiteral("مریم"));
        dialog->acceptButton()->click();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, int(QDialog::Accepted));
    }

    void dialogDestroyedCountsAsRejected() {
        auto* dialog = new FormDialog(QStringLiteral("x"), nullptr);
        std::optional<int> result;
        [](QDialog* d, std::optional<int>* out) -> QCoro::Task<> { *out = co_await openDialog(d); }(dialog,
                                                                                                    &result);
        delete dialog;
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, int(QDialog::Rejected));
    }

    // The stale request fails in every case; its error is dropped and it answers nothing.
    void onlyTheLatestRequestAnswers_data() {
        QTest::addColumn<bool>("orEmpty");
        QTest::addColumn<bool>("latestFails");
        QTest::addColumn<int>("expected");
        QTest::newRow("latest value") << false << false << 2;
        QTest::newRow("latest error answered by an empty value") << true << true << 0;
    }
    void onlyTheLatestRequestAnswers() {
        QFETCH(bool, orEmpty);
        QFETCH(bool, latestFails);
        QFETCH(int, expected);
        QObject owner;
        auto* requests = new LatestRequest(&owner);
        QPromise<int> stale;
        QPromise<int> latest;
        std::optional<std::optional<int>> staleAnswer;
        std::optional<std::optional<int>> latestAnswer;
        auto load = [requests, orEmpty](QFuture<int> future,
                                        std::optional<std::optional<int>>* out) -> QCoro::Task<> {
            if (orEmpty) {
                *out = co_await requests->loadOrEmpty([&future] { return std::move(future); });
            } else {
                *out = co_await requests->load([&future] { return std::move(future); });
            }
        };
        load(stale.future(), &staleAnswer);
        load(latest.future(), &latestAnswer);
        const auto failure = std::make_exception_ptr(AppError::database(QStringLiteral("disk I/O error")));
        latest.start();
        if (latestFails) {
            latest.setException(failure);
        } else {
            latest.addResult(2);
        }
        latest.finish();
        stale.start();
        stale.setException(failure);
        stale.finish();
        QTRY_VERIFY(staleAnswer && latestAnswer);
        QCOMPARE(*latestAnswer, std::optional<int>(expected));
        QCOMPARE(*staleAnswer, std::optional<int>());
    }

    // The state chosen before the view shows is the page it shows; until then no page is styled, as
    // a page styled before the view moves into its window is styled again there.
    void pagesShowWithTheView_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("content") << "content";
        QTest::newRow("empty") << "empty";
        QTest::newRow("progress") << "progress";
    }
    void pagesShowWithTheView() {
        QFETCH(QString, state);
        auto* view = new PlaceholderView;
        auto* content = new QLabel("content");
        view->setContent(content);
        if (state == "empty") {
            view->showEmpty("none");
        } else if (state == "progress") {
            view->showProgress();
        }
        QVERIFY(!content->testAttribute(Qt::WA_WState_Polished));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(content->isVisible(), state == "content");
        QList<QLabel*> labels = view->findChildren<QLabel*>();
        labels.removeAll(content);
        QCOMPARE(labels.size(), 1);
        const QLabel* message = labels.first();
        QCOMPARE(message->isVisible(), state == "empty");
        QCOMPARE(view->message(), state == "empty" ? QString("none") : QString());
        view->showContent();
        QVERIFY(content->isVisible());
        QVERIFY(!message->isVisible());
        view->showError("failed");
        QVERIFY(message->isVisible());
        QCOMPARE(view->message(), QString("failed"));
    }

    // New cards take the place of the shown ones at once, and the replaced ones are hidden, then
    // gone on a later turn. The scroll position holds where the new column is as long, and comes
    // within it where it is shorter.
    void newCardsReplaceTheShown() {
        CardList list;
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, kWaitMs));
        const auto column = [](const QString& text, int cards) {
            QList<QWidget*> made;
            for (int i = 0; i < cards; ++i) {
                auto* card = new QLabel(text);
                card->setObjectName("card");
                card->setFixedHeight(100);
                made << card;
            }
            return made;
        };
        list.setCards(column("old", 20), "none");
        QScrollBar* bar = list.page()->verticalScrollBar();
        bar->setValue(700);
        const QPointer<QWidget> old = list.rows()->madeCard(0);
        list.setCards(column("new", 20), "none");
        QCOMPARE(static_cast<QLabel*>(list.rows()->madeCard(0))->text(), QString("new"));
        QVERIFY(!old->isVisible());
        QCOMPARE(bar->value(), 700);
        QTRY_VERIFY(old.isNull());
        QCOMPARE(list.rows()->madeCards().size(), 20);
        list.setCards(column("short", 6), "none");
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() < 700);
        list.setCards(QList<QWidget*>{}, "none");
        QCOMPARE(list.message(), QString("none"));
    }

    // A long column is one whole list from its first frame: its bar stands for every card (of each
    // shape, one made and measured early, whatever the view shows first) and does not grow as it is
    // scrolled; the bar taken to its end shows the last card; only the cards near the view are made,
    // the far ones let go; a list read again keeps the row at the view's top.
    void longColumnIsWholeFromTheStart() {
        CardList list;
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, kWaitMs));
        constexpr int kCards = 3000;
        // Every tenth card is tall: the first of them stands far below the first view.
        const auto tall = [](int row) { return row % 10 == 9 && row > 100; };
        const auto make = [tall](int row) {
            auto* card = new QLabel(QString::number(row));
            card->setFixedHeight(tall(row) ? 150 : 50);
            return card;
        };
        list.setCards(kCards, make, "none", CardList::Place::Kept,
                      [tall](int row) { return int(tall(row)); });
        LongPage* page = list.page();
        QScrollBar* bar = page->verticalScrollBar();
        const int tallCards = (kCards - 100) / 10;
        const int whole = 16 + tallCards * 150 + (kCards - tallCards) * 50 + (kCards - 1) * 8 + 88;
        QTRY_COMPARE(page->contentHeight(), whole);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), whole - page->viewport()->height());
        QVERIFY(list.rows()->madeCards().size() < 40);
        // A screen reader reads every card, made or not.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list.rows());
        QCOMPARE(read->role(), QAccessible::List);
        QCOMPARE(read->childCount(), kCards);
        QCOMPARE(read->child(0)->object(), list.rows()->madeCard(0));
        QAccessibleInterface* far = read->child(kCards - 1);
        QCOMPARE(far->text(QAccessible::Name), QString::number(kCards - 1));
        QCOMPARE(read->indexOfChild(far), kCards - 1);
        QVERIFY(!list.rows()->madeCard(kCards - 1));

        bar->setValue(bar->maximum());
        // The cards in view are made a turn's time at a time: on a busy machine the last may come a
        // turn later.
        QWidget* last = nullptr;
        QTRY_VERIFY((last = list.rows()->madeCard(kCards - 1)));
        QCOMPARE(last->mapTo(page->viewport(), QPoint(0, last->height())).y(),
                 page->viewport()->height() - 88);
        QCOMPARE(page->contentHeight(), whole);
        QTRY_VERIFY(!list.rows()->madeCard(0));
        QVERIFY(list.rows()->madeCards().size() < 40);

        bar->setValue(list.rows()->rowTop(1500) + 16);
        QTRY_VERIFY(list.rows()->madeCard(1500));
        list.setCards(kCards, make, "none", CardList::Place::Kept,
                      [tall](int row) { return int(tall(row)); });
        QCOMPARE(list.rows()->rowAt(bar->value() - 16), 1500);
        QTRY_VERIFY(list.rows()->madeCard(1500));
        QCOMPARE(list.rows()->madeCard(1500)->mapTo(page->viewport(), QPoint(0, 0)).y(), 0);
    }

    // The keys reach any card of a long list at once, as in a desktop list: the card is made where
    // the keyboard goes, in view; Home shows the page's head with the first card. In a column of
    // fields (a quantity a row), Ctrl+Home and Ctrl+End, Page Up and Page Down take the keyboard to
    // the same field of the row they lead to; Home, End and the arrows are the field's own.
    void keysReachEveryRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");  // -1: the row a view's height that way
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("End") << "cards" << 2 << int(Qt::Key_End) << 0 << 2001;
        QTest::newRow("Ctrl+End") << "cards" << 2 << int(Qt::Key_End) << ctrl << 2001;
        QTest::newRow("Home") << "cards" << 1500 << int(Qt::Key_Home) << 0 << 2;
        QTest::newRow("Ctrl+Home") << "cards" << 2001 << int(Qt::Key_Home) << ctrl << 2;
        QTest::newRow("Down past the cards made") << "cards" << 2 << int(Qt::Key_Down) << 0 << 3;
        QTest::newRow("Up from the end") << "cards" << 2001 << int(Qt::Key_Up) << 0 << 2000;
        QTest::newRow("Page Down") << "cards" << 2 << int(Qt::Key_PageDown) << 0 << -1;
        QTest::newRow("Page Up from the end") << "cards" << 2001 << int(Qt::Key_PageUp) << 0 << -1;
        QTest::newRow("a field, Ctrl+End") << "fields" << 2 << int(Qt::Key_End) << ctrl << 2001;
        QTest::newRow("a field, Ctrl+Home") << "fields" << 2001 << int(Qt::Key_Home) << ctrl << 2;
        QTest::newRow("a field, Page Down") << "fields" << 2 << int(Qt::Key_PageDown) << 0 << -1;
        QTest::newRow("a field, Page Up") << "fields" << 2001 << int(Qt::Key_PageUp) << 0 << -1;
        QTest::newRow("a field keeps End") << "fields" << 2 << int(Qt::Key_End) << 0 << 2;
    }
    void keysReachEveryRow() {
        QFETCH(QString, kind);
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        CardList list;
        QVERIFY(showActive(list));
        // A head of two lines, then the rows, each 80 pixels with its gap: a card that takes the
        // keyboard, or a line with its field.
        list.setCards(
            2002,
            [kind](int row) -> QWidget* {
                if (row < 2) {
                    auto* head = new QLabel("head");
                    head->setFixedHeight(40);
                    return head;
                }
                QWidget* card = kind == "cards" ? entryCard(row) : new QWidget;
                if (kind == "fields") {
                    auto* line = new QHBoxLayout(card);
                    line->addWidget(new QLabel(QString::number(row)));
                    line->addWidget(new QLineEdit(QString::number(row)));
                }
                card->setFixedHeight(72);
                return card;
            },
            "none", CardList::Place::Kept, [](int row) { return int(row < 2); });
        // What takes the keyboard in a row.
        const auto stopOf = [&list, kind](int row) -> QWidget* {
            QWidget* card = list.rows()->card(row);
            return kind == "cards" ? card : card->findChild<QLineEdit*>();
        };
        QTRY_VERIFY(list.rows()->madeCard(2));
        moveKeyboardTo(stopOf(from));
        // Only the rows about the view are made: finding whether the keyboard's row is the list's
        // first entry looks through no others.
        QVERIFY(list.rows()->madeCards().size() < 40);
        QTRY_VERIFY(list.rows()->madeCard(from)->visibleRegion().boundingRect().height() == 72);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A view's height either way: as many rows up as down.
        const int rowsAPage = list.page()->viewport()->height() / 80;
        const int expected = to >= 0 ? to : from + (key == Qt::Key_PageUp ? -rowsAPage : rowsAPage);
        QCOMPARE(QApplication::focusWidget(), stopOf(expected));
        QTRY_COMPARE(list.rows()->madeCard(expected)->visibleRegion().boundingRect().height(), 72);
        if (key == Qt::Key_Home) {
            QCOMPARE(list.page()->verticalScrollBar()->value(), 0);
        }
    }

    // Cards read again that say who they stand for: a card whose menu is open stays, open, on its
    // row wherever that now stands, and an entry chosen acts on what it was made of; once the menu
    // closes the card is made anew from the rows read, the keyboard on the same of its stops. The
    // menu closes only once its row has gone. The keyboard on another card follows its row too.
    void heldCardOutlivesAReload_data() {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("rowAfter");  // -1: the row went, the menu closed
        QTest::newRow("the same rows read again")
            << QStringList{"A", "B", "C"} << QStringList{"A", "B", "C"} << "B" << 1;
        QTest::newRow("a row come before it")
            << QStringList{"A", "B", "C"} << QStringList{"X", "A", "B", "C"} << "B" << 2;
        QTest::newRow("moved") << QStringList{"A", "B", "C"} << QStringList{"C", "A", "B"} << "C" << 0;
        QTest::newRow("its row gone") << QStringList{"A", "B", "C"} << QStringList{"A", "C"} << "B" << -1;
    }
    void heldCardOutlivesAReload() {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, read);
        QFETCH(QString, held);
        QFETCH(int, rowAfter);
        CardList list;
        QVERIFY(showActive(list));
        QStringList chosen;
        const auto show = [&](const QStringList& keys, const QString& status) {
            list.setCards(
                int(keys.size()),
                [&chosen, keys, status](int row) {
                    auto* tile = new ListTile;
                    tile->setTitle(keys.at(row) + " " + status);
                    markListEntry(tile);
                    auto* menu = new PopupMenuButton(tile);
                    menu->addEntry("edit", "ویرایش");
                    tile->setTrailing(menu);
                    QObject::connect(menu, &PopupMenuButton::chosen, tile,
                                     [&chosen, title = tile->title()](const QString& value) {
                                         chosen << value + " " + title;
                                     });
                    return tile;
                },
                "none", CardList::Place::Kept, {}, [keys](int row) { return keys.at(row); });
        };
        show(shown, "reserved");
        const int row = int(shown.indexOf(held));
        QTRY_VERIFY(list.rows()->madeCard(row));
        QPointer<QWidget> card = list.rows()->madeCard(row);
        auto* button = card->findChild<PopupMenuButton*>();
        moveKeyboardTo(button);
        button->click();
        QTRY_VERIFY(button->popupMenu()->isVisible());
        // Another card read again with the keyboard on it follows its row as well (tested apart below).
        show(read, "done");
        if (rowAfter < 0) {
            QTRY_VERIFY(card.isNull());
            return;
        }
        QCOMPARE(list.rows()->madeCard(rowAfter), card.data());
        QVERIFY(button->popupMenu()->isVisible());
        button->popupMenu()->actions().value(0)->trigger();
        button->popupMenu()->close();
        QCOMPARE(chosen, QStringList{"edit " + held + " reserved"});
        QTRY_VERIFY(card.isNull());
        QWidget* again = nullptr;
        QTRY_VERIFY((again = list.rows()->madeCard(rowAfter)));
        QCOMPARE(static_cast<ListTile*>(again)->title(), held + " done");
        // The window's own keyboard: the popup's closing may leave no window active here.
        QTRY_COMPARE(again->window()->focusWidget(), again->findChild<PopupMenuButton*>());
    }

    // The keyboard on a card of rows read again goes to the card of its row where that now stands,
    // not to the card that took its old place.
    void keyboardFollowsItsCardsRow() {
        CardList list;
        QVERIFY(showActive(list));
        const auto show = [&](const QStringList& keys) {
            list.setCards(
                int(keys.size()),
                [keys](int row) {
                    auto* tile = new ListTile;
                    tile->setTitle(keys.at(row));
                    markListEntry(tile);
                    return tile;
                },
                "none", CardList::Place::Kept, {}, [keys](int row) { return keys.at(row); });
        };
        show({"A", "B", "C"});
        QTRY_VERIFY(list.rows()->madeCard(1));
        moveKeyboardTo(list.rows()->madeCard(1));
        show({"X", "Y", "A", "B", "C"});
        QTRY_COMPARE(list.rows()->rowOf(QApplication::focusWidget()), 3);
        QCOMPARE(static_cast<ListTile*>(QApplication::focusWidget())->title(), QString("B"));
    }

    // Walking a long list a card at a time keeps only the cards near the view made, however many
    // were seen: each step costs what the first did.
    void walkingKeepsFewCardsMade() {
        CardList list;
        QVERIFY(showActive(list));
        list.setCards(5000, entryCard, "none");
        QTRY_VERIFY(list.rows()->madeCard(0));
        moveKeyboardTo(list.rows()->madeCard(0));
        for (int step = 0; step < 300; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        }
        QCOMPARE(list.rows()->rowOf(QApplication::focusWidget()), 300);
        // Those of a few views about the keyboard's card.
        QTRY_VERIFY(list.rows()->madeCards().size() < 80);
        QVERIFY(!list.rows()->madeCard(200));
    }

    // Every list reads its rows to a screen reader by one rule: only the keyboard's row reads as
    // focused, and only while the keyboard is in the list; the row stays the list's current one.
    void onlyTheKeyboardsRowReadsFocused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list of cards") << "tiles";
        QTest::newRow("check list") << "checks";
        QTest::newRow("drop-down's open list") << "drop-down";
        QTest::newRow("plain list") << "plain";
        QTest::newRow("column of cards") << "cards";
        QTest::newRow("table of records") << "table";
        QTest::newRow("table, on a row's button") << "table button";
    }
    void onlyTheKeyboardsRowReadsFocused() {
        QFETCH(QString, kind);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* after = new QLineEdit;
        QWidget* list = nullptr;      // what reads as the list
        QWidget* keyboard = nullptr;  // what holds the keyboard on its second row
        if (kind == "tiles") {
            auto* tiles = new TileList;
            tiles->setRows({TileRow{.title = "سارا"}, TileRow{.title = "مینا"}, TileRow{.title = "نازی"}},
                           "none");
            column->addWidget(tiles);
            list = keyboard = tiles->view();
        } else if (kind == "checks") {
            auto* checks = new CheckList;
            checks->checkModel()->setChoices({{1, "کوتاهی"}, {2, "رنگ"}, {3, "براشینگ"}}, {});
            column->addWidget(checks);
            list = keyboard = checks;
        } else if (kind == "drop-down") {
            auto* box = new QComboBox;
            box->addItems({"سارا", "مینا", "نازی"});
            column->addWidget(box);
            list = keyboard = box->view();
        } else if (kind == "plain") {
            auto* plain = new QListView;
            plain->setModel(new QStringListModel({"سارا", "مینا", "نازی"}, plain));
            column->addWidget(plain);
            list = keyboard = plain;
        } else if (kind.startsWith("table")) {
            auto* table = recordTable();
            column->addWidget(table);
            list = keyboard = table;
        } else {
            auto* cards = new CardList;
            cards->setCards(3, entryCard, "none");
            column->addWidget(cards);
            list = cards->rows();
        }
        column->addWidget(after);
        window.resize(400, 600);
        window.show();
        QVERIFY(waitUntilActive(&window));
        if (auto* box = window.findChild<QComboBox*>()) {
            box->setFocus(Qt::TabFocusReason);
            box->showPopup();
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(keyboard)) {
            view->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(view->model()->index(1, 0));
        } else {
            auto* rows = static_cast<CardRows*>(list);
            QTRY_VERIFY((keyboard = rows->madeCard(1)));
            moveKeyboardTo(keyboard);
        }
        QTRY_VERIFY(keyboard->hasFocus());
        if (kind == "table button") {
            QTest::keyClick(keyboard, Qt::Key_Tab);
            QTRY_VERIFY(keyboardOnRowButton(static_cast<QTableView*>(keyboard)));
        }
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
        // A table's rows read by their cells: the one the keyboard is on.
        QAccessibleTableInterface* table = read->tableInterface();
        QCOMPARE(read->role(), table ? QAccessible::Table : QAccessible::List);
        const int across = kind == "table button" ? 2 : 0;
        QAccessibleInterface* second = table ? table->cellAt(1, across) : read->child(1);
        QVERIFY(second->state().focused);
        QVERIFY(!(table ? table->cellAt(0, across) : read->child(0))->state().focused);
        if (table) {
            QVERIFY(!table->cellAt(1, 1)->state().focused);
        }
        QCOMPARE(read->focusChild(), second);

        // The keyboard leaves: the list closes, or Tab goes on.
        if (auto* box = window.findChild<QComboBox*>()) {
            box->hidePopup();
            QTRY_VERIFY(box->hasFocus());
        } else {
            after->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(after->hasFocus());
        }
        QVERIFY(!second->state().focused);
        QCOMPARE(read->focusChild(), nullptr);
        if (auto* view = qobject_cast<QAbstractItemView*>(keyboard)) {
            QCOMPARE(view->currentIndex().row(), 1);
        }
    }

    // A table of records reads cell by cell: its headers, each cell's text under its column's header,
    // the chosen row's cells, and the row's button as a button. Each child stands where the view puts
    // it in the focus and selection events it sends: after the corner and the header row, the row's
    // header (read by no one here, the header column being hidden), then the row's cells.
    void aTableReadsCellByCell_data() {
        QTest::addColumn<int>("row");     // -1 for the header row
        QTest::addColumn<int>("column");  // -1 for the header column
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("column's header") << -1 << 1 << "تلفن" << QAccessible::ColumnHeader << true << false;
        QTest::newRow("hidden row's header") << 1 << -1 << "2" << QAccessible::RowHeader << false << false;
        QTest::newRow("cell") << 2 << 0 << "نازی" << QAccessible::Cell << true << false;
        QTest::newRow("chosen row's cell") << 1 << 1 << "09121" << QAccessible::Cell << true << true;
        QTest::newRow("row's button") << 1 << 2 << "مشاهده" << QAccessible::Button << true << true;
    }
    void aTableReadsCellByCell() {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(bool, shown);
        QFETCH(bool, chosen);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QTableView* view = recordTable();
        layout->addWidget(view);
        window.resize(400, 600);
        window.show();
        QVERIFY(waitUntilActive(&window));
        view->setCurrentIndex(view->model()->index(1, 0));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface* table = read->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->selectedRows(), QList<int>{1});

        const int index = (row + 1) * (int(kRecordHeaders.size()) + 1) + column + 1;
        QAccessibleInterface* child = read->child(index);
        QVERIFY(child);
        QCOMPARE(read->indexOfChild(child), index);
        QCOMPARE(child->parent(), read);
        QCOMPARE(child->text(QAccessible::Name), name);
        QCOMPARE(child->role(), role);
        QCOMPARE(!child->state().invisible, shown);
        QCOMPARE(child->state().selected, chosen);
        if (shown) {
            const QPoint middle = child->rect().center();
            QCOMPARE(read->childAt(middle.x(), middle.y()), child);
        }
        if (row >= 0 && column >= 0) {
            QCOMPARE(table->cellAt(row, column), child);
            QAccessibleTableCellInterface* cell = child->tableCellInterface();
            QCOMPARE(cell->table(), read);
            QCOMPARE(cell->rowIndex(), row);
            QCOMPARE(cell->columnIndex(), column);
            QCOMPARE(cell->isSelected(), chosen);
            QCOMPARE(cell->columnHeaderCells().size(), 1);
            QCOMPARE(cell->columnHeaderCells().constFirst()->text(QAccessible::Name),
                     kRecordHeaders.at(column));
            QVERIFY(cell->rowHeaderCells().isEmpty());
        }
    }

    // A drop-down given its entries again: the same entries leave it as it is (its open list and the
    // entry the user stands on there); others fill it anew. The current entry is the one asked for,
    // else the first, and nothing is signalled either way. Its open list stays open on the entry the
    // user stood on, found by its value (where that went, on the entry now in its row), standing
    // where it stood, and Enter takes it.
    void dropDownEntriesGivenAgain_data() {
        QTest::addColumn<QStringList>("given");  // "text=value", before the members
        QTest::addColumn<int>("gone");           // the member left out; -1 for none
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("highlighted");
        const QStringList same{"Nazi=1", "Mina=2", "Sara=3"};
        QTest::newRow("the same entries") << same << -1 << 2 << true << "Mina"
                                          << "Member 20";
        QTest::newRow("the same entries, another current") << same << -1 << 3 << true << "Sara"
                                                           << "Member 20";
        QTest::newRow("an entry come before")
            << QStringList{"Ali=4", "Nazi=1", "Mina=2", "Sara=3"} << -1 << 2 << false << "Mina"
            << "Member 20";
        QTest::newRow("entries come before")
            << QStringList{"Ali=4", "Baran=5", "Dina=6", "Elham=7", "Nazi=1", "Mina=2", "Sara=3"} << -1 << 2
            << false << "Mina"
            << "Member 20";
        QTest::newRow("one renamed") << QStringList{"Nazi=1", "Mina R=2", "Sara=3"} << -1 << 2 << false
                                     << "Mina R"
                                     << "Member 20";
        QTest::newRow("the current gone") << QStringList{"Nazi=1", "Sara=3"} << -1 << 2 << false << "Nazi"
                                          << "Member 20";
        QTest::newRow("the highlighted gone") << same << 20 << 2 << false << "Mina"
                                              << "Member 21";
    }
    void dropDownEntriesGivenAgain() {
        QFETCH(QStringList, given);
        QFETCH(int, gone);
        QFETCH(int, current);
        QFETCH(bool, kept);
        QFETCH(QString, shown);
        QFETCH(QString, highlighted);
        // Long enough to scroll in its open list.
        const auto entries = [](const QStringList& texts, int left = -1) {
            QList<DropDownEntry> list;
            for (const QString& text : texts) {
                list.append({text.section('=', 0, 0), text.section('=', 1).toInt()});
            }
            for (int i = 0; i < 40; ++i) {
                if (i != left) {
                    list.append({QString("Member %1").arg(i), 100 + i});
                }
            }
            return list;
        };
        QWidget window;
        auto* box = new QComboBox(&window);
        setDropDownEntries(box, entries({"Nazi=1", "Mina=2", "Sara=3"}), 2);
        QCOMPARE(box->currentText(), QString("Mina"));
        window.resize(300, 300);
        window.show();
        QVERIFY(waitUntilActive(&window));
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        // The user on a member down the open list, scrolled to it.
        const QModelIndex member = box->model()->index(box->findText("Member 20"), 0);
        list->scrollTo(member, QAbstractItemView::PositionAtCenter);
        list->setCurrentIndex(member);
        const int top = list->visualRect(member).top();
        QVERIFY(list->verticalScrollBar()->value() > 0);
        QSignalSpy changed(box, &QComboBox::currentIndexChanged);
        QSignalSpy refilled(box->model(), &QAbstractItemModel::rowsRemoved);

        setDropDownEntries(box, entries(given, gone), current);
        QCOMPARE(box->currentText(), shown);
        QVERIFY(changed.isEmpty());
        QCOMPARE(refilled.isEmpty(), kept);
        QVERIFY(list->isVisible());
        QCOMPARE(list->currentIndex().data().toString(), highlighted);
        QCOMPARE(list->visualRect(list->currentIndex()).top(), top);
        QSignalSpy chosen(box, &QComboBox::activated);
        QTest::keyClick(list->window()->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(box->currentText(), highlighted);
    }
};

VYR_TEST_MAIN(KitTest)
#include "tst_kit.moc"
