#include <QStackedWidget>
#include <QtTest>

#include "services/change_counter.h"
#include "support/test_main.h"
#include "ui/shared_refresh.h"

class TestSharedRefresh : public QObject {
    Q_OBJECT

private slots:
    void reloadsWhenShownAgain() {
        ChangeCounter revision;
        QStackedWidget pages;  // as the shell's navigator: the screen below a pushed page is hidden
        auto* screen = new QWidget;
        pages.addWidget(screen);
        pages.addWidget(new QWidget);
        int reloads = 0;
        new SharedRefresh(screen, revision, [&] { ++reloads; });
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages, kWaitMs));

        revision.publish();
        QCOMPARE(reloads, 1);

        pages.setCurrentIndex(1);
        revision.publish();
        revision.publish();
        QCOMPARE(reloads, 1);  // not shown: nothing loads behind the page on top
        pages.setCurrentIndex(0);
        QTRY_COMPARE(reloads, 2);  // once, for both changes

        pages.setCurrentIndex(1);
        pages.setCurrentIndex(0);
        QCOMPARE(reloads, 2);  // shown again without a change: nothing to reload

        delete screen;
        revision.publish();
        QCOMPARE(reloads, 2);
    }
};

VYR_TEST_MAIN(TestSharedRefresh)
#include "tst_shared_refresh.moc"
