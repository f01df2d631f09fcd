/*
 * Drives a Navigator through its public calls and checks its page stack, the result each push
 * completes with, and which page holds the screen and the keyboard. Depth and current page are
 * read straight after a call, while results are waited for, since the awaiting coroutine may
 * resume later. An unset result means the push is still pending, and a null QVariant means its
 * page closed without a value.
 */
#include <qcoro/qcorotask.h>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "support/test_main.h"
#include "support/test_waits.h"
#include "ui/navigator.h"

namespace {

// Pushes page and keeps what the push completes with.
struct PushedPage {
    // Turns null once the page is deleted, which lets a test see that deletion.
    QPointer<QWidget> page = new QWidget;
    std::optional<QVariant> result;

    void pushOn(Navigator& navigator) {
        // The state comes in as parameters, which live in the coroutine frame; captures would die
        // with the temporary lambda. The PushedPage must outlive the push, because the result is
        // written through self on resuming.
        [](Navigator& nav, PushedPage* self) -> QCoro::Task<> {
            self->result = co_await nav.push(self->page);
        }(navigator, this);
    }
};

// Counts the paint events of what it filters.
struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Adds 1 for a paint event and 0 for others; the event still goes on to its widget.
        count += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private slots:
    void pushAndPopResults() {
        Navigator navigator;
        navigator.replaceAll(new QWidget);
        PushedPage first;
        PushedPage second;
        first.pushOn(navigator);
        second.pushOn(navigator);
        QCOMPARE(navigator.depth(), 3);
        QCOMPARE(navigator.currentPage(), second.page.data());
        QCOMPARE(Navigator::of(second.page), &navigator);

        navigator.pop(QStringLiteral("saved"));
        QCOMPARE(navigator.currentPage(), first.page.data());
        QTRY_VERIFY(second.result.has_value());
        QCOMPARE(*second.result, QVariant(QStringLiteral("saved")));
        // Popping the upper page must leave the push below it pending.
        QVERIFY(!first.result);

        navigator.pop();
        QTRY_VERIFY(first.result.has_value());
        QVERIFY(first.result->isNull());

        // The first page stays.
        navigator.pop();
        QCOMPARE(navigator.depth(), 1);
        // Delivers the deferred deletes now, so the pointers can be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first.page);
        QVERIFY(!second.page);
    }

    void pagesClosedOtherwiseCompleteWithoutValue() {
        // Both stand outside the block because the navigator's end completes a push that writes
        // into them.
        PushedPage below;
        PushedPage top;
        {
            Navigator navigator;
            navigator.replaceAll(new QWidget);
            below.pushOn(navigator);
            navigator.replaceAll(new QWidget);
            QCOMPARE(navigator.depth(), 1);
            QTRY_VERIFY(below.result.has_value());
            QVERIFY(below.result->isNull());

            // Still open when the block ends, so destroying the navigator has to complete it.
            top.pushOn(navigator);
        }
        QTRY_VERIFY(top.result.has_value());
        QVERIFY(top.result->isNull());
    }

    void popToFirstKeepsTheFirstPage() {
        Navigator navigator;
        auto* home = new QWidget;
        navigator.replaceAll(home);
        PushedPage a;
        PushedPage b;
        a.pushOn(navigator);
        b.pushOn(navigator);
        navigator.popToFirst();
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentPage(), home);
        QTRY_VERIFY(a.result && b.result);
    }

    // A page that makes itself in steps comes on top once it stands whole, pushed over the shown page
    // or in its place: till then that page keeps the screen and the keyboard, and the new one, made
    // under it, is not painted. One that never says it is whole comes on top all the same.
    void aPageMadeInStepsComesOnTopWhole_data() {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("saysWhole");
        QTest::newRow("pushed") << false << true;
        QTest::newRow("in place of the shown page") << true << true;
        QTest::newRow("never whole") << false << false;
    }
    void aPageMadeInStepsComesOnTopWhole() {
        QFETCH(bool, replacing);
        QFETCH(bool, saysWhole);
        Navigator navigator;
        if (saysWhole) {
            // Only the page's word brings it on top, never the wait's limit.
            navigator.setLongestHold(kWaitLimit);
        }
        const QPointer<QLineEdit> shownField = new QLineEdit;
        navigator.replaceAll(shownField);
        navigator.resize(400, 300);
        navigator.show();
        QVERIFY(waitUntilActive(&navigator));
        shownField->setFocus(Qt::TabFocusReason);

        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        (new QVBoxLayout(page))->addWidget(field);
        PaintCount painted;
        // A filter sees only the events of the object it is installed on, so page and field each
        // need it.
        page->installEventFilter(&painted);
        field->installEventFilter(&painted);
        Navigator::holdUntilWhole(page);
        // Naming the page here keeps the default member from making another widget.
        PushedPage pushed{page, std::nullopt};
        if (replacing) {
            navigator.replaceAll(page);
        } else {
            pushed.pushOn(navigator);
        }
        QCOMPARE(navigator.depth(), replacing ? 1 : 2);
        QCOMPARE(navigator.currentPage(), page);
        // Visible to Qt even while covered, so only the paint count shows that it stays unseen.
        QVERIFY(page->isVisible());
        navigator.repaint();
        QCOMPARE(painted.count, 0);
        QVERIFY(shownField && shownField->isVisible());
        QCOMPARE(navigator.window()->focusWidget(), shownField.data());

        // Without that word the page has to come up by itself, within the wait below.
        if (saysWhole) {
            Navigator::pageWhole(page);
        }
        // A page pushed over is hidden but alive; a replaced one may already be deleted, hence the
        // null check first.
        QTRY_VERIFY(!shownField || !shownField->isVisible());
        QCOMPARE(navigator.window()->focusWidget(), field);
        navigator.repaint();
        QVERIFY(painted.count > 0);
        if (replacing) {
            QTRY_VERIFY(!shownField);
        }
    }
};

VYR_TEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
