#include <qcoro/qcorotask.h>
#include <QTest>
#include <optional>

#include "support/test_main.h"
#include "ui/navigator.h"

namespace {

// Pushes page and keeps what the push completes with.
struct PushedPage {
    QPointer<QWidget> page = new QWidget;
    std::optional<QVariant> result;

    void pushOn(Navigator& navigator) {
        [](Navigator& nav, PushedPage* self) -> QCoro::Task<> {
            self->result = co_await nav.push(self->page);
        }(navigator, this);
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
        QVERIFY(!first.result);

        navigator.pop();
        QTRY_VERIFY(first.result.has_value());
        QVERIFY(first.result->isNull());

        // The first page stays.
        navigator.pop();
        QCOMPARE(navigator.depth(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first.page);
        QVERIFY(!second.page);
    }

    void pagesClosedOtherwiseCompleteWithoutValue() {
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
};

VYR_TEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
