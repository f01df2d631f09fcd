#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "core/clock.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/sql/sql_database.h"
#include "data/staff_records.h"
#include "screens/front_desk/appointment_day_history.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/front_desk/start_time_box.h"
#include "support/keyboard_walk.h"
#include "support/salon_fixture.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "support/shared_account_fixture.h"
#include "support/test_main.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/theme.h"

namespace {

// Tuesday 1404/01/05, 10:00.
const QDate kToday(2025, 3, 25);
const QDateTime kNow(kToday, QTime(10, 0));

QDateTime today(const QString& time) {
    return QDateTime(kToday, QTime::fromString(time, "HH:mm"));
}

// Keeps the result a pushed page closes with.
QCoro::Task<> keepResult(QCoro::Task<QVariant> pushed, std::shared_ptr<std::optional<QVariant>> result) {
    *result = co_await std::move(pushed);
}

}  // namespace

class NewAppointmentScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<Navigator> m_navigator;
    NewAppointmentScreen* m_screen = nullptr;
    qint64 m_maryam = 0;
    qint64 m_sara = 0;
    qint64 m_nilo = 0;
    qint64 m_shima = 0;
    SalonService m_cut{"کوتاهی", "مو", 300000, 60, true};
    SalonService m_color{"رنگ", "مو", 900000, 120, true};

    std::unique_ptr<SharedModeRig> m_shared;

    AppDatabase& db() { return m_shared ? m_shared->context.store() : m_db->store(); }
    // The salon's data on the shared account's server instead of this computer.
    void runShared() {
        m_shared = std::make_unique<SharedModeRig>();
        m_shared->signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        seedSalon();
    }
    void seedSalon() {
        m_maryam = CustomerStore(db()).addCustomer(Customer("مریم", "09121111111", {}));
        m_sara = CustomerStore(db()).addCustomer(Customer("سارا", "09352222222", {}));
        m_cut = SalonService("کوتاهی", "مو", 300000, 60, true, Catalogue(db()).addService(m_cut));
        m_color = SalonService("رنگ", "مو", 900000, 120, true, Catalogue(db()).addService(m_color));
        Catalogue(db()).addService(SalonService("کراتین", "مو", 2000000, 180, false));
        m_nilo = StaffRoster(db()).addStaff(newStaffMember("نیلو", "percent", 20, kNow));
        m_shima = StaffRoster(db()).addStaff(newStaffMember("شیما", "percent", 20, kNow));
    }

    void openForm(std::optional<QDate> day = std::nullopt) {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->replaceAll(new QWidget);
        m_screen = new NewAppointmentScreen(day);
        m_result = std::make_shared<std::optional<QVariant>>();
        m_pushed.emplace(keepResult(m_navigator->push(m_screen), m_result));
        m_navigator->resize(900, 700);
        m_navigator->show();
        QTRY_VERIFY(!m_screen->isLoading());
    }
    // The form opened from the keyboard, by a button of the screen under it (as the appointments'
    // "نوبت جدید"), in the content column of a window of the program's size (or of one as wide as
    // windowWidth: the side menu takes 224 from a wide window, 76 from a narrow one).
    void openFormFromAButton(int windowWidth = 1180) {
        m_navigator = std::make_unique<Navigator>();
        auto* below = new QWidget;
        auto* opener = new QPushButton("نوبت جدید", below);
        opener->setObjectName("opener");
        (new QVBoxLayout(below))->addWidget(opener);
        m_navigator->replaceAll(below);
        m_navigator->resize(windowWidth - (windowWidth >= 1000 ? 224 : 76), 700);
        m_navigator->show();
        QVERIFY(waitUntilActive(m_navigator.get()));
        moveKeyboardTo(opener);
        m_screen = new NewAppointmentScreen(std::nullopt);
        m_result = std::make_shared<std::optional<QVariant>>();
        m_pushed.emplace(keepResult(m_navigator->push(m_screen), m_result));
        QTRY_VERIFY(!m_screen->isLoading());
    }
    // Whether widget shows whole in the form's scroll.
    static bool inView(const QWidget* widget) {
        const QWidget* viewport = widget->window();
        for (const QWidget* node = widget->parentWidget(); node && !node->isWindow();
             node = node->parentWidget()) {
            if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(node);
                scroll && !qobject_cast<const QAbstractItemView*>(scroll) &&
                scroll->viewport()->isAncestorOf(widget)) {
                viewport = scroll->viewport();
                break;
            }
        }
        return viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
    }
    std::optional<QCoro::Task<>> m_pushed;
    std::shared_ptr<std::optional<QVariant>> m_result;

    void chooseCustomer(const QString& name) {
        clickOn(m_screen->customerTile());
        CustomerSearchPage* page = nullptr;
        QTRY_VERIFY((page = qobject_cast<CustomerSearchPage*>(m_navigator->currentPage())));
        QTRY_VERIFY(!page->isSearching());
        const int row = page->shownNames().indexOf(name);
        QVERIFY(row >= 0);
        QListView* list = page->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        QTRY_COMPARE(m_screen->customerTile()->title(), "۱. " + name);
    }
    void chooseService(const QString& title) {
        QComboBox* box = m_screen->serviceBox();
        box->setCurrentIndex(box->findText(title, Qt::MatchStartsWith));
    }
    void chooseStaff(const QString& name) {
        QComboBox* box = m_screen->staffBox();
        box->setCurrentIndex(box->findText(name));
    }
    StartTimeBox* box(const QString& time) {
        for (StartTimeBox* box : m_screen->startBoxes()) {
            if (box->start().time() == QTime::fromString(time, "HH:mm")) {
                return box;
            }
        }
        return nullptr;
    }
    // "HH:mm=reason" of every box, nothing after "=" for a free one.
    QStringList grid() {
        QStringList boxes;
        for (StartTimeBox* box : m_screen->startBoxes()) {
            boxes << box->start().toString("HH:mm") + "=" + box->reasonText();
        }
        return boxes;
    }
    void waitForGrid() { QTRY_VERIFY(!m_screen->isSlotsLoading() && !m_screen->startBoxes().isEmpty()); }
    // Opens today's form with every choice made, ready to save.
    void openFilledForm(const QString& customer, const QString& service, const QString& staff,
                        const QString& time) {
        openForm();
        chooseCustomer(customer);
        chooseService(service);
        chooseStaff(staff);
        waitForGrid();
        clickOn(box(time));
        QTRY_VERIFY(m_screen->saveButton()->isEnabled());
    }

private slots:
    // Themed as the program runs: right to left, with its style sheet.
    void initTestCase() { AppTheme::light(AppMode::Local).apply(); }
    void init() {
        m_clock = std::make_unique<PinnedClock>(kNow);
        m_db = std::make_unique<ScopedAppDatabase>();
        seedSalon();
    }
    void cleanup() {
        m_pushed.reset();
        m_navigator.reset();
        m_shared.reset();
        m_db.reset();
        m_clock.reset();
    }

    void enablingOrderAndWhatEachChoiceClears() {
        openForm();
        QCOMPARE(m_screen->customerTile()->title(), QString("۱. انتخاب و جستوجوی مشتری"));
        QCOMPARE(m_screen->serviceBox()->count(), 2);  // the inactive service is left out
        QVERIFY(!m_screen->serviceBox()->isEnabled());
        QVERIFY(!m_screen->staffBox()->isEnabled());
        QVERIFY(!m_screen->saveButton()->isEnabled());
        QVERIFY(m_screen->startBoxes().isEmpty());

        chooseCustomer("مریم");
        QTRY_COMPARE(m_screen->customerTile()->title(), QString("۱. مریم"));
        QCOMPARE(m_screen->customerTile()->subtitle(), QString("09121111111"));
        QVERIFY(m_screen->serviceBox()->isEnabled());
        QVERIFY(!m_screen->staffBox()->isEnabled());
        chooseService("کوتاهی");
        QVERIFY(m_screen->staffBox()->isEnabled());
        QVERIFY(m_screen->startBoxes().isEmpty());  // no grid before a staff member
        chooseStaff("نیلو");
        waitForGrid();
        QCOMPARE(m_screen->startBoxes().size(), 24);
        clickOn(box("12:00"));
        QTRY_COMPARE(m_screen->chosenStart(), std::optional<QDateTime>(today("12:00")));
        QVERIFY(m_screen->saveButton()->isEnabled());
        QVERIFY(box("12:00")->isChosen());

        // Another customer keeps service and staff, reloads the grid and clears the start.
        chooseCustomer("سارا");
        QCOMPARE(m_screen->serviceBox()->currentText(), QString("کوتاهی • 60 دقیقه"));
        QCOMPARE(m_screen->staffBox()->currentText(), QString("نیلو"));
        QVERIFY(!m_screen->chosenStart());
        waitForGrid();
        QVERIFY(!m_screen->saveButton()->isEnabled());

        // Another service clears the staff member and hides the grid.
        clickOn(box("12:00"));
        QTRY_VERIFY(m_screen->chosenStart());
        chooseService("رنگ");
        QCOMPARE(m_screen->staffBox()->currentIndex(), -1);
        QVERIFY(!m_screen->chosenStart());
        QVERIFY(m_screen->startBoxes().isEmpty());
        QVERIFY(!m_screen->saveButton()->isEnabled());
        chooseStaff("شیما");
        waitForGrid();
        QCOMPARE(box("20:00")->reasonText(), QString("زمان کافی نیست"));  // two hours no longer fit
    }

    void searchNormalisation_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");

        // In the list's order, by name.
        const QStringList all{"  علی کاظمی ", "Sara Brown", "رضا\u200Cپور", "مهدی زاده", "نیکی"};
        QTest::newRow("empty query") << "" << all;
        QTest::newRow("spaces only") << "   " << all;
        QTest::newRow("arabic yeh finds persian yeh") << "علي" << QStringList{all[0]};
        QTest::newRow("arabic kaf finds keheh") << "نيكی" << QStringList{all[4]};
        QTest::newRow("non-joiner finds a space") << "مهدی\u200Cزاده" << QStringList{all[3]};
        QTest::newRow("space finds a non-joiner") << "رضا پور" << QStringList{all[2]};
        QTest::newRow("the part after a non-joiner") << "زاده" << QStringList{all[3]};
        QTest::newRow("across a non-joiner, typed with it") << "مهدی\u200Cزا" << QStringList{all[3]};
        QTest::newRow("case") << "sara BROWN" << QStringList{all[1]};
        QTest::newRow("spaces around the query") << "  کاظمی  " << QStringList{all[0]};
        QTest::newRow("name then phone") << "brown 0935" << QStringList{all[1]};
        QTest::newRow("phone") << "0912" << QStringList{all[0]};
        QTest::newRow("phone in persian digits") << "۰۹۳۵" << QStringList{all[1]};
        QTest::newRow("phone in arabic digits") << "٠٩١٢" << QStringList{all[0]};
        QTest::newRow("name then phone in persian digits") << "brown ۰۹۳۵" << QStringList{all[1]};
        QTest::newRow("nobody") << "xyz" << QStringList{};
    }
    void searchNormalisation() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        m_db.reset();  // a store of these five alone
        m_db = std::make_unique<ScopedAppDatabase>();
        for (const Customer& customer :
             {Customer("  علی کاظمی ", "09121234567", {}), Customer("مهدی زاده", "", {}),
              Customer("رضا\u200Cپور", "", {}), Customer("Sara Brown", "09351234567", {}),
              Customer("نیکی", "", {})}) {
            CustomerStore(db()).addCustomer(customer);
        }
        CustomerSearchPage page;
        typeText(page.queryField(), query);
        QTRY_VERIFY(!page.isSearching());
        QCOMPARE(page.shownNames(), shown);
        auto* placeholder = page.findChild<PlaceholderView*>();
        QCOMPARE(placeholder->state(),
                 shown.isEmpty() ? PlaceholderView::State::Empty : PlaceholderView::State::Content);
        if (shown.isEmpty()) {
            QCOMPARE(placeholder->message(), QString("مشتری پیدا نشد."));
        }
    }

    // The search page takes the keyboard as it opens; Enter takes the only match (even typed before
    // the answer is in); Down reaches the list with its first row marked, Enter takes the row.
    void customerSearchByKeyboard() {
        openForm();
        QVERIFY(waitUntilActive(m_navigator.get()));
        const auto openSearch = [this] {
            clickOn(m_screen->customerTile());
            CustomerSearchPage* page = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    return (page = qobject_cast<CustomerSearchPage*>(m_navigator->currentPage())) != nullptr;
                },
                kWaitMs);
            return page;
        };
        CustomerSearchPage* page = openSearch();
        QVERIFY(page);
        QTRY_VERIFY(page->queryField()->hasFocus());
        // Typed at whatever has the keyboard, as a user types.
        QTest::keyClicks(QApplication::focusWidget(), "0935");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        QTRY_COMPARE(m_screen->customerTile()->title(), QString("۱. سارا"));

        page = openSearch();
        QVERIFY(page);
        QTRY_VERIFY(page->queryField()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "09");
        QTRY_VERIFY(!page->isSearching() && page->shownNames().size() == 2);
        QTest::keyClick(page->queryField(), Qt::Key_Return);  // two match: Enter takes neither
        QCOMPARE(m_navigator->currentPage(), static_cast<QWidget*>(page));

        QListView* list = page->list();
        const auto rowFill = [list](int row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            return list->viewport()->grab().toImage().pixel(rect.center().x(), rect.top() + 4);
        };
        // The rows as they look unmarked, once painted (a busy machine lays the list out later).
        QRgb plain = 0;
        QTRY_VERIFY((plain = rowFill(0)) == rowFill(1) && qAlpha(plain) == 255);
        QTest::keyClick(page->queryField(), Qt::Key_Down);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        // Painted once the focus has reached the window's list.
        QTRY_VERIFY2(rowFill(0) != plain, "the keyboard's row is marked");
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QTRY_VERIFY(rowFill(1) != plain);
        QTRY_COMPARE(rowFill(0), plain);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        QTRY_COMPARE(m_screen->customerTile()->title(), QString("۱. مریم"));
    }

    // Disabled drop-downs still read as drop-downs: an arrow and a word on what comes first.
    void disabledDropDownsSayWhatComesFirst() {
        openForm();
        for (QComboBox* box : {m_screen->serviceBox(), m_screen->staffBox()}) {
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->currentIndex(), -1);
            QVERIFY(!box->placeholderText().isEmpty());
        }
        QCOMPARE(m_screen->serviceBox()->placeholderText(), QString("ابتدا مشتری را انتخاب کنید"));
        QCOMPARE(m_screen->staffBox()->placeholderText(), QString("ابتدا خدمت را انتخاب کنید"));
        chooseCustomer("مریم");
        QCOMPARE(m_screen->serviceBox()->placeholderText(), QString("خدمت را انتخاب کنید"));
    }

    // A customer whose name starts with a Latin letter still reads "۱." first, at the right.
    void latinNamedCustomerTileReadsRightToLeft() {
        CustomerStore(db()).addCustomer(Customer("Sara Ahmadi", "۰۹۱۲۳۴۵۶۷۸۹", {}));
        openForm();
        chooseCustomer("Sara Ahmadi");
        const auto* title = m_screen->customerTile()->findChild<QLabel*>("tileTitle");
        QCOMPARE(title->text(), QString(QChar(0x200F)) + "۱. Sara Ahmadi");
        QCOMPARE(m_screen->customerTile()->subtitle(), QString("۰۹۱۲۳۴۵۶۷۸۹"));
    }

    void gridReasonsAndPassingTime() {
        // Nilo is booked at 11:30, Maryam is with Shima at 13:00, Nilo is off from 15:00 to 16:00.
        AppointmentBook(db()).addAppointment(m_sara, m_nilo, m_cut, today("11:30"), today("12:30"), {});
        AppointmentBook(db()).addAppointment(m_maryam, m_shima, m_cut, today("13:00"), today("14:00"), {});
        StaffRoster(db()).addStaffTimeOff(m_nilo, today("15:00"), today("16:00"), {});
        openForm();
        chooseCustomer("مریم");
        chooseService("کوتاهی");
        chooseStaff("نیلو");
        waitForGrid();
        const QStringList expected{"09:00=زمان گذشته",
                                   "09:30=زمان گذشته",
                                   "10:00=زمان گذشته",
                                   "10:30=",
                                   "11:00=رزرو شده",
                                   "11:30=رزرو شده",
                                   "12:00=رزرو شده",
                                   "12:30=تداخل مشتری",
                                   "13:00=تداخل مشتری",
                                   "13:30=تداخل مشتری",
                                   "14:00=",
                                   "14:30=مرخصی",
                                   "15:00=مرخصی",
                                   "15:30=مرخصی",
                                   "16:00=",
                                   "16:30=",
                                   "17:00=",
                                   "17:30=",
                                   "18:00=",
                                   "18:30=",
                                   "19:00=",
                                   "19:30=",
                                   "20:00=",
                                   "20:30=زمان کافی نیست"};
        QCOMPARE(grid(), expected);
        QVERIFY(!box("11:00")->isEnabled());
        QVERIFY(!box("10:00")->isEnabled());
        QVERIFY(!m_screen->findChild<QLabel*>("noFreeTime")->isVisible());

        // 10:30 is chosen, then the clock passes it: the next check blocks the box and drops the choice.
        clickOn(box("10:30"));
        QTRY_VERIFY(m_screen->saveButton()->isEnabled());
        Clock::setFixed(today("10:30"));
        m_screen->checkChosenStart();
        QCOMPARE(box("10:30")->reasonText(), QString("زمان گذشته"));
        QVERIFY(!box("10:30")->isEnabled());
        QVERIFY(!m_screen->chosenStart());
        QVERIFY(!m_screen->saveButton()->isEnabled());
        // 11:00 was booked; once passed it shows as passed instead.
        Clock::setFixed(today("11:10"));
        m_screen->checkChosenStart();
        QCOMPARE(box("11:00")->reasonText(), QString("زمان گذشته"));
    }

    // The periodic check draws the grid again: the box with the keyboard stays the same box, its
    // focus mark shown, whether nothing changed or an earlier start has passed meanwhile.
    void keyboardStaysOnItsStartThroughTheCheck_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("passed");  // a box that shows "زمان گذشته" after the check
        QTest::newRow("nothing changed") << "10:00"
                                         << "10:00";
        QTest::newRow("an earlier start passed") << "10:40"
                                                 << "10:30";
    }
    void keyboardStaysOnItsStartThroughTheCheck() {
        QFETCH(QString, now);
        QFETCH(QString, passed);
        openForm();
        chooseCustomer("مریم");
        chooseService("کوتاهی");
        chooseStaff("نیلو");
        waitForGrid();
        QWidget* window = m_navigator.get();
        QVERIFY(waitUntilActive(window));
        QPointer<StartTimeBox> held = box("14:00");
        QTRY_VERIFY(held->isVisible());  // the grid's layout shows its boxes a turn after making them
        moveKeyboardTo(held);
        Clock::setFixed(today(now));
        m_screen->checkChosenStart();
        QCOMPARE(box(passed)->reasonText(), QString("زمان گذشته"));
        QVERIFY(held);
        QCOMPARE(keyboardHolder(window), static_cast<QWidget*>(held.data()));
        QVERIFY(keyboardMarkShown(held));
    }

    void dayWithoutFreeTime() {
        StaffRoster(db()).addStaffTimeOff(m_nilo, today("00:00"), today("23:59"), {});
        openForm();
        chooseCustomer("مریم");
        chooseService("کوتاهی");
        chooseStaff("نیلو");
        waitForGrid();
        QTRY_VERIFY(m_screen->findChild<QLabel*>("noFreeTime")->isVisible());
    }

    void refusedSaveReloadsTheGridFirst() {
        openFilledForm("مریم", "کوتاهی", "نیلو", "12:00");
        // Another desk books Nilo at 12:00 behind the form's back.
        AppointmentBook(db()).addAppointment(m_sara, m_nilo, m_cut, today("12:00"), today("13:00"), {});
        clickOn(m_screen->saveButton());
        QTRY_COMPARE(m_screen->errorText(),
                     QString("ثبت نشد: Bad state: این پرسنل در این بازه نوبت دیگری دارد."));
        QCOMPARE(box("12:00")->reasonText(), QString("رزرو شده"));
        QVERIFY(!m_screen->chosenStart());
        QCOMPARE(m_navigator->currentPage(), static_cast<QWidget*>(m_screen));
        QCOMPARE(m_screen->saveButton()->text(), QString("ثبت نوبت"));
        QVERIFY(!m_screen->saveButton()->isEnabled());
        QVERIFY(m_screen->findChild<QLabel*>("formError")->isVisible());
        QCOMPARE(m_db->store().database()->rawQueryValue("SELECT COUNT(*) FROM appointments").toInt(), 1);
    }

    void savedBookingClosesWithTrue() {
        openFilledForm("مریم", "رنگ", "شیما", "16:00");
        typeText(m_screen->noteField(), "   ");
        clickOn(m_screen->saveButton());
        QTRY_VERIFY(m_result->has_value());
        QCOMPARE(**m_result, QVariant(true));
        QCOMPARE(m_navigator->depth(), 1);
        const Rows rows =
            AppointmentBook(db()).appointments(kToday.startOfDay(), kToday.addDays(1).startOfDay());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rowText(rows[0], AppointmentColumn::startAt), QString("2025-03-25T16:00:00.000"));
        QCOMPARE(rowText(rows[0], AppointmentColumn::endAt), QString("2025-03-25T18:00:00.000"));
        QCOMPARE(rowText(rows[0], AppointmentColumn::note), QString());
        QCOMPARE(rowText(rows[0], AppointmentColumn::serviceTitle), QString("رنگ"));
    }

    // From the keyboard alone: once the customer is chosen the keyboard is on the service, once the
    // service is chosen on the staff, the start times come before the note, and once a time is taken
    // the keyboard is in the note; never on whatever stands before the form.
    void bookingFromTheKeyboardAlone() {
        openFormFromAButton();
        QWidget* window = m_navigator.get();
        QVERIFY(window->isActiveWindow());
        auto* opener = m_navigator->pageAt(0)->findChild<QPushButton*>("opener");
        const auto holder = [window] { return keyboardHolder(window); };
        QTRY_VERIFY(m_screen->isAncestorOf(holder()));
        for (int i = 0; i < 5 && holder() != m_screen->customerTile(); ++i) {
            pressInWindow(window, Qt::Key_Tab);
        }
        QCOMPARE(holder(), m_screen->customerTile());
        pressInWindow(window, Qt::Key_Return);
        CustomerSearchPage* page = nullptr;
        QTRY_VERIFY((page = qobject_cast<CustomerSearchPage*>(m_navigator->currentPage())));
        QTRY_VERIFY(page->queryField()->hasFocus());
        typeIntoWindow(window, "0935");
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(m_screen->customerTile()->title(), QString("۱. سارا"));
        QTRY_COMPARE(holder(), m_screen->serviceBox());

        // The arrows over the closed box leave the keyboard on it; a service taken from the open list
        // moves it on to the staff, as the customer chosen moved it to the service.
        pressInWindow(window, Qt::Key_Down);
        QCOMPARE(m_screen->serviceBox()->currentIndex(), 0);
        QCOMPARE(holder(), m_screen->serviceBox());
        pressInWindow(window, Qt::Key_F4);
        QTRY_VERIFY(m_screen->serviceBox()->view()->isVisible());
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(holder(), m_screen->staffBox());
        QCOMPARE(m_screen->serviceBox()->currentIndex(), 0);
        pressInWindow(window, Qt::Key_Down);
        waitForGrid();
        QCOMPARE(holder(), m_screen->staffBox());
        pressInWindow(window, Qt::Key_Tab);
        pressInWindow(window, Qt::Key_Tab);
        auto* start = qobject_cast<StartTimeBox*>(holder());
        QVERIFY2(start, "the start times come after the date, before the note");
        const QDateTime chosen = start->start();
        QVERIFY(chosen > kNow);
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(m_screen->chosenStart(), std::optional<QDateTime>(chosen));
        QTRY_COMPARE(holder(), m_screen->noteField());
        // What is typed shows as it is typed.
        QTRY_VERIFY(inView(m_screen->noteField()));
        typeIntoWindow(window, "ab");
        QCOMPARE(m_screen->noteField()->toPlainText(), QString("ab"));
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(holder(), m_screen->saveButton());
        pressInWindow(window, Qt::Key_Return);
        QTRY_VERIFY(m_result->has_value());
        QCOMPARE(**m_result, QVariant(true));
        // Back where the booking began, ready for the next one; never outside the screen meanwhile.
        QTRY_COMPARE(holder(), static_cast<QWidget*>(opener));
        QVERIFY(keyboardMarkShown(opener));
    }

    // A save pressed from the keyboard once its start has passed (the periodic check not yet run) is
    // refused without drawing the starts anew: the keyboard waits for the save at its side, in the
    // note, never on the back arrow, and the refusal under the save comes into view with it, in a
    // narrow window too. From there the keyboard books another start.
    void savePastItsStartKeepsTheKeyboard_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("1180 x 700") << 1180;
        QTest::newRow("760 x 700") << 760;
    }
    void savePastItsStartKeepsTheKeyboard() {
        QFETCH(int, windowWidth);
        openFormFromAButton(windowWidth);
        QWidget* window = m_navigator.get();
        chooseCustomer("مریم");
        chooseService("کوتاهی");
        chooseStaff("نیلو");
        waitForGrid();
        const QPointer<StartTimeBox> passing = box("12:00");
        clickOn(passing);
        QTRY_COMPARE(keyboardHolder(window), m_screen->noteField());
        Clock::setFixed(today("12:05"));
        pressInWindow(window, Qt::Key_Tab);
        QPushButton* save = m_screen->saveButton();
        QCOMPARE(keyboardHolder(window), save);
        pressInWindow(window, Qt::Key_Return);

        QTRY_COMPARE(m_screen->errorText(),
                     QString("ثبت نشد: Bad state: برای زمان گذشته نمیتوان نوبت جدید ثبت "
                             "کرد؛ سوابق همان روز را مشاهده کنید."));
        QCOMPARE(box("12:00"), passing.data());
        QCOMPARE(passing->reasonText(), QString("زمان گذشته"));
        QCOMPARE(buttonKeyboardWaitsFor(window), save);
        QCOMPARE(keyboardHolder(window), m_screen->noteField());
        auto* refusal = m_screen->findChild<QLabel*>("formError");
        QTRY_VERIFY(refusal->isVisible() && inView(refusal) && inView(save));

        pressInWindow(window, Qt::Key_Backtab);
        auto* start = qobject_cast<StartTimeBox*>(keyboardHolder(window));
        QVERIFY2(start, "the start times stand before the note");
        pressInWindow(window, Qt::Key_Return);
        QTRY_COMPARE(m_screen->chosenStart(), std::optional<QDateTime>(start->start()));
        QTRY_COMPARE(keyboardHolder(window), m_screen->noteField());
        pressInWindow(window, Qt::Key_Tab);
        QCOMPARE(keyboardHolder(window), save);
        pressInWindow(window, Qt::Key_Return);
        QTRY_VERIFY(m_result->has_value());
        QCOMPARE(**m_result, QVariant(true));
    }

    // A booking whose answer was lost is kept by the outbox: the form says so in the outbox's own
    // words, never "not saved", which would invite booking it twice.
    void sharedUnconfirmedBookingSaysSo() {
        runShared();
        openFilledForm("مریم", "کوتاهی", "نیلو", "12:00");
        m_shared->account.api.dropNextCommandAnswer();
        clickOn(m_screen->saveButton());
        QTRY_VERIFY(!m_screen->errorText().isEmpty());
        QCOMPARE(m_screen->errorText(),
                 QString("نتیجهٔ ذخیره هنوز تأیید نشده است. پس از برقراری ارتباط، همان عملیات "
                         "بررسی میشود؛ پرداخت تازه ثبت نکنید."));
        QCOMPARE(m_shared->account.api.appliedCommands().size(), 1);
    }

    void pastDateShowsTheDayHistory() {
        AppointmentBook(db()).addAppointment(m_maryam, m_nilo, m_cut, today("16:00"), today("17:00"), {});
        openForm(kToday.addDays(-1));
        QVERIFY(m_screen->showsHistory());
        QCOMPARE(topPageTitle(m_navigator.get()), QString("سوابق نوبتها"));
        auto* list = m_screen->history()->findChild<PlaceholderView*>("dayHistoryList");
        QTRY_COMPARE(list->message(),
                     QString("برای این روز نوبتی ثبت نشده است.\nامکان رزرو نوبت جدید در گذشته وجود ندارد."));
        QCOMPARE(m_screen->findChild<ListTile*>("pastDateTile")->title(), QString("تاریخ: 1404/01/04"));
    }
};

VYR_TEST_MAIN(NewAppointmentScreenTest)
#include "tst_new_appointment_screen.moc"
