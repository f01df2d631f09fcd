#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "support/test_main.h"
#include "ui/tile_list.h"

namespace {

QList<TileRow> rows(const QStringList& titles) {
    QList<TileRow> list;
    for (const QString& title : titles) {
        list.append({title, "subtitle", std::nullopt, {{"edit", "ویرایش " + title}, {"toggle", "غیرفعال کردن"}}});
    }
    return list;
}

}  // namespace

class TileListTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TileList> m_list;
    TileListView* view() { return m_list->view(); }

private slots:
    void init() {
        m_list = std::make_unique<TileList>();
        m_list->resize(500, 400);
        m_list->setRows(rows({"A", "B", "C"}), "none");
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }
    void cleanup() { m_list.reset(); }

    // The keyboard reaches what the mouse does: Enter opens the current card, the menu key its menu.
    void keyboard() {
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        QSignalSpy chosen(m_list.get(), &TileList::menuChosen);
        view()->setFocus();
        view()->setCurrentIndex(view()->model()->index(2, 0));
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);

        QTest::keyClick(view(), Qt::Key_Menu);
        QTRY_VERIFY(view()->rowMenu()->isVisible());
        QCOMPARE(view()->rowMenu()->actions().value(0)->text(), QString("ویرایش C"));
        view()->rowMenu()->actions().value(1)->trigger();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);
        QCOMPARE(chosen.at(0).at(1).toString(), QString("toggle"));
    }

    // A menu left open while the rows are replaced closes, and its entries act on nothing: the row
    // it was opened on may now be another one.
    void menuOfReplacedRows() {
        QSignalSpy chosen(m_list.get(), &TileList::menuChosen);
        view()->openMenu(1);
        QTRY_VERIFY(view()->rowMenu()->isVisible());
        QAction* stale = view()->rowMenu()->actions().value(1);
        m_list->setRows(rows({"B", "A", "C"}), "none");
        QTRY_VERIFY(!view()->rowMenu()->isVisible());
        stale->trigger();
        QCOMPARE(chosen.size(), 0);
    }

    // Rows without a menu have no button: a click anywhere on the card opens it.
    void rowWithoutMenu() {
        m_list->setRows({{"A", "", std::nullopt, {}}}, "none");
        QVERIFY(view()->menuButtonRect(0).isEmpty());
        QSignalSpy clicked(m_list.get(), &TileList::rowClicked);
        const QRect card = view()->visualRect(view()->model()->index(0, 0));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
        QCOMPARE(clicked.size(), 1);
        QVERIFY(!view()->rowMenu()->isVisible());
    }
};

VYR_TEST_MAIN(TileListTest)
#include "tst_tile_list.moc"
