#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app_error.h"
#include "support/test_main.h"
#include "ui/card_batch.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/latest_request.h"
#include "ui/number_fields.h"
#include "ui/placeholder_view.h"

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
                *out = co_await requests->loadOrEmpty(std::move(future));
            } else {
                *out = co_await requests->load(std::move(future));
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

    // New cards take the place of the shown ones at once: a search by name finds the new ones, and
    // the replaced ones are hidden, then gone on a later turn. The scroll position holds where the
    // new column is as long, and comes within it where it is shorter.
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
        QScrollBar* bar = list.findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(700);
        const QPointer<QLabel> old = list.findChild<QLabel*>("card");
        list.setCards(column("new", 20), "none");
        QCOMPARE(list.findChild<QLabel*>("card")->text(), QString("new"));
        QVERIFY(!old->isVisible());
        QCOMPARE(bar->value(), 700);
        QTRY_VERIFY(old.isNull());
        QCOMPARE(list.findChildren<QLabel*>("card").size(), 20);
        list.setCards(column("short", 6), "none");
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() < 700);
    }

    // A long column makes its cards as the view nears them, in order and all of them by its end; a
    // new set makes as many as were shown, a batch a turn rather than all at once, and takes the
    // scroll position back, while the column it replaces goes out of sight and is deleted.
    void cardsMadeAsTheViewNearsThem() {
        CardList list;
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, kWaitMs));
        const auto make = [](int row) {
            auto* card = new QLabel(QString::number(row));
            card->setObjectName("card");
            card->setFixedHeight(100);
            return card;
        };
        // The cards of the column shown (the one replaced goes on a later turn).
        const auto cards = [&list] {
            return list.findChild<QScrollArea*>()->widget()->findChildren<QLabel*>("card");
        };
        list.setCards(200, make, "none");
        // Not scrolled, it stops near the view: turns enough to make the column a card a turn, the
        // window's and not the machine's pace, leave it unfinished.
        for (int turn = 0; turn < 200; ++turn) {
            QCoreApplication::processEvents();
        }
        QVERIFY(!cards().isEmpty());
        QVERIFY(cards().size() < 200);
        QScrollBar* bar = list.findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return cards().size() == 200;
        }());
        QList<QLabel*> made = cards();
        QCOMPARE(made.size(), 200);
        // In layout order: by batch in the column, then within the batch.
        const auto place = [](QWidget* card) {
            auto* batch = static_cast<CardBatch*>(card->parentWidget());
            return std::pair{batch->parentWidget()->layout()->indexOf(batch), batch->cards().indexOf(card)};
        };
        std::sort(made.begin(), made.end(), [&](QLabel* a, QLabel* b) { return place(a) < place(b); });
        for (int row = 0; row < made.size(); ++row) {
            QCOMPARE(made.at(row)->text(), QString::number(row));
        }

        const int scrolled = bar->value();
        const QPointer<QLabel> old = made.last();
        list.setCards(200, make, "none");
        QVERIFY(!list.allMade());
        // The long column replaced is out of sight at once and gone a few batches a turn.
        QVERIFY(old->visibleRegion().isEmpty());
        QTRY_VERIFY(old.isNull());
        QTRY_COMPARE(cards().size(), 200);
        QTRY_COMPARE(bar->value(), scrolled);

        list.setCards(0, make, "none");
        QCOMPARE(list.message(), QString("none"));
    }

    // Cards short enough that a batch leaves the view unfilled: more are made until it is full.
    void shortCardsFillTheView() {
        CardList list;
        list.resize(400, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list, kWaitMs));
        list.setCards(
            200,
            [](int row) {
                auto* card = new QLabel(QString::number(row));
                card->setObjectName("card");
                card->setFixedHeight(20);
                return card;
            },
            "none");
        QScrollBar* bar = list.findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > bar->pageStep());
        QVERIFY(list.findChild<QScrollArea*>()->widget()->findChildren<QLabel*>("card").size() < 200);
    }
};

VYR_TEST_MAIN(KitTest)
#include "tst_kit.moc"
