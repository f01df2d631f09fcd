/*
 * Tests the list of services and its create and edit dialog, from the click to the stored row.
 * init() fills a fresh store with three services, two active and one not. A test opens the screen
 * in a Navigator, works the dialog or a row's menu, then compares the tiles, the row read back
 * through Catalogue and whether a booking sync was requested. Saves and reloads end after the
 * click, so tests poll for a visible sign before reading the store. The sync service is one shared
 * instance and is therefore stopped before and after each test.
 */
#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

#include "core/records.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/sql/sql_database.h"
#include "screens/catalogue/service_dialog.h"
#include "screens/catalogue/service_materials_screen.h"
#include "screens/catalogue/services_screen.h"
#include "services/automatic_booking_sync_service.h"
#include "support/keyboard_walk.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "support/test_main.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

namespace {

// What a data row expects to find stored. It travels in a std::optional, where empty means that
// nothing may be saved.
struct Stored {
    QString title;
    QString category;
    qint64 price = 0;
    qint64 minutes = 0;
};

}  // namespace

// Has to stand at global scope because the macro specialises a Qt template, although the type
// itself lives in the unnamed namespace.
Q_DECLARE_METATYPE(Stored)

class ServicesScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedAppDatabase> m_db;
    std::unique_ptr<Navigator> m_navigator;
    ServicesScreen* m_screen = nullptr;

    AppDatabase& db() { return m_db->store(); }
    AutomaticBookingSyncService& sync() { return AutomaticBookingSyncService::instance(); }

    // The screen becomes the only page, so the depth is 1 and a page pushed from a menu makes it
    // 2. Loading is not awaited here; tests poll the tiles first.
    void openScreen() {
        m_navigator = std::make_unique<Navigator>();
        m_screen = new ServicesScreen;
        m_navigator->replaceAll(m_screen);
        m_navigator->resize(800, 600);
        m_navigator->show();
    }
    // The service with the title, as stored.
    std::optional<SalonService> service(const QString& title) {
        // Reads the store anew at each call and hands out a copy, so a service fetched before a
        // change keeps its old values.
        for (const SalonService& s : Catalogue(db()).services()) {
            if (s.title() == title) {
                return s;
            }
        }
        return std::nullopt;
    }
    QLineEdit* field(FormDialog* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

    // The order expected on the screen: the two active services, then the inactive one.
    const QStringList kSeeded = {"کوتاهی مو", "مانیکور", "کراتین"};
    // Taken from the dialog, so it follows a new wording there. The two sentences below are
    // spelled out and have to be changed by hand.
    const QString kUnreadablePrice = ServiceDialog::unreadablePriceSentence();
    const QString kNegativePrice = "قیمت نمیتواند منفی باشد.";
    const QString kBadDuration = "مدت را به دقیقه، از ۱ تا ۱۴۴۰ (یک شبانهروز)، بنویسید، مانند 45.";

private slots:
    // stop() comes last, so that no request left over from seeding can make a later
    // isRunRequested() true.
    void init() {
        m_db = std::make_unique<ScopedAppDatabase>();
        Catalogue(db()).addService(SalonService("کوتاهی مو", "مو", 350000, 45, true));
        Catalogue(db()).addService(SalonService("مانیکور", "ناخن", 280000, 40, true));
        Catalogue(db()).addService(SalonService("کراتین", "مو", 2500000, 180, false));
        sync().stop();
    }
    // The navigator and its pages go before the store they read from.
    void cleanup() {
        m_navigator.reset();
        m_db.reset();
        sync().stop();
    }

    void listsEveryServiceActiveFirst() {
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);
        QCOMPARE(tileSubtitle(m_screen, "کوتاهی مو"), QString("مو • 45 دقیقه"));
        // The second entry offers the opposite of the present state: withdraw for an active
        // service, return for an inactive one. The parentheses around QStringList keep the macro
        // from splitting it at its commas.
        QCOMPARE(menuLabels(menuOf(m_screen, "کوتاهی مو")),
                 (QStringList{"مواد مصرفی خدمت (اختیاری)", "غیرفعال کردن"}));
        QCOMPARE(menuLabels(menuOf(m_screen, "کراتین")),
                 (QStringList{"مواد مصرفی خدمت (اختیاری)", "فعال کردن"}));

        QVERIFY(chooseMenuEntry(menuOf(m_screen, "مانیکور"), "materials"));
        QTRY_COMPARE(m_navigator->depth(), 2);
        QVERIFY(qobject_cast<ServiceMaterialsScreen*>(m_navigator->currentPage()));
        QCOMPARE(topPageTitle(m_navigator.get()), QString("مواد مصرفی (اختیاری) • مانیکور"));
    }

    void emptyCatalogue() {
        // Done before the screen opens, so that its first load already finds no services.
        db().database()->execute("DELETE FROM services");
        openScreen();
        auto* placeholder = m_screen->findChild<PlaceholderView*>("servicePlaceholder");
        QTRY_COMPARE(placeholder->message(), ServicesScreen::emptySentence());
        QVERIFY(tileTitles(m_screen).isEmpty());
    }

    // Three outcomes are possible. A value in `stored` means saved; none, with a refusal, means
    // the dialog stays open with that sentence; neither means it closes without saving, as for a
    // blank title. Input is tidied on the way: " شینیون " loses its spaces, a blank category
    // becomes سایر, 150,000 becomes 150000 and an empty duration becomes 60.
    void newService_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<std::optional<Stored>>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("commas removed, empty category and duration")
            << " شینیون "
            << "  "
            << "150,000"
            << "" << std::optional<Stored>({"شینیون", "سایر", 150000, 60}) << "";
        QTest::newRow("persian digits")
            << "Nail art"
            << "ناخن"
            << "۱۵۰۰۰۰"
            << "۴۵" << std::optional<Stored>({"Nail art", "ناخن", 150000, 45}) << "";
        // The price is grouped with ٬ instead of a comma, and the duration is in Arabic-Indic
        // digits, which are other characters than the Persian digits of the row above.
        QTest::newRow("persian grouped price")
            << "OPI لاک ژل"
            << "ناخن"
            << "۱۵۰٬۰۰۰"
            << "٣٠" << std::optional<Stored>({"OPI لاک ژل", "ناخن", 150000, 30}) << "";
        QTest::newRow("letters refused") << "X"
                                         << "پوست"
                                         << "صد هزار"
                                         << "30" << std::optional<Stored>() << kUnreadablePrice;
        // The blanks around -5 do not matter: it is read as a number and refused for its sign,
        // with a different sentence from unreadable text.
        QTest::newRow("negative refused") << "X"
                                          << "پوست"
                                          << " -5 "
                                          << "30" << std::optional<Stored>() << kNegativePrice;
        QTest::newRow("zero duration refused") << "X"
                                               << "پوست"
                                               << "1000"
                                               << "0" << std::optional<Stored>() << kBadDuration;
        // 24 × 60 = 1440 minutes is the longest duration accepted. The neighbouring rows lie just
        // outside the range, with 0 and 1441.
        QTest::newRow("a whole day") << "عروس"
                                     << "مو"
                                     << "1000"
                                     << "1440" << std::optional<Stored>({"عروس", "مو", 1000, 1440}) << "";
        QTest::newRow("longer than a day refused") << "X"
                                                   << "پوست"
                                                   << "1000"
                                                   << "1441" << std::optional<Stored>() << kBadDuration;
        QTest::newRow("blank title saves nothing") << "   "
                                                   << "مو"
                                                   << "1000"
                                                   << "60" << std::optional<Stored>() << "";
    }
    void newService() {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, price);
        QFETCH(QString, minutes);
        QFETCH(std::optional<Stored>, stored);
        QFETCH(QString, refusal);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);

        clickOn(m_screen->findChild<QWidget*>("newServiceButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("خدمت جدید"));
        QCOMPARE(field(dialog, "serviceDuration")->text(), QString("60"));
        QCOMPARE(field(dialog, "serviceCategory")->placeholderText(), QString("مثلاً مو، ناخن یا پوست"));
        typeText(field(dialog, "serviceTitle"), title);
        typeText(field(dialog, "serviceCategory"), category);
        typeText(field(dialog, "servicePrice"), price);
        // The field already holds 60, so its text has to be replaced; typing 45 after it would
        // give 6045.
        retype(field(dialog, "serviceDuration"), minutes);
        QVERIFY(clickButton(dialog, "ذخیره"));

        if (!refusal.isEmpty()) {
            QTRY_COMPARE(dialog->error(), refusal);
            QVERIFY(dialog->isVisible());
            // A refused dialog stays until cancelled. Once closed, it shares the checks below with
            // the blank-title row.
            QVERIFY(clickButton(dialog, "انصراف"));
        }
        if (!stored) {
            QTRY_VERIFY(!m_screen->findChild<FormDialog*>());
            // Pending database work is awaited before counting, so that a service saved by mistake
            // would be seen. Three is the seeded number.
            QVERIFY(databaseSettled());
            QCOMPARE(Catalogue(db()).services().size(), 3);
            QVERIFY(!sync().isRunRequested());
            return;
        }
        QTRY_COMPARE(tileTitles(m_screen).size(), 4);
        // Looked up by the expected title, so the lookup fails if the blanks around the typed one
        // were stored too.
        const std::optional<SalonService> added = service(stored->title);
        QVERIFY(added);
        QCOMPARE(added->category(), stored->category);
        QCOMPARE(added->price(), stored->price);
        QCOMPARE(added->durationMinutes(), stored->minutes);
        QVERIFY(added->active());
        QVERIFY(sync().isRunRequested());
        QCOMPARE(tileSubtitle(m_screen, stored->title),
                 QString("%1 • %2 دقیقه").arg(stored->category).arg(stored->minutes));
    }

    // The new-service dialog from the keyboard: the title takes what is typed at once, Tab follows
    // the fields as shown, then the buttons.
    void newServiceFromTheKeyboard() {
        // Right to left, as the program runs.
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        // The direction belongs to the whole application, so the guard restores it even when a
        // failed check leaves the test early.
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);
        clickOn(m_screen->findChild<QWidget*>("newServiceButton"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QVERIFY(waitUntilActive(dialog));
        QCOMPARE(keyboardHolder(dialog), field(dialog, "serviceTitle"));
        // Nothing in the dialog is clicked beforehand, so the title must hold the focus from the
        // start. The text contains a space, which would press a focused button; the dialog must
        // still be open afterwards.
        typeIntoWindow(dialog, "ab cd");
        QCOMPARE(field(dialog, "serviceTitle")->text(), QString("ab cd"));
        QVERIFY(dialog->isVisible());
        const QString mismatch = tabOrderMismatch(dialog);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(tabStopsInReadingOrder(dialog).size(), 6);  // four fields and two buttons
        pressInWindow(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!m_screen->findChild<FormDialog*>());
    }

    // What cannot be stored as typed keeps the dialog open with a sentence.
    void editService_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<std::optional<Stored>>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("grouped price")
            << "کوتاهی مو"
            << "مو"
            << "150,000"
            << "30" << std::optional<Stored>({"کوتاهی مو", "مو", 150000, 30}) << "";
        QTest::newRow("empty category and price")
            << "کوتاهی مو"
            << ""
            << ""
            << "45" << std::optional<Stored>({"کوتاهی مو", "سایر", 0, 45}) << "";
        QTest::newRow("persian digits")
            << "کوتاهی مو"
            << "مو"
            << "۱۵۰۰۰۰"
            << "۴۵" << std::optional<Stored>({"کوتاهی مو", "مو", 150000, 45}) << "";
        QTest::newRow("empty title refused") << ""
                                             << "مو"
                                             << "350000"
                                             << "45" << std::optional<Stored>() << "عنوان خدمت را بنویسید.";
        QTest::newRow("decimal price refused") << "کوتاهی مو"
                                               << "مو"
                                               << "1.5"
                                               << "45" << std::optional<Stored>() << kUnreadablePrice;
        QTest::newRow("negative duration refused") << "کوتاهی مو"
                                                   << "مو"
                                                   << "350000"
                                                   << "-45" << std::optional<Stored>() << kBadDuration;
    }
    void editService() {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, price);
        QFETCH(QString, minutes);
        QFETCH(std::optional<Stored>, stored);
        QFETCH(QString, refusal);
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);
        // Compared after the save, to show that the same row was changed and not replaced by a new
        // one.
        const qint64 id = *service("کوتاهی مو")->id();

        QVERIFY(clickTile(m_screen, "کوتاهی مو"));
        FormDialog* dialog = waitForDialog(m_screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("ویرایش خدمت"));
        QCOMPARE(field(dialog, "servicePrice")->text(), QString("350000"));
        QCOMPARE(field(dialog, "serviceDuration")->text(), QString("45"));
        // The dialog opens with the service's present values, so the fields are overwritten and
        // not just typed into.
        retype(field(dialog, "serviceTitle"), title);
        retype(field(dialog, "serviceCategory"), category);
        retype(field(dialog, "servicePrice"), price);
        retype(field(dialog, "serviceDuration"), minutes);
        QVERIFY(clickButton(dialog, "ذخیره"));

        // In this table a row without a stored value always has a refusal, so the sentence can be
        // awaited directly. The dialog is then cancelled and the seeded price must still be there.
        if (!stored) {
            QTRY_COMPARE(dialog->error(), refusal);
            QVERIFY(dialog->isVisible());
            QVERIFY(clickButton(dialog, "انصراف"));
            QTRY_VERIFY(!m_screen->findChild<FormDialog*>());
            QVERIFY(databaseSettled());
            QCOMPARE(service("کوتاهی مو")->price(), 350000);
            QVERIFY(!sync().isRunRequested());
            return;
        }
        // The saved rows all keep their title, so the tiles cannot tell when the save is done. The
        // sync request can, and the store is read only after it.
        QTRY_VERIFY(sync().isRunRequested());
        const std::optional<SalonService> edited = service(stored->title);
        QVERIFY(edited);
        QCOMPARE(*edited->id(), id);
        QCOMPARE(edited->category(), stored->category);
        QCOMPARE(edited->price(), stored->price);
        QCOMPARE(edited->durationMinutes(), stored->minutes);
        QVERIFY(edited->active());
        QTRY_VERIFY(tileTitles(m_screen).contains(stored->title));
    }

    void withdrawAndReturn() {
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);

        QVERIFY(chooseMenuEntry(menuOf(m_screen, "کوتاهی مو"), "deactivate"));
        // The withdrawn service moves behind کراتین, which was inactive already, although it was
        // added before it.
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"مانیکور", "کراتین", "کوتاهی مو"}));
        const SalonService withdrawn = *service("کوتاهی مو");
        QVERIFY(!withdrawn.active());
        QCOMPARE(withdrawn.price(), 350000);
        QCOMPARE(withdrawn.durationMinutes(), 45);
        QVERIFY(sync().isRunRequested());
        const RowMenu menu = menuOf(m_screen, "کوتاهی مو");
        // value(1) is the second entry; a shorter menu would give an empty text and fail the
        // comparison.
        QCOMPARE(menuLabels(menu).value(1), QString("فعال کردن"));

        // Clears the request made by withdrawing, so that the last check can be met only by the
        // activation.
        sync().stop();
        QVERIFY(chooseMenuEntry(menu, "activate"));
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);
        QVERIFY(service("کوتاهی مو")->active());
        QVERIFY(sync().isRunRequested());
    }

    // A service's menu opened while the service is offered, then it is withdrawn elsewhere:
    // "غیرفعال کردن" chosen on the stale list is refused with a sentence, asks for no sync, and the
    // list shows the service as it stands; what else the service holds stays as stored.
    void withdrawnElsewhereIsRefused() {
        openScreen();
        QTRY_COMPARE(tileTitles(m_screen), kSeeded);
        auto* list = m_screen->findChild<TileListView*>();
        // Row 0 is کوتاهی مو, the first of kSeeded. The menu stays open while the store changes,
        // and the entry is later chosen from that same menu.
        QVERIFY(clickRowButton(list, 0));
        QTRY_VERIFY(list->rowMenu()->isVisible());
        QCOMPARE(list->rowMenu()->actions().constLast()->text(), QString("غیرفعال کردن"));

        const qint64 id = *service("کوتاهی مو")->id();
        // Writes past the screen, which keeps its old list and menu. The price goes from 350000 to
        // 400000 too, so the check below can tell whether the refused action wrote old values
        // back.
        Catalogue(db()).updateService(SalonService("کوتاهی مو", "مو", 400000, 45, false, id));
        QVERIFY(chooseShownEntry(list->rowMenu(), "deactivate"));
        QTRY_COMPARE(currentSnackBarText(m_screen), QString("این خدمت در حال حاضر غیرفعال است."));
        QTRY_COMPARE(tileTitles(m_screen), (QStringList{"مانیکور", "کراتین", "کوتاهی مو"}));
        QCOMPARE(menuLabels(menuOf(m_screen, "کوتاهی مو")).value(1), QString("فعال کردن"));
        QVERIFY(!service("کوتاهی مو")->active());
        QCOMPARE(service("کوتاهی مو")->price(), 400000);
        // Neither the direct write nor the refused choice may leave a sync request behind.
        QVERIFY(!sync().isRunRequested());
    }
};

VYR_TEST_MAIN(ServicesScreenTest)
#include "tst_services_screen.moc"
