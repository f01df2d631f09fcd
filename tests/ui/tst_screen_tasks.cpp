#include <qcoro/qcorotimer.h>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <future>
#include <memory>

#include "core/app_error.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "support/scoped_app_database.h"
#include "support/test_main.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

namespace {

// Rows enough that a stop comes while they are read.
const QString kManyRows = QStringLiteral(
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) SELECT x FROM n");
constexpr qint64 kManyRowCount = 100000;

QCoro::Task<> failingTask(std::shared_ptr<bool> started) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *started = true;
    throw AppError::state(QStringLiteral("نشد"));
}

}  // namespace

// The screen scaffolding: no error of a task started from a signal is lost, only the latest load
// of a screen that is still there is shown, and a failed write does not reload.
class ScreenTasksTest : public QObject {
    Q_OBJECT

private slots:
    void errorEscapingAStartedTaskIsShown() {
        QWidget screen;
        screen.show();
        startTask(&screen, failingTask(std::make_shared<bool>()));
        QTRY_COMPARE(currentSnackBarText(&screen), QStringLiteral("Bad state: نشد"));
    }

    void errorOfATaskWhoseScreenIsGoneIsLogged() {
        auto failed = std::make_shared<bool>(false);
        auto* screen = new QWidget;
        startTask(screen, failingTask(failed));
        delete screen;
        QTest::ignoreMessage(QtWarningMsg, "Bad state: نشد");
        QTRY_VERIFY(*failed);
    }

    void onlyTheLatestLoadIsShown() {
        ScopedAppDatabase db;
        SalonSettings(db.store()).saveSetting(QStringLiteral("k"), QStringLiteral("v"));
        QWidget screen;
        auto* request = new LatestRequest(&screen);
        QStringList shown;
        QStringList failures;
        // The racing reads wait until every load they race has started (or its screen has gone): a
        // read that answered at once would otherwise be shown before the next load began.
        std::promise<void> started;
        const std::shared_future<void> allStarted = started.get_future().share();
        const auto read = [allStarted](AppDatabase& store) {
            allStarted.wait();
            return SalonSettings(store).setting(QStringLiteral("k"));
        };
        const auto show = [&shown](const std::optional<QString>& value) { shown << value.value_or("-"); };
        const auto fail = [&failures](const QString& text) { failures << text; };
        QCoro::Task<> first = loadLatest(request, read, show, fail);
        QCoro::Task<> second = loadLatest(
            request,
            [allStarted](AppDatabase&) -> std::optional<QString> {
                allStarted.wait();
                throw AppError::state(QStringLiteral("خطا"));
            },
            show, fail);
        QCoro::Task<> third = loadLatest(request, read, show, fail);
        started.set_value();
        QTRY_COMPARE(shown, QStringList{"v"});
        QVERIFY(failures.isEmpty());  // the failed load was stale

        QCoro::Task<> failing = loadLatest(
            request,
            [](AppDatabase&) -> std::optional<QString> { throw AppError::state(QStringLiteral("خطا")); },
            show, fail);
        QTRY_COMPARE(failures, QStringList{"Bad state: خطا"});

        // The screen goes while its load runs: nothing is shown.
        std::promise<void> goneAlready;
        const std::shared_future<void> screenGone = goneAlready.get_future().share();
        auto* gone = new QWidget;
        auto* goneRequest = new LatestRequest(gone);
        QCoro::Task<> orphan = loadLatest(
            goneRequest,
            [screenGone](AppDatabase& store) {
                screenGone.wait();
                return SalonSettings(store).setting(QStringLiteral("k"));
            },
            show, fail);
        delete gone;
        goneAlready.set_value();
        QCoro::Task<> last = loadLatest(request, read, show, fail);
        QTRY_COMPARE(shown, (QStringList{"v", "v"}));
        QCOMPARE(failures.size(), 1);
    }

    // A load made stale while its read runs (by a newer load, its screen going, or made stale at
    // once) stops that read and shows nothing, neither rows nor an error, and the store answers the
    // next load. A write under way is never stopped: it lands, and its work goes on to its end.
    void staleLoadStopsItsRead_data() {
        QTest::addColumn<QString>("staleBy");
        QTest::addColumn<bool>("writesFirst");
        QTest::newRow("a newer load") << "newer" << false;
        QTest::newRow("its screen going") << "gone" << false;
        QTest::newRow("made stale") << "invalidated" << false;
        QTest::newRow("a newer load, after a write") << "newer" << true;
    }
    void staleLoadStopsItsRead() {
        QFETCH(QString, staleBy);
        QFETCH(bool, writesFirst);
        ScopedAppDatabase db;
        SalonSettings(db.store()).saveSetting(QStringLiteral("k"), QStringLiteral("v"));
        auto* screen = new QWidget;
        auto* request = new LatestRequest(screen);
        QStringList shown;
        QStringList failures;
        const auto show = [&shown](const std::optional<QString>& value) { shown << value.value_or("-"); };
        const auto fail = [&failures](const QString& text) { failures << text; };
        const auto readK = [](AppDatabase& store) {
            return SalonSettings(store).setting(QStringLiteral("k"));
        };

        std::promise<void> madeStale;
        const std::shared_future<void> staleNow = madeStale.get_future().share();
        auto reading = std::make_shared<std::atomic<bool>>(false);
        auto rowsRead = std::make_shared<std::atomic<qint64>>(-1);
        QCoro::Task<> stale = loadLatest(
            request,
            [=](AppDatabase& store) -> std::optional<QString> {
                if (writesFirst) {
                    SalonSettings(store).saveSetting(QStringLiteral("w"), QStringLiteral("1"));
                }
                qint64 rows = 0;
                try {
                    store.database()->rawQueryCursor(kManyRows, {}, [&](const RowCursor&) {
                        if (rows++ == 0) {
                            *reading = true;
                            staleNow.wait();
                        }
                    });
                } catch (...) {
                    *rowsRead = rows;
                    throw;
                }
                *rowsRead = rows;
                return QString::number(rows);
            },
            show, fail);
        QTRY_VERIFY(*reading);
        std::optional<QCoro::Task<>> newer;
        if (staleBy == "newer") {
            newer.emplace(loadLatest(request, readK, show, fail));
        } else if (staleBy == "gone") {
            delete std::exchange(screen, new QWidget);
            request = new LatestRequest(screen);
        } else {
            request->invalidate();
        }
        madeStale.set_value();
        QTRY_VERIFY(*rowsRead >= 0);
        QCOMPARE(*rowsRead < kManyRowCount, !writesFirst);
        if (!newer) {
            newer.emplace(loadLatest(request, readK, show, fail));
        }
        QTRY_COMPARE(shown, QStringList{"v"});
        QVERIFY(failures.isEmpty());
        QCOMPARE(SalonSettings(db.store()).setting(QStringLiteral("w")),
                 writesFirst ? std::optional<QString>("1") : std::nullopt);
        delete screen;
    }

    // The answer shown is the only holder of its rows: the future it came in, deleted later on the
    // window's thread, would otherwise free a large answer there once the screen lets it go.
    void aShownAnswerIsNotHeldByItsFuture() {
        ScopedAppDatabase db;
        QWidget screen;
        auto* request = new LatestRequest(&screen);
        std::optional<bool> alone;
        QCoro::Task<> load = loadLatest(
            request, [](AppDatabase&) { return QList<int>(1000, 7); },
            [&alone](QList<int> rows) { alone = rows.isDetached() && rows.size() == 1000; },
            [](const QString&) {});
        QTRY_VERIFY(alone.has_value());
        QVERIFY(*alone);
    }

    void writeReloadsOnlyWhenWritten() {
        ScopedAppDatabase db;
        QWidget screen;
        int reloads = 0;
        std::optional<std::optional<QString>> outcome;
        const auto record = [&outcome](QCoro::Task<std::optional<QString>> task) -> QCoro::Task<> {
            outcome = co_await std::move(task);
        };
        QCoro::Task<> written = record(writeThenReload(
            &screen,
            [](AppDatabase& store) {
                SalonSettings(store).saveSetting(QStringLiteral("k"), QStringLiteral("1"));
            },
            [&reloads] { ++reloads; }));
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, std::optional<QString>());
        QCOMPARE(reloads, 1);

        outcome.reset();
        QCoro::Task<> refused = record(writeThenReload(
            &screen, [](AppDatabase&) { throw AppError::argument(QStringLiteral("نادرست")); },
            [&reloads] { ++reloads; }));
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, std::optional<QString>(QStringLiteral("Invalid argument(s): نادرست")));
        QCOMPARE(reloads, 1);
    }
};

VYR_TEST_MAIN(ScreenTasksTest)
#include "tst_screen_tasks.moc"
