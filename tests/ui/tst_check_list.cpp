#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_main.h"
#include "ui/check_list.h"
#include "ui/current_row.h"
#include "ui/theme.h"

namespace {

constexpr int kChoices = 300;

QList<CheckChoice> choices(int count) {
    QList<CheckChoice> made;
    for (int i = 0; i < count; ++i) {
        made.append({100 + i, QString("خدمت %1\n%2 دقیقه").arg(i).arg(30 + i)});
    }
    return made;
}

}  // namespace

class CheckListTest : public QObject {
    Q_OBJECT

private:
    // A page that scrolls a long list between a heading and a note, as a form holds one.
    std::unique_ptr<QScrollArea> m_page;
    CheckList* m_list = nullptr;

    bool ticked(int row) const {
        return m_list->checkModel()->index(row).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Where the row stands in the page's view: its top and bottom edges.
    std::pair<int, int> inView(int row) const {
        const QRect rect = m_list->visualRect(m_list->checkModel()->index(row));
        const QPoint top = m_list->viewport()->mapTo(m_page->viewport(), rect.topLeft());
        return {top.y(), top.y() + rect.height()};
    }

private slots:
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }

    void init() {
        m_page = std::make_unique<QScrollArea>();
        m_page->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(new QLabel("خدمات"));
        m_list = new CheckList(column);
        m_list->setLines(2);
        layout->addWidget(m_list);
        layout->addWidget(new QLabel("یادداشت"));
        m_page->setWidget(column);
        m_list->checkModel()->setChoices(choices(kChoices), {100, 102});
        m_page->resize(400, 500);
        m_page->show();
        QVERIFY(waitUntilActive(m_page.get()));
    }
    void cleanup() { m_page.reset(); }

    // Its model is a plain list; the boxes ticked are exactly the ones asked for, a tick set again
    // included.
    void modelHoldsTheChoices() {
        CheckListModel* model = m_list->checkModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), kChoices);
        QCOMPARE(model->index(5).data().toString(), QString("خدمت 5\n35 دقیقه"));
        QVERIFY(model->flags(model->index(5)) & Qt::ItemIsUserCheckable);
        QVERIFY(ticked(0) && !ticked(1) && ticked(2));
        model->setTicked({101, 399});
        QVERIFY(!ticked(0) && ticked(1) && !ticked(2) && ticked(kChoices - 1));
        model->setChoices(choices(3), {});
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(!ticked(1));
    }

    // The same choices read again only tick anew: the list does not start over under the keyboard,
    // whose row stays current; other choices find it again by its key.
    void choicesReadAgainKeepTheRow() {
        CheckListModel* model = m_list->checkModel();
        m_list->setFocus(Qt::TabFocusReason);
        m_list->setCurrentIndex(model->index(7));
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        model->setChoices(choices(kChoices), {107});
        QCOMPARE(resets.size(), 0);
        QVERIFY(ticked(7) && !ticked(0));
        QCOMPARE(m_list->currentIndex().row(), 7);
        QList<CheckChoice> fewer = choices(kChoices);
        fewer.remove(2, 3);
        model->setChoices(fewer, {});
        QCOMPARE(resets.size(), 1);
        QCOMPARE(m_list->currentIndex().row(), 4);
        QCOMPARE(m_list->currentIndex().data(RowKeyRole).toString(), QString("107"));
    }

    // The list is as tall as all its rows (the page scrolls them, the list never does); the
    // keyboard reaches its last row and its first at once, brought into view in the page.
    void wholeInItsPage() {
        QCOMPARE(m_list->height(), kChoices * m_list->rowHeight());
        QCOMPARE(m_list->verticalScrollBar()->maximum(), 0);
        QVERIFY(m_list->rowHeight() >= 2 * m_list->fontMetrics().lineSpacing());
        m_list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_list, Qt::Key_End);
        QTRY_COMPARE(m_list->currentIndex().row(), kChoices - 1);
        QTRY_VERIFY(inView(kChoices - 1).second <= m_page->viewport()->height());
        QVERIFY(inView(kChoices - 1).first >= 0);
        QTest::keyClick(m_list, Qt::Key_Home);
        QTRY_COMPARE(m_list->currentIndex().row(), 0);
        QTRY_VERIFY(inView(0).first >= 0);
        QTest::keyClick(m_list, Qt::Key_Down);
        QCOMPARE(m_list->currentIndex().row(), 1);
        QVERIFY(ticked(0) && !ticked(1));
    }

    // Space and Enter tick the keyboard's row, a click the row clicked; the list says which choice
    // the user changed, and a second press undoes it.
    void ticksAsACheckBoxDoes_data() {
        QTest::addColumn<int>("key");  // none: a click
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("click") << 0;
    }
    void ticksAsACheckBoxDoes() {
        QFETCH(int, key);
        QSignalSpy toggled(m_list, &CheckList::toggled);
        const QModelIndex third = m_list->checkModel()->index(2);
        const auto press = [&] {
            if (key == 0) {
                QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->visualRect(third).center());
            } else {
                m_list->setFocus(Qt::TabFocusReason);
                m_list->setCurrentIndex(third);
                QTest::keyClick(m_list, Qt::Key(key),
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            }
        };
        press();
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toLongLong(), 102);
        QCOMPARE(toggled.at(0).at(1).toBool(), false);
        QVERIFY(!ticked(2));
        press();
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled.at(1).at(1).toBool(), true);
        QVERIFY(ticked(2));
        QVERIFY(ticked(0) && !ticked(1));
    }

    // A screen reader reads the list as check boxes, named by the label that names the list, each
    // saying whether it is ticked and ticking from the reader; only the keyboard's row reads as
    // focused, and only while the keyboard is in the list.
    void readsAsCheckBoxes() {
        auto* heading = m_page->widget()->findChild<QLabel*>();
        heading->setBuddy(m_list);
        auto* after = new QLineEdit(m_page->widget());
        m_page->widget()->layout()->addWidget(after);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QString("خدمات"));
        QCOMPARE(list->childCount(), kChoices);
        QAccessibleInterface* third = list->child(2);
        QCOMPARE(third->role(), QAccessible::CheckBox);
        QCOMPARE(third->text(QAccessible::Name), QString("خدمت 2 32 دقیقه"));
        QCOMPARE(list->indexOfChild(third), 2);
        QVERIFY(third->state().checkable && third->state().checked);
        QVERIFY(!list->child(1)->state().checked);
        // Rows below the page's view are off screen.
        QVERIFY(!list->child(0)->state().offscreen);
        QVERIFY(list->child(kChoices - 1)->state().offscreen);

        m_list->setFocus(Qt::TabFocusReason);
        m_list->setCurrentIndex(m_list->checkModel()->index(2));
        QVERIFY(third->state().focused);
        QVERIFY(!list->child(0)->state().focused);
        QCOMPARE(list->focusChild(), third);
        after->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!m_list->hasFocus());
        QCOMPARE(m_list->currentIndex().row(), 2);
        QVERIFY(!third->state().focused);
        QCOMPARE(list->focusChild(), nullptr);

        QSignalSpy toggled(m_list, &CheckList::toggled);
        third->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!ticked(2));
        QCOMPARE(toggled.size(), 1);
        QVERIFY(!third->state().checked);
    }
};

VYR_TEST_MAIN(CheckListTest)
#include "tst_check_list.moc"
