/*
 * Drives the online booking screen through its widgets, as staff would, and checks what reaches
 * the settings store and the booking service. A rig gives each test a fresh store and service, and
 * settings a test needs are saved through it before the screen opens, because the screen reads
 * them while loading. From there an edit travels either through the automatic save or through the
 * sync button, and the tests wait for the stored setting, the recorded request or the message on
 * the screen. Closing order matters: the screen goes first, its last save is waited for, and only
 * then is the rig destroyed.
 */
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "data/booking_import.h"
#include "data/catalogue.h"
#include "screens/booking/booking_review_list.h"
#include "screens/booking/booking_settings_form.h"
#include "screens/booking/online_booking_screen.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "support/booking_sync_rig.h"
#include "support/keyboard_walk.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "support/url_recorder.h"
#include "ui/check_list.h"
#include "ui/dialogs.h"
#include "ui/focus_keeper.h"
#include "ui/navigator.h"

using namespace std::chrono_literals;

namespace {

// JSON compared as its text: Qt Test has no printer for it.
QString dumped(const Json& value) {
    // The text keeps the JSON type visible: the number 250000 and the string "250000" dump
    // differently, so an amount sent as text would fail the comparison.
    return QString::fromStdString(value.dump());
}

// The result line of a successful save-and-sync that brought no new bookings. Tests wait for it as
// the sign that the whole run, reply included, is over.
const QString kUpdated = "اطلاعات سالن و سایت بهروز شد؛ 0 نوبت جدید دریافت شد.";

}  // namespace

class OnlineBookingScreenTest : public QObject {
    Q_OBJECT

private:
    // The store and the fake service that the screen works against. It must outlive the screen and
    // its last save.
    std::unique_ptr<BookingSyncRig> m_rig;
    std::unique_ptr<Navigator> m_navigator;
    // Not deleted here: the navigator takes the screen down with it. The pointer is stale after
    // the navigator is reset, until a test makes the next screen.
    OnlineBookingScreen* m_screen = nullptr;
    // Stands in for the desktop browser. Since ftp is recorded as well as https, a wrongly opened
    // ftp link would show up in the list of opened addresses. It lives as long as the test object,
    // so init() empties it.
    UrlRecorder m_browser{{"https", "ftp"}};

    // Shows a new screen as the navigator's only page and returns once the stored values are in
    // the form. Settings saved through the rig after this call are not part of that first reading.
    void openScreen(int width = 900) {
        m_screen = new OnlineBookingScreen;
        m_navigator = std::make_unique<Navigator>();
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(width, 700);
        m_navigator->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs));
        QTRY_VERIFY(m_screen->isLoaded());
    }
    // Finds a child by its object name at any depth. The type has to match as well, so anything
    // but a line edit needs its class given, and a wrong name or type stops a build with
    // assertions on.
    template <class T = QLineEdit>
    T* field(const QString& name) {
        T* found = m_screen->findChild<T*>(name);
        Q_ASSERT(found);
        return found;
    }
    // Takes the first province and then the first city by index, so no test depends on a
    // particular place name or code.
    void choosePlace() {
        field<QComboBox>("province")->setCurrentIndex(0);
        field<QComboBox>("city")->setCurrentIndex(0);
    }
    // Clicks without waiting. Refusals can be checked straight afterwards, while a run that
    // reaches the service has to be waited for.
    void syncNow() {
        QPushButton* button = field<QPushButton>("syncButton");
        button->click();
    }
    // A deposit report as the sync stores it: the seeded staff member's hour tomorrow.
    Json review(const QString& id, const QString& name) {
        // The three arguments are the id, the start and the end: 10:00 to 11:00 on 2 March 2025.
        // Reviews made here share that hour and differ only in id and customer.
        Json entry = m_rig->booking(id, "2025-03-02T10:00:00", "2025-03-02T11:00:00");
        entry["customer_name"] = name.toStdString();
        // A plain number in toman. The review list shows it without separators, as "300000 تومان"
        // after the customer's name.
        entry["deposit_amount"] = 300000;
        entry["payment_method"] = "card";
        entry["payment_tracking"] = "7788";
        return entry;
    }

private slots:
    void init() {
        m_rig = std::make_unique<BookingSyncRig>();
        m_browser.opened.clear();
    }
    void cleanup() {
        // Destroying the navigator closes the screen, which starts one more save. That save runs
        // on after the widgets are gone, hence the wait before the rig goes.
        m_navigator.reset();
        QTRY_COMPARE(OnlineBookingScreen::savesUnderWay(), 0);  // the save on closing needs the store
        m_rig.reset();
    }

    void loadingSavesNothingAndAnEditSavesOnceAsANumber() {
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);  // connected before
        openScreen();
        // Filling the form from the store changes its fields too. Those changes must not count as
        // edits, or opening the screen would ask for a sync and write a deposit nobody typed.
        QVERIFY(!m_rig->driver().isRunRequested());
        QCOMPARE(m_rig->setting(BookingSettingKey::depositAmount), std::nullopt);

        // Typed as staff type amounts: Persian digits with a separator.
        retype(field("deposit"), "۲۵۰٬۰۰۰");
        QTRY_COMPARE(m_rig->setting(BookingSettingKey::depositAmount), QString("250000"));
        QTRY_COMPARE(m_rig->service().syncs().size(), 1);  // asked soon, with online booking off
        // The store keeps the amount as text, but the request has to carry a JSON number:
        // "۲۵۰٬۰۰۰" becomes "250000" in the setting and 250000 in the body.
        QCOMPARE(dumped(m_rig->service().syncs().first().json->at("payment_settings").at("deposit_amount")),
                 dumped(Json(250000)));
        // The test never touched the services, and after the save their stored mode reads as all
        // of them.
        QCOMPARE(m_rig->setting(BookingSettingKey::serviceSelectionMode), QString("all"));
    }

    void everyServiceHasItsBoxAsChosen() {
        // More services than a screenful of boxes; two of them chosen.
        QList<qint64> ids{*m_rig->cut.id()};
        // Together with the service the rig already has, this makes 41 rows.
        for (int i = 0; i < 40; ++i) {
            ids.append(Catalogue(m_rig->store())
                           .addService(SalonService(QString("خدمت %1").arg(i), "مو", 100000, 30, true)));
        }
        // Index 0 is the rig's own service, so ids[3] is "خدمت 2" and the last is "خدمت 39": one
        // near the start and one at the far end of the list.
        const QList<qint64> chosen{ids[3], ids.last()};
        m_rig->save(BookingSettingKey::serviceSelectionMode, "custom");
        // The custom choice is stored as ids joined by commas, and it counts only with the mode
        // saved above.
        m_rig->save(BookingSettingKey::serviceIds, QString("%1,%2").arg(chosen[0]).arg(chosen[1]));
        openScreen();
        auto* list = field<CheckList>("onlineServices");
        const CheckListModel* boxes = list->checkModel();
        // Reads the model at the moment of the call, so the same helper serves before and after
        // each change.
        const auto ticked = [boxes](int row) {
            return boxes->index(row).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        };
        // Maps each service id to its row, so the checks do not depend on the order in which the
        // list sorts its services.
        QHash<qint64, int> rowOf;
        for (int row = 0; row < boxes->rowCount(); ++row) {
            rowOf.insert(boxes->keyAt(row), row);
        }
        // Keys in the hash are unique, so a service listed twice or left out shows as a wrong size
        // here or as a missing id below.
        QCOMPARE(rowOf.size(), ids.size());
        for (const qint64 id : ids) {
            QVERIFY(rowOf.contains(id));
            QCOMPARE(ticked(rowOf.value(id)), chosen.contains(id));
        }
        // A row's text is the service name, a line break and the duration; ids[1] is the first
        // service added in the loop.
        QCOMPARE(boxes->index(rowOf.value(ids[1])).data().toString(), QString("خدمت 0\n30 دقیقه"));
        // Choosing all shows every box checked.
        field<QCheckBox>("allServices")->setChecked(true);
        for (int row = 0; row < boxes->rowCount(); ++row) {
            QVERIFY2(ticked(row), qPrintable(QString::number(row)));
        }
        // A box taken off (by the keyboard: one Tab stop, the arrows, Space) leaves the custom choice
        // of the others, saved as such.
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_End);
        // The move is waited for before the next key, since Up counts from the current row.
        QTRY_COMPARE(list->currentIndex().row(), boxes->rowCount() - 1);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Space);
        // End goes to row 40 of 0 to 40 and Up to row 39, so the box cleared is the last but one.
        const int cleared = boxes->rowCount() - 2;
        QVERIFY(!ticked(cleared));
        QVERIFY(!field<QCheckBox>("allServices")->isChecked());
        QList<qint64> kept = ids;
        kept.removeAll(boxes->keyAt(cleared));
        // The right size together with every kept id present means the selection is exactly the
        // other 40 services, with no stray or doubled id.
        QCOMPARE(m_screen->form().selectedIds.size(), kept.size());
        for (const qint64 id : kept) {
            QVERIFY(m_screen->form().selectedIds.contains(id));
        }
    }

    // From the keyboard alone, at a wide and a narrow window: the form's parts, made on turns of
    // their own, take their Tab places in reading order; the services are one Tab stop after their
    // switch, End reaches the last one in view, Space takes it off, and Tab goes on to the main
    // button. Space there saves and syncs: the page stays on the button while the keyboard waits
    // (at the services, whose first row the page does not scroll to meanwhile), and the result line,
    // under the button at the view's end, comes into view with the button, which takes the keyboard
    // back.
    void servicesFromTheKeyboard_data() {
        // The window width, the only thing that differs between the two runs.
        QTest::addColumn<int>("width");
        QTest::newRow("1180") << 1180;
        QTest::newRow("760") << 760;
    }
    void servicesFromTheKeyboard() {
        QFETCH(int, width);
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);  // connected: the sync runs
        for (int i = 0; i < 30; ++i) {
            Catalogue(m_rig->store())
                .addService(SalonService(QString("خدمت %1").arg(i), "مو", 100000, 30, true));
        }
        openScreen(width);
        // Key presses and focus changes are only dependable in the active window.
        QVERIFY(waitUntilActive(m_navigator.get()));
        auto* all = field<QCheckBox>("allServices");
        auto* list = field<CheckList>("onlineServices");
        const int last = list->checkModel()->rowCount() - 1;
        // Thirty services added here and the rig's one make 31 rows, so the last index is 30.
        QCOMPARE(last, 30);
        all->setFocus(Qt::TabFocusReason);
        // An empty result means that the Tab order agrees with the reading order; otherwise the
        // text tells where they part.
        QCOMPARE(tabOrderMismatch(m_navigator.get()), QString());
        pressInWindow(all, Qt::Key_Tab);
        QTRY_COMPARE(keyboardHolder(m_screen), list);
        pressInWindow(list, Qt::Key_End);
        QTRY_COMPARE(list->currentIndex().row(), last);
        auto* scroll = m_screen->findChild<QScrollArea*>();
        // Taken in the list's own viewport coordinates. The helper below maps it to the page's
        // viewport on each call, so it follows the page while that scrolls.
        const QRect row = list->visualRect(list->checkModel()->index(last));
        const auto rowInView = [&] {
            const QPoint top = list->viewport()->mapTo(scroll->viewport(), row.topLeft());
            return top.y() >= 0 && top.y() + row.height() <= scroll->viewport()->height();
        };
        QTRY_VERIFY(rowInView());
        pressInWindow(list, Qt::Key_Space);
        QCOMPARE(list->checkModel()->index(last).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // With one service off, the switch for all of them has to go off by itself.
        QVERIFY(!all->isChecked());
        QVERIFY(!m_screen->form().selectedIds.contains(list->checkModel()->keyAt(last)));
        // From the first service, above the view's end: Tab brings the button to that end.
        pressInWindow(list, Qt::Key_Home);
        QTRY_COMPARE(list->currentIndex().row(), 0);
        pressInWindow(list, Qt::Key_Tab);
        auto* sync = field<QPushButton>("syncButton");
        QTRY_COMPARE(keyboardHolder(m_screen), sync);
        // True only if the widget's whole rectangle lies inside the page's viewport, so one cut
        // off at the side fails as well as one cut off at the bottom.
        const auto shownWhole = [scroll](const QWidget* widget) {
            const QRect place(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scroll->viewport()->rect().contains(place);
        };
        QTRY_VERIFY(shownWhole(sync));
        // Starts recording only once the button is in view, so the list holds just the scrolling
        // caused by the save and sync.
        QSignalSpy scrolled(scroll->verticalScrollBar(), &QScrollBar::valueChanged);
        pressInWindow(sync, Qt::Key_Space);
        QTRY_COMPARE(m_screen->message(), kUpdated);
        auto* answer = field<QLabel>("syncMessage");
        // Both must fit at the same time: scrolling down to the result line may not push the
        // button out at the top.
        QTRY_VERIFY(shownWhole(answer) && shownWhole(sync));
        QTRY_COMPARE(keyboardHolder(m_screen), sync);
        QVERIFY(shownWhole(answer));
        // Every place the page stood at meanwhile showed the button.
        const int top = sync->mapTo(scroll->widget(), QPoint(0, 0)).y();
        // A scroll value v shows the heights from v to v plus the viewport's height. With a
        // viewport of 600 and a button 40 high at 1000, the values from 440 to 1000 show it whole.
        for (const QList<QVariant>& place : std::as_const(scrolled)) {
            const int at = place.constFirst().toInt();
            QVERIFY2(at <= top && at + scroll->viewport()->height() >= top + sync->height(),
                     qPrintable(QString::number(at)));
        }
    }

    // Opened over a page (a home tile, or a section chosen in place of another), the screen comes on
    // top whole: the first frame that shows any of it shows the whole form with the values it read,
    // and the keyboard comes to it then.
    void opensWholeOverAPage_data() {
        // False pushes the screen over the page below, true puts it in that page's place.
        QTest::addColumn<bool>("replacing");
        QTest::newRow("pushed") << false;
        QTest::newRow("in place of another section") << true;
    }
    void opensWholeOverAPage() {
        QFETCH(bool, replacing);
        m_rig->save(BookingSettingKey::salonName, "Rose سالن");
        m_navigator = std::make_unique<Navigator>();
        m_navigator->setLongestHold(kWaitLimit);
        auto* below = new QPushButton("below");
        m_navigator->replaceAll(below);
        m_navigator->resize(1180, 700);
        m_navigator->show();
        QVERIFY(waitUntilActive(m_navigator.get()));
        // Puts the keyboard on the page underneath, so the last check proves that it really moved
        // to the new screen.
        below->setFocus(Qt::TabFocusReason);
        m_screen = new OnlineBookingScreen;
        // What its first frame shows.
        struct FirstFrame : QObject {
            OnlineBookingScreen* screen = nullptr;
            // Empty until the first paint, then the verdict on that frame. It is written once, so
            // a later, complete frame cannot cover up an unfinished first one.
            std::optional<bool> whole;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // A filter on the application sees events of objects that are not widgets too, so
                // the type is checked before the cast.
                auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
                // The filter runs before the widget handles its paint event, so what is read here
                // is the state about to be drawn. A paint of any child counts, as it would already
                // show part of the screen.
                if (!whole && event->type() == QEvent::Paint && widget &&
                    (widget == screen || screen->isAncestorOf(widget))) {
                    auto* name = screen->findChild<QLineEdit*>("salonName");
                    // The null check on the name field comes before its text is read, so a form
                    // not yet built gives false and no crash.
                    whole = screen->isLoaded() && screen->findChild<QWidget*>("statusCard") && name &&
                            name->text() == "Rose سالن";
                }
                // Passes the event on, so watching does not disturb the painting.
                return QObject::eventFilter(watched, event);
            }
        } firstFrame;
        firstFrame.screen = m_screen;
        // Installed before the navigator gets the screen, so its first paint cannot slip by.
        qApp->installEventFilter(&firstFrame);
        if (replacing) {
            m_navigator->replaceAll(m_screen);
        } else {
            // The test slot is no coroutine, so a small one awaits the push for it. It starts at
            // once and goes on from the event loop while the test waits below. The navigator and
            // page come in as parameters, not captures, because the lambda object is gone after
            // this statement while the coroutine may still be suspended.
            [](Navigator& navigator, QWidget* page) -> QCoro::Task<> { co_await navigator.push(page); }(
                                                        *m_navigator, m_screen);
        }
        QTRY_VERIFY(firstFrame.whole.has_value());
        qApp->removeEventFilter(&firstFrame);
        QVERIFY(*firstFrame.whole);
        QTRY_VERIFY(m_screen->isAncestorOf(keyboardHolder(m_navigator.get())));
    }

    // Each row keeps one gate shut: no connection saved yet, a link id that differs from the saved
    // one, and booking switched on with no city chosen.
    void automaticSaveWaitsForItsGates_data() {
        QTest::addColumn<QString>("savedSlug");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QString>("typedSlug");
        QTest::newRow("fresh installation") << "" << false << "new-salon";
        QTest::newRow("link id edited") << BookingSyncRig::kSlug << false << "salon-two";
        QTest::newRow("online without a city") << BookingSyncRig::kSlug << true << BookingSyncRig::kSlug;
    }
    void automaticSaveWaitsForItsGates() {
        QFETCH(QString, savedSlug);
        QFETCH(bool, enable);
        QFETCH(QString, typedSlug);
        m_rig->save(BookingSettingKey::slug, savedSlug);
        openScreen();
        if (enable) {
            field<QCheckBox>("bookingEnabled")->setChecked(true);
        }
        // In the last row the id typed is the saved one, so only the missing city holds the save
        // back.
        retype(field("slug"), typedSlug);
        retype(field("deposit"), "1000");
        // Waits until the save timer is no longer pending. Checking earlier would prove nothing,
        // as the save might merely not have come yet.
        QTRY_COMPARE(m_screen->findChild<QTimer*>("autoSave")->isActive(), false);
        QCOMPARE(m_rig->setting(BookingSettingKey::depositAmount), std::nullopt);
        QVERIFY(!m_rig->driver().isRunRequested());
    }

    void saveAndSyncSendsTheWholeForm() {
        openScreen();
        // Spaces go, inside as well as around, and capitals become small: "  My Salon-1 " is sent
        // and stored as "mysalon-1".
        retype(field("slug"), "  My Salon-1 ");
        field<QCheckBox>("bookingEnabled")->setChecked(true);
        choosePlace();
        // The separator is dropped, so the request carries the number 300000.
        retype(field("deposit"), "300,000");
        retype(field("salonName"), "Rose سالن");
        syncNow();
        QTRY_COMPARE(m_screen->message(), kUpdated);
        QVERIFY(!m_screen->isBusy());

        QCOMPARE(m_rig->service().syncs().size(), 1);
        const Json body = *m_rig->service().syncs().first().json;
        QCOMPARE(dumped(body.at("slug")), dumped(Json("mysalon-1")));
        QCOMPARE(dumped(body.at("salon_name")), dumped(Json("Rose سالن")));
        QCOMPARE(dumped(body.at("enabled")), dumped(Json(true)));
        QCOMPARE(dumped(body.at("payment_settings").at("deposit_amount")), dumped(Json(300000)));
        // Compared with the data of the chosen entry, so the test needs no fixed province code.
        QCOMPARE(dumped(body.at("public_profile").at("province_code")),
                 dumped(Json(field<QComboBox>("province")->currentData().toString().toStdString())));
        QCOMPARE(m_rig->setting(BookingSettingKey::slug), QString("mysalon-1"));
        QCOMPARE(m_screen->statusTitle(), QString("وضعیت اتصال"));
        // Only the start is fixed; what follows depends on the time of the sync.
        QVERIFY(m_screen->statusText().startsWith("آخرین همگامسازی: "));

        // Connected: a later edit saves on its own.
        retype(field("accountHolder"), "Sara");
        // No button is pressed this time: the sync stored the link id, so the automatic save may
        // now run.
        QTRY_COMPARE(m_rig->setting(BookingSettingKey::accountHolder), QString("Sara"));
    }

    // Each row breaks one rule and leaves the rest acceptable, so the message tells which check
    // refused. The lengths sit just outside the limits: "a b" comes down to two characters, under
    // the least of 3, and 41 is one over the most of 40.
    void formsTheSyncWouldNotSendAreRefused_data() {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QString>("siteLink");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("message");
        QTest::newRow("short link id") << "a b" << false << ""
                                       << "0"
                                       << "شناسه لینک باید حداقل ۳ حرف انگلیسی/عدد باشد.";
        QTest::newRow("link id over 40") << QString(41, 'a') << false << ""
                                         << "0"
                                         << "شناسه لینک حداکثر ۴۰ حرف انگلیسی/عدد میتواند باشد.";
        QTest::newRow("online without a place")
            << "salon" << true << ""
            << "0"
            << "برای نمایش سالن در فهرست سایت، استان و شهر را انتخاب کنید.";
        QTest::newRow("site link of another scheme")
            << "salon" << false << "ftp://example.com/r"
            << "0"
            << "آدرس سایت باید کامل باشد؛ مثل https://example.com/reserve";
        QTest::newRow("deposit in words") << "salon" << false << ""
                                          << "سیصد هزار"
                                          << "مبلغ بیعانه را به تومان و فقط با رقم وارد کنید.";
    }
    void formsTheSyncWouldNotSendAreRefused() {
        QFETCH(QString, slug);
        QFETCH(bool, enable);
        QFETCH(QString, siteLink);
        QFETCH(QString, deposit);
        QFETCH(QString, message);
        openScreen();
        retype(field("slug"), slug);
        field<QCheckBox>("bookingEnabled")->setChecked(enable);
        retype(field("siteLink"), siteLink);
        retype(field("deposit"), deposit);
        syncNow();
        // Compared without waiting, because the form is checked within the click, before anything
        // is sent.
        QCOMPARE(m_screen->message(), message);
        QVERIFY(!m_screen->isBusy());
        QCOMPARE(m_rig->setting(BookingSettingKey::slug), QString(""));
        // A refused form leaves no trace: the link id is not stored and the service gets no
        // request.
        QVERIFY(m_rig->service().syncs().isEmpty());
    }

    void statusCardTexts_data() {
        // An empty list stands for nothing stored; otherwise all three entries must be given, as
        // the test reads them by index.
        QTest::addColumn<QStringList>("stored");  // last sync, result, error
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("never synced") << QStringList{} << "وضعیت اتصال"
                                      << "هنوز همگامسازی موفقی ثبت نشده است.";
        // A stored value that cannot be read as a time is shown as it stands.
        QTest::newRow("not a time") << QStringList{"دیروز", "", ""} << "وضعیت اتصال"
                                    << "آخرین همگامسازی: دیروز";
        // The date is shown in the Persian calendar: 1 March 2025 is 1403/12/11. The stored result
        // becomes the count of new bookings.
        QTest::newRow("last sync") << QStringList{"2025-03-01T09:05:00.000", "2", ""} << "وضعیت اتصال"
                                   << "آخرین همگامسازی: 1403/12/11 ساعت 09:05 • رزرو جدید: 2";
        // The error wins: the time and count of the last sync are stored as well, yet only the
        // error is shown.
        QTest::newRow("last error") << QStringList{"2025-03-01T09:05:00.000", "2", "سرور در دسترس نیست."}
                                    << "آخرین خطای اتصال"
                                    << "سرور در دسترس نیست.";
    }
    void statusCardTexts() {
        QFETCH(QStringList, stored);
        QFETCH(QString, title);
        QFETCH(QString, text);
        if (!stored.isEmpty()) {
            m_rig->save(BookingSettingKey::lastAutoSync, stored[0]);
            m_rig->save(BookingSettingKey::lastAutoSyncResult, stored[1]);
            m_rig->save(BookingSettingKey::lastAutoSyncError, stored[2]);
        }
        openScreen();
        QCOMPARE(m_screen->statusTitle(), title);
        QCOMPARE(m_screen->statusText(), text);
    }

    void reviewsAreRejectedAndApproved() {
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);
        const Json sara = review("r-1", "Sara");
        const Json nika = review("r-2", "Nika");
        Json failed = review("r-3", "Mahsa");
        // The import error is what sets this report apart: its card offers no approval.
        failed["import_error"] = "این زمان با نوبت دیگری تداخل دارد.";
        // The service is told only of the two reports that the test goes on to answer.
        for (const Json& entry : {sara, nika}) {
            m_rig->service().addPaymentReview(BookingSyncRig::kSlug, entry);
        }
        // The setting holds the text of one JSON array; a braced list of objects builds that
        // array.
        m_rig->save(BookingSettingKey::paymentReviews,
                    QString::fromStdString(Json{sara, nika, failed}.dump()));
        openScreen();
        auto* list = field<BookingReviewList>("reviewList");
        QCOMPARE(list->titles(),
                 (QStringList{"Sara • 300000 تومان", "Nika • 300000 تومان", "Mahsa • 300000 تومان"}));
        // The cards come in the same order as the titles, so index 2 is the failed report.
        const QList<QWidget*> cards = list->findChildren<QWidget*>("reviewCard");
        QVERIFY(!cards[2]->findChild<QToolButton*>("approve"));  // a failed import can only be rejected

        // Dismissing the question changes nothing.
        cards[0]->findChild<QToolButton*>("reject")->click();
        FormDialog* asked = waitForDialog(m_screen);
        QVERIFY(asked);
        asked->reject();
        // The old question has to be gone before the next one is asked, or the next wait could
        // find the dismissed dialog.
        QTRY_VERIFY(m_screen->findChildren<FormDialog*>().isEmpty());
        QVERIFY(!m_screen->isBusy());
        QVERIFY(m_rig->service().rejectedIds().isEmpty());

        // The card found earlier still serves, as dismissing the question left the list alone.
        cards[0]->findChild<QToolButton*>("reject")->click();
        asked = waitForDialog(m_screen);
        QVERIFY(asked);
        QVERIFY(clickButton(asked, "رد درخواست"));
        QTRY_COMPARE(m_rig->service().rejectedIds(), QStringList{"r-1"});
        // Rejecting is followed by a save and sync, and the screen stays busy until that is over
        // too.
        QTRY_VERIFY(!m_screen->isBusy());
        QVERIFY(!list->titles().contains("Sara • 300000 تومان"));
        QCOMPARE(m_screen->message(), kUpdated);  // the follow-up save-and-sync

        // The cards are looked up again because the list has changed since. With Sara's report
        // gone, Nika's is the first, and approving asks no question.
        list->findChildren<QWidget*>("reviewCard").first()->findChild<QToolButton*>("approve")->click();
        QTRY_COMPARE(m_rig->service().approvedIds(), QStringList{"r-2"});
        QTRY_VERIFY(!m_screen->isBusy());
        QVERIFY(!list->titles().contains("Nika • 300000 تومان"));
    }

    // A sync reads the reports waiting for review again: the keyboard on a report's button stays on
    // that report's button, the same reports read again rebuilding nothing, a report come before it
    // leaving it on its own.
    void reviewKeepsTheKeyboardThroughASync_data() {
        QTest::addColumn<bool>("newBefore");
        QTest::newRow("the same reports read again") << false;
        QTest::newRow("a report come before it") << true;
    }
    void reviewKeepsTheKeyboardThroughASync() {
        QFETCH(bool, newBefore);
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);
        const Json sara = review("r-1", "Sara");
        const Json nika = review("r-2", "Nika");
        m_rig->save(BookingSettingKey::paymentReviews, QString::fromStdString(Json{sara, nika}.dump()));
        openScreen();
        auto* list = field<BookingReviewList>("reviewList");
        QTRY_COMPARE(list->titles().size(), 2);
        // Kept to tell later whether this very card survived or another was made for the same
        // report.
        QWidget* nikasCard = list->findChildren<QWidget*>("reviewCard").at(1);
        QVERIFY(waitUntilActive(m_navigator.get()));
        moveKeyboardTo(nikasCard->findChild<QToolButton*>("reject"));

        const Json reports = newBefore ? Json{review("r-3", "Mahsa"), sara, nika} : Json{sara, nika};
        m_rig->save(BookingSettingKey::paymentReviews, QString::fromStdString(reports.dump()));
        // Announces a finished sync without running one, so only the reading again of the reports
        // is tested.
        bookingSyncRevision().publish();
        // With the same two reports the count below is right from the start and would pass at
        // once. Waiting for the database makes sure the second reading has happened.
        QVERIFY(databaseSettled());
        QTRY_COMPARE(list->titles().size(), int(reports.size()));
        const QWidget* holder = m_navigator->focusWidget();
        QVERIFY(holder);
        QCOMPARE(holder->objectName(), QString("reject"));
        // The button alone could belong to any card, so the title next to it proves that it is
        // still Nika's.
        QCOMPARE(holder->parentWidget()->findChild<QLabel*>("reviewTitle")->property("title").toString(),
                 QString("Nika • 300000 تومان"));
        // Same reports, same card; a new report before it, a new card. The old pointer is only
        // compared, never followed, since its card may be gone by now.
        QCOMPARE(holder->parentWidget() == nikasCard, !newBefore);
    }

    // Where ownLink is false, the customer link falls back to the direct booking page instead of
    // the typed address.
    void customerLinkOffersOnlyWebPages_data() {
        QTest::addColumn<QString>("siteLink");
        QTest::addColumn<bool>("ownLink");
        QTest::newRow("https page") << "https://rose.example/reserve" << true;
        QTest::newRow("no scheme") << "rose.example/reserve" << false;
        QTest::newRow("ftp") << "ftp://rose.example/reserve" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
    }
    void customerLinkOffersOnlyWebPages() {
        QFETCH(QString, siteLink);
        QFETCH(bool, ownLink);
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);
        openScreen();
        const QString direct = m_rig->service().origin().toString() + "/book/" + BookingSyncRig::kSlug;
        QCOMPARE(field<QLabel>("workerLink")->text(), direct);
        retype(field("siteLink"), siteLink);
        // The label follows the typing at once, without a save.
        QCOMPARE(field<QLabel>("customerLink")->text(), ownLink ? siteLink : direct);
        field<QPushButton>("openCustomerLink")->click();
        // The button has to open the same address the label shows, and open it exactly once.
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(ownLink ? siteLink : direct)});
    }

    void shortLinkIdDisablesOpeningAndSharing() {
        openScreen();
        retype(field("slug"), "ab");
        // Two characters are one short of the least, yet the link is still shown; only opening and
        // sharing it are switched off.
        QCOMPARE(field<QLabel>("workerLink")->text(), m_rig->service().origin().toString() + "/book/ab");
        QVERIFY(!field<QPushButton>("openWorkerLink")->isEnabled());
        QVERIFY(!field<QPushButton>("shareWorkerLink")->isEnabled());
    }

    void editsDuringASaveAndSyncAreSavedAfterIt() {
        openScreen();
        retype(field("slug"), BookingSyncRig::kSlug);
        // The booking service answers late and refuses, so the screen stays busy meanwhile.
        m_rig->service().scriptSyncReplies(
            {FakeReply::json(Json{{"ok", false}, {"message", "سرویس رزرو در دسترس نیست."}}, 503)
                 .after(1500ms)});
        // The reply is scripted before the click, so the 1.5 seconds of waiting leave room for the
        // edit below.
        syncNow();
        QVERIFY(m_screen->isBusy());
        retype(field("accountHolder"), "Sara");
        QTRY_VERIFY(!m_screen->isBusy());
        // A refused sync puts the same words in the result line and on the status card.
        QCOMPARE(m_screen->message(), m_screen->statusText());
        QCOMPARE(m_screen->statusTitle(), QString("آخرین خطای اتصال"));
        // The edit made while the screen was busy is not lost, even though that sync failed.
        QTRY_COMPARE(m_rig->setting(BookingSettingKey::accountHolder), QString("Sara"));
    }

    void closingSavesOnceMore() {
        m_rig->save(BookingSettingKey::slug, BookingSyncRig::kSlug);
        openScreen();
        retype(field("iban"), "IR123");
        // Takes the screen away with the save still pending. From here only the rig may be asked,
        // as the screen pointer is stale.
        m_navigator.reset();  // before the wait ends
        QTRY_COMPARE(m_rig->setting(BookingSettingKey::iban), QString("IR123"));
        QTRY_VERIFY(m_rig->service().syncs().size() >= 1);
    }
};

// The test class sits in a .cpp file, so the moc output is included by hand, after the class it
// describes.
VYR_TEST_MAIN(OnlineBookingScreenTest)
#include "tst_online_booking_screen.moc"
