/*
 * Drives the customers screen with simulated typing, clicks and window sizes, then compares what
 * it shows with what the customer store holds. Qt Test runs init() and cleanup() around each test
 * and each of its data rows, so a run starts from the same four customers. A local test goes
 * through openScreen(), while a shared-account test drops the local database first and lets
 * SharedSeededScreen host the screen. Both ways set m_screen, which the finder helpers search, so
 * they can be called only after that. Answers reach the screen through the event loop, which is
 * why expected changes are mostly awaited with QTRY checks rather than compared at once.
 */
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "data/app_database.h"
#include "data/customers.h"
#include "screens/customers/customer_list_model.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/new_customer_dialog.h"
#include "support/keyboard_walk.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "support/seeded_screen.h"
#include "support/shared_seeded_screen.h"
#include "support/test_main.h"
#include "ui/current_row.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/row_button.h"
#include "ui/theme.h"

class CustomersScreenTest : public QObject {
    Q_OBJECT

private:
    // Declared before the navigator, so that even without cleanup() the members are destroyed in
    // the needed order: the window first, the database after it.
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<Navigator> m_navigator;
    // A plain pointer that this class never deletes: the screen is handed to the navigator or to
    // the shared host. cleanup() leaves the old value in it, so a test has to assign it before it
    // calls a finder.
    CustomersScreen* m_screen = nullptr;

    // The finders look the widget up by object name at each call and give null when nothing has
    // that name, so renaming a widget in the screen breaks the tests that use it.
    QLineEdit* searchField() { return m_screen->findChild<QLineEdit*>("customerSearch"); }
    QListView* list() { return m_screen->findChild<QListView*>("customerList"); }
    QTableView* table() { return m_screen->findChild<QTableView*>("customerTable"); }
    PlaceholderView* placeholder() { return m_screen->findChild<PlaceholderView*>("customerPlaceholder"); }

    // The names the screen shows now (none while the empty-list sentence stands).
    QStringList shownNames() {
        // Any state other than Content gives an empty list, so an empty result alone does not tell
        // why nothing is shown. Tests that care compare the placeholder's message or state as
        // well.
        if (placeholder()->state() != PlaceholderView::State::Content) {
            return {};
        }
        QStringList names;
        // Read from the list's model at every width. Tests at 900 pixels use this too while the
        // table is the visible view, so they rely on that model being filled in both layouts.
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, CustomerListModel::Name).data().toString();
        }
        return names;
    }

    // Sizes the window before showing it, so the first layout is already the one for the given
    // width. The QVERIFY at the end returns from this helper alone: on failure the calling test is
    // marked failed but still runs on.
    void openScreen(int width) {
        m_navigator = std::make_unique<Navigator>();
        m_screen = new CustomersScreen;
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(width, 600);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs));
    }

    // The customers of init() in the order the screen has to list them, not the order they are
    // added in: Zoya goes in last and is listed first, Latin letters coming before Persian ones.
    // Tests take row numbers from here, such as 2 for مریم احمدی.
    const QStringList kAll = {"Zoya", "سارا رضایی", "مریم احمدی", "نگار محمدی"};

private slots:
    // Themed as the program runs: right to left, with its style sheet.
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }
    // A new database for each run keeps customers added by one test out of the next. Two entries
    // are special on purpose of the checks: نگار محمدی has no phone, and Zoya's phone is stored in
    // Persian digits.
    void init() {
        m_db = std::make_unique<ScopedAppDatabase>();
        AppDatabase& db = m_db->store();
        CustomerStore(db).addCustomer(Customer("مریم احمدی", "09121234567", {}));
        CustomerStore(db).addCustomer(Customer("سارا رضایی", "09351112233", {}));
        CustomerStore(db).addCustomer(Customer("نگار محمدی", "", {}));
        CustomerStore(db).addCustomer(Customer("Zoya", "۰۹۱۲۵۵۵۰۰۰۰", {}));
    }
    // The window goes before the database, since the screen in it reads from that database. After
    // a shared-account test both pointers are already null and the resets do nothing.
    void cleanup() {
        m_navigator.reset();
        m_db.reset();
    }

    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("only spaces lists everyone") << "   " << kAll;
        // The match has to be exact on letters: احمدی shares حمد with the typed text but lacks the
        // م before it, so مریم احمدی stays out.
        QTest::newRow("part of a name") << "محمد" << QStringList{"نگار محمدی"};
        // Whatever digits the phone was stored in and the query is typed in.
        QTest::newRow("latin digits") << "0912" << QStringList{"Zoya", "مریم احمدی"};
        // Finds the same two as the row above although their phones are stored differently:
        // 09121234567 in Latin digits and ۰۹۱۲۵۵۵۰۰۰۰ in Persian ones.
        QTest::newRow("persian digits") << "۰۹۱۲" << QStringList{"Zoya", "مریم احمدی"};
        // The typed digits read 093511, the start of 09351112233, which is stored in Latin digits.
        QTest::newRow("arabic digits") << "٠٩٣٥١١" << QStringList{"سارا رضایی"};
        QTest::newRow("nobody") << "09999" << QStringList{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        openScreen(900);
        QTRY_COMPARE(shownNames(), kAll);

        // From a search that matches nobody, so every answer after it comes from the typed text.
        retype(searchField(), "nobody");
        // Matters most for the row of spaces: its answer is the full list that was already on
        // screen, so without this step the wait for it would pass before the search had done
        // anything.
        QTRY_COMPARE(placeholder()->message(), CustomerListModel::noMatchSentence());
        retype(searchField(), typed);
        QTRY_COMPARE(shownNames(), names);
        // shownNames() is empty for any state without content, so the sentence is what proves that
        // the search was answered and found nobody.
        if (names.isEmpty()) {
            QCOMPARE(placeholder()->message(), CustomerListModel::noMatchSentence());
        }
        // Folding digits and ignoring spaces must not rewrite the field: the user's own text
        // stays, Persian digits and blanks included.
        QCOMPARE(searchField()->text(), typed);
    }

    // "No customer yet" is for an empty salon; a search that finds nobody says so.
    void emptySalonAndNoMatchSayDifferentThings() {
        // Dropped on a line of its own because an assignment alone would build the new database
        // while the old one still existed.
        m_db.reset();
        m_db = std::make_unique<ScopedAppDatabase>();  // no customer at all
        openScreen(900);
        retype(searchField(), "0912");
        QTRY_COMPARE(placeholder()->message(), CustomerListModel::noMatchSentence());
        // Blanks count as no search, so with no customers stored the sentence has to change from
        // "no match" to the one for an empty salon.
        retype(searchField(), "  ");
        QTRY_COMPARE(placeholder()->message(), CustomersScreen::emptySentence());
        QCOMPARE(placeholder()->state(), PlaceholderView::State::Empty);
        // If the two sentences were equal, the waits above would pass without telling the cases
        // apart.
        QVERIFY(CustomersScreen::emptySentence() != CustomerListModel::noMatchSentence());
    }

    // The same search on the shared account's server: the same statement, the same folding, the
    // stored phones untouched.
    void sharedSearchFoldsDigits_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("stored persian, typed latin") << "۰۹۳۵۱۱۱۲۲۳۳"
                                                     << "0935111";
        // The typed digits read 1122 and sit inside 09351112233, so a match in the middle of a
        // number counts, not just one at its start.
        QTest::newRow("stored latin, typed persian") << "09351112233"
                                                     << "۱۱۲۲";
        QTest::newRow("stored arabic, typed persian") << "٠٩٣٥١١١٢٢٣٣"
                                                      << "۱۱۱۲";
    }
    void sharedSearchFoldsDigits() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        // The local database must be gone before the shared one starts, as the shared one runs in
        // its place. m_navigator stays null here, the window belonging to the shared host.
        m_db.reset();
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        CustomerStore(shared.store()).addCustomer(Customer("سارا رضایی", stored, {}));
        CustomerStore(shared.store()).addCustomer(Customer("مریم احمدی", "09121234567", {}));
        m_screen = new CustomersScreen;
        QVERIFY(shared.show(m_screen, 1180));
        // Both customers have to be listed first, so that the single name awaited after typing is
        // the effect of the search and not of a half-filled list.
        QTRY_COMPARE(shownNames().size(), 2);
        retype(searchField(), typed);
        QTRY_COMPARE(shownNames(), QStringList{"سارا رضایی"});
        // Compares the phone character for character with what was stored: digits are folded for
        // matching, while the model still hands out the original ones.
        QCOMPARE(
            list()->model()->index(0, CustomerListModel::Name).data(CustomerListModel::PhoneRole).toString(),
            stored);
    }

    void tableWhenWideListWhenNarrow() {
        // 719 and 720 are the two sides of the switch: one pixel below, the list is shown, and the
        // resize further down to 720 has to bring the table.
        openScreen(719);
        QTRY_COMPARE(shownNames(), kAll);
        QVERIFY(!m_screen->showsTable());
        QVERIFY(list()->isVisible());
        // Row 3 of kAll is the customer without a phone, for whom the list shows a sentence. Row
        // 2, checked next, shows the number itself.
        const QModelIndex negar = list()->model()->index(3, CustomerListModel::Name);
        QCOMPARE(negar.data(CustomerListModel::SubtitleRole).toString(), QString("بدون شماره تماس"));
        QCOMPARE(list()
                     ->model()
                     ->index(2, CustomerListModel::Name)
                     .data(CustomerListModel::SubtitleRole)
                     .toString(),
                 QString("09121234567"));

        // This letter is in the three Persian names and not in Zoya, so each remaining row moves
        // up by one: نگار محمدی goes from row 3 to row 2. The filter then has to outlive both
        // resizes.
        retype(searchField(), "ی");
        QTRY_COMPARE(shownNames(), (QStringList{"سارا رضایی", "مریم احمدی", "نگار محمدی"}));
        m_navigator->resize(720, 600);
        QTRY_VERIFY(m_screen->showsTable());
        QVERIFY(table()->isVisible());
        QCOMPARE(searchField()->text(), QString("ی"));
        QCOMPARE(shownNames().size(), 3);

        const QAbstractItemModel* model = table()->model();
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column) {
            headers << model->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(headers, (QStringList{"نام مشتری", "شماره تماس", "پرونده"}));
        // The same missing phone that the list puts in words is a dash in the table. Row numbers
        // here are those of the filtered list.
        QCOMPARE(model->index(2, CustomerListModel::Phone).data().toString(), QString("—"));
        QCOMPARE(model->index(0, CustomerListModel::Phone).data().toString(), QString("09351112233"));
        QCOMPARE(model->index(0, CustomerListModel::File).data().toString(), QString("مشاهده پرونده"));

        m_navigator->resize(600, 600);
        QTRY_VERIFY(!m_screen->showsTable());
        QCOMPARE(searchField()->text(), QString("ی"));
    }

    // The mouse over any cell of a row tints the whole row, not that cell alone.
    void tableHoverTintsTheWholeRow() {
        openScreen(900);
        QTRY_COMPARE(shownNames(), kAll);
        QTableView* view = table();
        const auto cell = [view](int row, int column) {
            return view->visualRect(view->model()->index(row, column));
        };
        // A point of the cell's background, clear of its text (which starts at the right edge).
        const auto background = [view](const QRect& rect) {
            // Grabs the viewport anew at each call, so a polled comparison sees the latest
            // painting.
            return view->viewport()->grab().toImage().pixel(rect.left() + 4, rect.top() + 4);
        };
        // The starting point: without the mouse, rows 1 and 2 have the same background. Were rows
        // coloured alternately, the difference awaited below would prove nothing.
        QCOMPARE(background(cell(1, CustomerListModel::File)), background(cell(2, CustomerListModel::File)));
        // The mouse goes to the name cell while the file cell of that row is watched, so a tint
        // limited to the cell under the mouse would fail.
        QTest::mouseMove(view->viewport(), cell(1, CustomerListModel::Name).center());
        QTRY_VERIFY(background(cell(1, CustomerListModel::File)) !=
                    background(cell(2, CustomerListModel::File)));
        QCOMPARE(background(cell(1, CustomerListModel::Phone)), background(cell(1, CustomerListModel::File)));
        // Rows 0 and 2, the neighbours of the hovered row, must look the same as each other.
        QCOMPARE(background(cell(2, CustomerListModel::Name)), background(cell(0, CustomerListModel::Name)));
    }

    // The new-customer button never covers the last row, nor that row's link, of a long list.
    void lastRowClearOfTheNewCustomerButton_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("list") << 700;
        QTest::newRow("table") << 760;
    }
    void lastRowClearOfTheNewCustomerButton() {
        QFETCH(int, width);
        // 20 customers on top of the 4 from init() make 24 rows, so the last one has index 23.
        for (int i = 0; i < 20; ++i) {
            CustomerStore(m_db->store()).addCustomer(Customer(QString("مشتری %1").arg(i), "0912", {}));
        }
        openScreen(width);
        m_navigator->resize(width, 700);
        QAbstractItemView* view =
            width >= CustomersScreen::kTableFrom ? static_cast<QAbstractItemView*>(table()) : list();
        QTRY_VERIFY(view->isVisible() && view->model()->rowCount() == 24);
        view->scrollToBottom();
        // In the table the file cell is measured, as it holds the link that must stay reachable.
        // In the list, column 0 stands for the row.
        const QModelIndex last = view->model()->index(23, view == table() ? CustomerListModel::File : 0);
        QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(last)));
        // Moves the row's rectangle from viewport to screen coordinates. The button's geometry()
        // is relative to its parent, so the two can be compared as long as the button sits
        // directly on the screen.
        const QRect row(view->viewport()->mapTo(m_screen, view->visualRect(last).topLeft()),
                        view->visualRect(last).size());
        const QWidget* button = m_screen->findChild<QWidget*>("newCustomerButton");
        QVERIFY2(!row.intersects(button->geometry()), "the button covers the last row");
    }

    // The table is one Tab stop: the arrows move between its rows, Tab reaches the row's file link
    // and leaves with the next press for the new-customer button, Shift+Tab comes back the same way.
    void tableIsOneTabStop() {
        for (int i = 0; i < 40; ++i) {
            CustomerStore(m_db->store()).addCustomer(Customer(QString("مشتری %1").arg(i), "0912", {}));
        }
        openScreen(900);
        QVERIFY(waitUntilActive(m_navigator.get()));
        QTRY_VERIFY(table()->isVisible() && table()->model()->rowCount() > 10);
        table()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table()->hasFocus());
        // The first Down settles on a current row, whichever it is. The second is then measured
        // against it, so the test does not depend on where the table starts.
        pressInWindow(m_navigator.get(), Qt::Key_Down);
        const int row = table()->currentIndex().row();
        pressInWindow(m_navigator.get(), Qt::Key_Down);
        QCOMPARE(table()->currentIndex().row(), row + 1);
        pressInWindow(m_navigator.get(), Qt::Key_Tab);
        // The table keeps the focus as a widget while the keyboard is on the row's link, so both
        // checks are needed to tell the row from its link.
        QCOMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(table()));
        QVERIFY(keyboardOnRowButton(table()));
        pressInWindow(m_navigator.get(), Qt::Key_Tab);
        QCOMPARE(keyboardHolder(m_navigator.get()), m_screen->findChild<QWidget*>("newCustomerButton"));
        QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(table()));
        QVERIFY(keyboardOnRowButton(table()));
        // Leaving and coming back must not change the current row, or the link reached would be
        // another customer's.
        QCOMPARE(table()->currentIndex().row(), row + 1);
        QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(table()));
        QVERIFY(!keyboardOnRowButton(table()));
        QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(keyboardHolder(m_navigator.get()), static_cast<QWidget*>(searchField()));
    }

    // Home and End go to the first and the last customer, the rows past the pages read so far read
    // for End, in the table (where Qt keeps Home and End for the row's cells) as in the list.
    void homeAndEndReachTheWholeList_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("table") << 900 << int(Qt::NoModifier);
        QTest::newRow("table, Ctrl") << 900 << int(Qt::ControlModifier);
        QTest::newRow("list") << 700 << int(Qt::NoModifier);
    }
    void homeAndEndReachTheWholeList() {
        QFETCH(int, width);
        QFETCH(int, modifiers);
        CustomerStore store(m_db->store());
        // More than two pages, so that End has to read beyond the first. The number is padded to
        // three digits, 7 becoming 007, which keeps the names in number order when sorted as text.
        for (int i = 0; i < 2 * CustomerListModel::kPageSize + 30; ++i) {
            store.addCustomer(Customer(QString("مشتری %1").arg(i, 3, 10, QChar('0')), "0912", {}));
        }
        // The expected first and last names come from an unpaged read of the store, so the test
        // holds no sort order of its own.
        const QList<Customer> all = store.customers();
        openScreen(width);
        QWidget* window = m_navigator.get();
        QVERIFY(waitUntilActive(window));
        QAbstractItemView* view = m_screen->showsTable() ? static_cast<QAbstractItemView*>(table()) : list();
        // Just one page may be read at this point. With the whole list loaded already, End would
        // not be shown to fetch anything.
        QTRY_COMPARE(view->model()->rowCount(), CustomerListModel::kPageSize);
        moveKeyboardTo(view);
        pressInWindow(window, Qt::Key_Down);
        // The current cell of the table can be in any column, so the name is always taken from
        // column 0 of its row.
        const auto current = [view] { return view->currentIndex().siblingAtColumn(0).data().toString(); };

        QTest::keyClick(window->windowHandle(), Qt::Key_End, Qt::KeyboardModifiers(modifiers));
        // End is awaited because the remaining pages have to arrive first. Home further down is
        // compared at once, its row having been read from the start.
        QTRY_COMPARE(current(), all.last().name());
        QCOMPARE(view->model()->rowCount(), all.size());
        QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
        QTest::keyClick(window->windowHandle(), Qt::Key_Home, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(current(), all.first().name());
        QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
        QCOMPARE(keyboardHolder(window), view);
    }

    // From the keyboard: Enter on the table's row opens the profile, and Enter on its back arrow
    // gives the keyboard back to the table with that row current again and marked, though the list
    // was read again meanwhile (a customer added before it), so that Enter opens it again.
    void profileClosedGivesTheRowBack() {
        openScreen(900);
        QWidget* window = m_navigator.get();
        QVERIFY(waitUntilActive(window));
        QTRY_COMPARE(shownNames(), kAll);
        moveKeyboardTo(table());
        pressInWindow(window, Qt::Key_Down);
        pressInWindow(window, Qt::Key_Down);
        // مریم احمدی is row 2 of kAll, which two presses of Down reach from row 0.
        QCOMPARE(table()->currentIndex().data().toString(), QString("مریم احمدی"));
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("مریم احمدی"));

        // آرزو sorts between Zoya and سارا رضایی, so مریم احمدی moves from row 2 to row 3. Going
        // back to the old row number would land on سارا رضایی.
        CustomerStore(m_db->store()).addCustomer(Customer("آرزو", "", {}));
        auto* back = m_navigator->currentPage()->findChild<QWidget*>("backButton");
        moveKeyboardTo(back);
        pressInWindow(window, Qt::Key_Return);
        // Waits for the new name first. The old list still has the right row current, so checking
        // the row earlier could pass before the reload.
        QTRY_VERIFY(shownNames().contains("آرزو"));
        QTRY_COMPARE(keyboardHolder(window), static_cast<QWidget*>(table()));
        QTRY_COMPARE(table()->currentIndex().data().toString(), QString("مریم احمدی"));
        QVERIFY(keyboardMarkShown(table()));
        // A row that merely looks current is not enough: Enter has to act on it and open the same
        // profile again.
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(topPageTitle(m_navigator.get()), QString("مریم احمدی"));
    }

    // Two customers of one name: the current row stays on the one it was on when a customer added
    // before them (here, or on another device) moves every row down, and it stands where it stood in
    // the view (at its bottom edge here: the rows sliding down would take it out of view).
    void currentCustomerIsWhoItWas_data() {
        QTest::addColumn<bool>("shared");
        QTest::newRow("added here") << false;
        QTest::newRow("added on another device") << true;
    }
    void currentCustomerIsWhoItWas() {
        QFETCH(bool, shared);
        // A salon of its own: the shared one runs in place of the local one.
        m_db.reset();
        // Local to the test, so the shared host ends with it, while m_db is left to cleanup(). It
        // stays null in the local case.
        std::unique_ptr<SharedSeededScreen> server;
        if (shared) {
            server = std::make_unique<SharedSeededScreen>(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        } else {
            m_db = std::make_unique<ScopedAppDatabase>();
        }
        AppDatabase& store = shared ? server->store() : m_db->store();
        const int many = 60;
        // One statement writes the 60 rows: the recursive part counts i from 1 to the bound value,
        // giving Customer 001 to Customer 060.
        store.database()->execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO customers(name, phone, note, created_at) "
            "SELECT printf('Customer %03d', i), '', '', '2025-03-01T10:00:00.000' FROM n",
            {many});
        CustomerStore(store).addCustomer(Customer("سارا", "09120000001", {}));
        // Same name as the customer before, so the id kept here is what tells the two apart. They
        // list last, at rows 60 and 61.
        const qint64 second = CustomerStore(store).addCustomer(Customer("سارا", "09120000002", {}));
        m_screen = new CustomersScreen;
        if (shared) {
            QVERIFY(server->show(m_screen, 700));
        } else {
            m_navigator = showAlone(m_screen, 900, 600);
            QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs));
        }
        QAbstractItemView* view = m_screen->showsTable() ? static_cast<QAbstractItemView*>(table()) : list();
        QTRY_COMPARE(view->model()->rowCount(), many + 2);
        view->setCurrentIndex(view->model()->index(many + 1, 0));
        view->scrollToBottom();
        // The view has to be scrolled for the position check at the end to mean anything.
        QVERIFY(view->verticalScrollBar()->value() > 0);
        const int top = view->visualRect(view->currentIndex()).top();

        if (shared) {
            // Ali sorts before the Customer names, so the new row goes in at the top and pushes
            // the others down by one.
            CustomerStore(store).addCustomer(Customer("Ali", "", {}));
            // Writing to the store is not all a second device does: this call makes the change
            // known, and the screen reads again in answer to it.
            server->publishRevision();
        } else {
            clickOn(m_screen->findChild<QWidget*>("newCustomerButton"));
            FormDialog* dialog = waitForDialog(m_screen);
            QVERIFY(dialog);
            typeText(dialog->findChild<QWidget*>("customerName"), "Ali");
            QVERIFY(clickButton(dialog, "ذخیره"));
        }
        QTRY_COMPARE(view->model()->rowCount(), many + 3);
        // Row 61 before the insert, row 62 after it. The key is compared too, since the name alone
        // would also fit the other سارا.
        QCOMPARE(view->currentIndex().row(), many + 2);
        QCOMPARE(view->currentIndex().data(RowKeyRole).toString(), QString::number(second));
        // Same height in pixels although the row number grew, so the view must have scrolled along
        // by the inserted row.
        QCOMPARE(view->visualRect(view->currentIndex()).top(), top);
    }

    // A row opens the customer's profile (titled with the name); closing it reloads.
    void rowOpensProfileAndReloadsAfter_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("list") << 700;
        QTest::newRow("table") << 900;
    }
    void rowOpensProfileAndReloadsAfter() {
        QFETCH(int, width);
        openScreen(width);
        QTRY_COMPARE(shownNames(), kAll);
        QAbstractItemView* view = m_screen->showsTable() ? static_cast<QAbstractItemView*>(table()) : list();
        // Row 1 of kAll. In the table the click goes to the file cell, in the list to the row
        // itself.
        const QModelIndex sara =
            view->model()->index(1, m_screen->showsTable() ? CustomerListModel::File : 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(sara).center());
        QTRY_COMPARE(m_navigator->depth(), 2);
        QVERIFY(qobject_cast<CustomerProfileScreen*>(m_navigator->currentPage()));
        QCOMPARE(topPageTitle(m_navigator.get()), QString("سارا رضایی"));

        // Added behind the open profile, so the name can appear only if closing the profile makes
        // the screen read the list again.
        CustomerStore(m_db->store()).addCustomer(Customer("آرزو", "", {}));
        m_navigator->pop();
        QTRY_VERIFY(shownNames().contains("آرزو"));
    }

    // The view asks for page after page while its end shows; together they are the full list.
    void pagesFollowTheFullList_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("all") << "";
        QTest::newRow("name part") << "ی";
    }
    void pagesFollowTheFullList() {
        QFETCH(QString, query);
        CustomerStore store(m_db->store());
        store.addCustomer(Customer("سارا رضایی", "0912", {}));  // ties with a name on the next page
        store.addCustomer(Customer("Ali", "", {}));
        // The unpaged read is the reference that the joined pages must equal.
        const QList<Customer> full = store.customers(query);
        QWidget screen;
        // Pages of two make a handful of customers span several: six without a query take three
        // pages. The model and a bare list view stand on their own here, without the customers
        // screen.
        auto* model = new CustomerListModel(&screen, 2);
        auto* view = new QListView(&screen);
        view->setModel(model);
        screen.resize(400, 600);
        screen.show();
        // No position is passed for the first page. From here the test asks for nothing more
        // itself: the visible view has to fetch the rest.
        model->showFirstPage(query, store.customerPage(query, std::nullopt, model->pageSize()));
        // Both parts are needed: nothing left to ask for, and no answer still on its way.
        QTRY_VERIFY(!model->canFetchMore({}) && !model->isFetching());
        QList<Customer> shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown << model->customerAt(row);
        }
        // Compares content and order, so a customer repeated or skipped where two pages meet makes
        // it fail.
        QCOMPARE(shown, full);
    }

    void newCustomer_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");  // name of the new row, empty when none
        QTest::newRow("trimmed") << "  Ali Rad  "
                                 << " 0912 "
                                 << " vip "
                                 << "ذخیره"
                                 << "Ali Rad";
        QTest::newRow("persian name") << "آرزو"
                                      << ""
                                      << ""
                                      << "ذخیره"
                                      << "آرزو";
        QTest::newRow("blank name refused, saves nothing") << "   "
                                                           << "09120000000"
                                                           << "note"
                                                           << "ذخیره"
                                                           << "";
        QTest::newRow("cancel saves nothing") << "Ali"
                                              << ""
                                              << ""
                                              << "انصراف"
                                              << "";
    }
    void newCustomer() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, note);
        QFETCH(QString, button);
        QFETCH(QString, stored);
        openScreen(900);
        QTRY_COMPARE(shownNames(), kAll);
        // Chosen to split the saved names: "Ali Rad" contains it and must show up after the save,
        // آرزو does not and must stay hidden.
        retype(searchField(), "A");  // the search stays as it is after the save

        clickOn(m_screen->findChild<QWidget*>("newCustomerButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("مشتری جدید"));
        typeText(dialog->findChild<QWidget*>("customerName"), name);
        typeText(dialog->findChild<QWidget*>("customerPhone"), phone);
        typeText(dialog->findChild<QWidget*>("customerNote"), note);
        QVERIFY(clickButton(dialog, button));

        // Four customers from init() plus the new one. The store is read at each call, so the
        // check can be polled.
        const auto added = [&] { return CustomerStore(m_db->store()).customers().size() == 5; };
        if (name.trimmed().isEmpty()) {
            // The dialog stays open and says why; it is left by cancelling.
            QTRY_COMPARE(dialog->error(), NewCustomerDialog::blankNameSentence());
            QVERIFY(dialog->isVisible());
            // Cancelling closes the refused dialog, after which this case goes through the same
            // "nothing stored" checks as a plain cancel.
            QVERIFY(clickButton(dialog, "انصراف"));
        }
        if (stored.isEmpty()) {
            QTRY_VERIFY(!m_screen->findChild<FormDialog*>());
            // Counted only after the database has settled, as a customer still being written would
            // not show in the count yet.
            QVERIFY(databaseSettled());
            QVERIFY(!added());
            return;
        }
        QTRY_VERIFY(added());
        // Falls back to a blank customer when the name is not found, so the comparisons below fail
        // with readable values instead of reading past the end of an empty list.
        const Customer customer =
            CustomerStore(m_db->store()).customers(stored).value(0, Customer("", "", ""));
        QCOMPARE(customer.name(), stored);
        QCOMPARE(customer.phone(), phone.trimmed());
        QCOMPARE(customer.note(), note.trimmed());
        // Reloaded with the search unchanged: shown only when it matches.
        QTRY_COMPARE(shownNames().contains(stored), stored.contains("A"));
        QCOMPARE(searchField()->text(), QString("A"));
    }

    // From the keyboard alone: the dialog opens with the keyboard in the name, what is typed at once
    // lands there, Tab walks the fields as shown, and Enter saves.
    void newCustomerFromTheKeyboard() {
        openScreen(900);
        QTRY_COMPARE(shownNames(), kAll);
        clickOn(m_screen->findChild<QWidget*>("newCustomerButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QVERIFY(waitUntilActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>("customerName");
        QCOMPARE(keyboardHolder(dialog), name);
        // The space is deliberate: on a focused button it would be a press. Finding it in the
        // name, with the dialog still open, shows that the typing went to the field.
        typeIntoWindow(dialog, "ab cd");
        QCOMPARE(name->text(), QString("ab cd"));
        QVERIFY(dialog->isVisible());
        const QString mismatch = tabOrderMismatch(dialog);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(tabStopsInReadingOrder(dialog).last(), static_cast<QWidget*>(dialog->acceptButton()));

        // Checking the tab order must leave the keyboard in the name field, because Enter is to
        // save from there.
        QCOMPARE(keyboardHolder(dialog), name);
        pressInWindow(dialog, Qt::Key_Return);
        QTRY_COMPARE(CustomerStore(m_db->store()).customers("ab cd").size(), 1);
    }

    // The shared account lists at every width and reads again when the shared data changes.
    void sharedListAtEveryWidth() {
        m_db.reset();
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        CustomerStore(shared.store()).addCustomer(Customer("مریم احمدی", "09121234567", {}));
        m_screen = new CustomersScreen;
        QVERIFY(shared.show(m_screen, 1180));
        QTRY_COMPARE(shownNames(), QStringList{"مریم احمدی"});
        // 1180 is far beyond the 720 at which the local screen turns to the table, yet the shared
        // account keeps the list.
        QVERIFY(!m_screen->showsTable());
        QVERIFY(list()->isVisible());

        // Another device adds a customer.
        CustomerStore(shared.store()).addCustomer(Customer("سارا رضایی", "09351112233", {}));
        shared.publishRevision();
        QTRY_COMPARE(shownNames(), (QStringList{"سارا رضایی", "مریم احمدی"}));
        QVERIFY(!m_screen->showsTable());
    }

    // A change made elsewhere reads the list again without sending the desk back to its top: the
    // rows already scrolled through are read again and the place is kept.
    void sharedChangeKeepsThePlace() {
        m_db.reset();
        SharedSeededScreen shared(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        // 50 rows more than one page, so keeping the place requires reading more than the first
        // page again.
        const int many = CustomerListModel::kPageSize + 50;
        shared.store().database()->execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO customers(name, phone, note, created_at) "
            "SELECT printf('Customer %03d', i), printf('0912%07d', i), '', '2025-03-01T10:00:00.000' FROM n",
            {many});
        m_screen = new CustomersScreen;
        QVERIFY(shared.show(m_screen, 700));
        auto* model = list()->model();
        QTRY_COMPARE(model->rowCount(), CustomerListModel::kPageSize);
        list()->scrollToBottom();
        QTRY_COMPARE(model->rowCount(), many);
        // The rows that just arrived moved the bottom further down, so a second scroll is needed
        // to reach the real end.
        list()->scrollToBottom();
        const int place = list()->verticalScrollBar()->value();
        QVERIFY(place > 0);

        // Zoya sorts after the Customer names and lands below the rows in view. Nothing above them
        // shifts, so the scroll value can be expected to stay exactly the same.
        CustomerStore(shared.store()).addCustomer(Customer("Zoya", "09351112233", {}));
        shared.publishRevision();
        // The full count, not one page, shows that the rows scrolled through earlier were read
        // again.
        QTRY_COMPARE(model->rowCount(), many + 1);
        QCOMPARE(list()->verticalScrollBar()->value(), place);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it for
// the slots to be known to Qt.
VYR_TEST_MAIN(CustomersScreenTest)
#include "tst_customers_screen.moc"
