#include "opening_stall.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "core/clock.h"
#include "core/memory_reuse.h"
#include "data/app_database.h"
#include "data/sql/database_factory.h"
#include "data/sql/sqlite_database_factory.h"
#include "median.h"
#include "salon_generator.h"
#include "services/mode_context.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace bench {

namespace {

// A screen counts as opened once no database call has run for this long and no work of the store
// is under way (its answers made and shown).
constexpr qint64 kQuietMs = 400;
// A screen whose loads run longer is reported as such, its stall so far beside it. The limit leaves
// room for the slow open-debts read, so that the stall of showing its answer is measured too.
constexpr qint64 kOpenLimitMs = 30000;

}  // namespace

// Passes every call on to the SQLite factory and notes whether one is under way and when the
// last one ended, so the watch knows when a screen's loads are over.
class WatchedFactory : public DatabaseFactory {
public:
    explicit WatchedFactory(std::shared_ptr<DatabaseFactory> inner) : m_inner(std::move(inner)) {
        m_clock.start();
    }
    Json invokeMethod(const QString& method, const Json& arguments) override {
        const Call call(*this);
        return m_inner->invokeMethod(method, arguments);
    }
    void queryEach(const Json& arguments, const RowSink& onRow) override {
        const Call call(*this);
        m_inner->queryEach(arguments, onRow);
    }
    // Whether no call has run for kQuietMs.
    bool quiet() const { return m_running == 0 && m_clock.elapsed() - m_lastEnd >= kQuietMs; }

private:
    struct Call {
        explicit Call(WatchedFactory& factory) : f(factory) { ++f.m_running; }
        ~Call() {
            f.m_lastEnd = f.m_clock.elapsed();
            --f.m_running;
        }
        WatchedFactory& f;
    };

    std::shared_ptr<DatabaseFactory> m_inner;
    QElapsedTimer m_clock;
    std::atomic<int> m_running{0};
    std::atomic<qint64> m_lastEnd{0};
};

void prepareProcess() {
    keepFreedMemoryForReuse();
    qputenv("TZ", "Asia/Tehran");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

bool TracingApplication::notify(QObject* receiver, QEvent* event) {
    if (!tracing) {
        return QApplication::notify(receiver, event);
    }
    // Noted before: the event may delete its receiver.
    const QEvent::Type type = event->type();
    const char* const kind = receiver->metaObject()->className();
    const QString name = receiver->objectName();
    QElapsedTimer clock;
    clock.start();
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    if (const qint64 ms = clock.elapsed(); ms >= tracedMs) {
        std::fprintf(stderr, "%*s%lld ms: event %d to %s \"%s\"\n", 2 * m_depth, "", ms, int(type), kind,
                     qPrintable(name));
    }
    return handled;
}

void row(const QByteArray& name, double value, const char* goal, bool met) {
    std::printf("| %s | %.1f | %s | %s |\n", name.constData(), value, goal, met ? "ok" : "MISSED");
    std::fflush(stdout);
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event) {
    painted = painted || event->type() == QEvent::Paint;
    return QObject::eventFilter(watched, event);
}

StallWatch::StallWatch() {
    m_ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
}

void StallWatch::start() {
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_ticker.start(1);
}

bool StallWatch::runUntil(const std::function<bool()>& ready, qint64 limitMs) {
    while (!ready()) {
        if (m_clock.elapsed() > limitMs) {
            return false;
        }
        turn();
    }
    return true;
}

void StallWatch::turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // As the application's own loop does on each turn; processEvents() alone leaves them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tick();
}

double StallWatch::longestMs() {
    m_ticker.stop();
    return double(m_longest) / 1e6;
}

double longestStallMs(const std::function<bool()>& done, const std::function<void()>& start, qint64 limitMs) {
    StallWatch watch;
    watch.start();
    if (start) {
        QTimer::singleShot(0, start);
    }
    watch.runUntil(done, limitMs);
    return watch.longestMs();
}

void StallWatch::tick() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
}

ScreenSalon::ScreenSalon() {
    const QString folder = QStringLiteral(VYR_BENCH_DATA_DIR);
    ensureSalon(path(), kFiveYears);
    m_clock = std::make_unique<PinnedClock>(QDateTime(today(), QTime(10, 0)));
    m_factory = std::make_shared<WatchedFactory>(std::make_shared<SqliteDatabaseFactory>(folder));
    DatabaseFactory::setDefaultFactory(m_factory);
    m_context = std::make_unique<ModeContext>(AppMode::Local, path());
    ModeContext::install(*m_context);
    ModeContext::run(AppMode::Local);
    AppTheme::light(AppMode::Local).apply();
}

ScreenSalon::~ScreenSalon() = default;

QString ScreenSalon::path() const {
    return QDir(QStringLiteral(VYR_BENCH_DATA_DIR)).filePath(QStringLiteral("salon_bench.db"));
}

bool ScreenSalon::settled() const {
    return m_factory->quiet() && AppDatabase::instance().idle();
}

void ScreenSalon::settle() {
    StallWatch().runUntil([this] { return settled(); }, kOpenLimitMs);
}

bool ScreenSalon::leave(Navigator& navigator, const QPointer<QWidget>& page, StallWatch& watch) {
    watch.start();
    navigator.replaceAll(new QWidget);
    return watch.runUntil([&] { return !page && QThreadPool::globalInstance()->waitForDone(0) && settled(); },
                          kOpenLimitMs);
}

bool ScreenSalon::timeOpening(const QByteArray& name, const std::function<QWidget*()>& build,
                              const std::function<void(QWidget*)>& act) {
    std::vector<double> steps;
    std::vector<double> leavings;
    bool ended = true;
    for (int run = 0; run <= kRuns && ended; ++run) {
        // In place of a page shown before, as the shell opens a section: a page made in steps is
        // made under it, and the stall of coming on top whole counts too.
        Navigator navigator;
        navigator.replaceAll(new QWidget);
        navigator.resize(1180, 700);
        navigator.show();
        QCoreApplication::processEvents();
        StallWatch watch;
        const auto loaded = [&] { return watch.elapsedMs() > kQuietMs && settled(); };
        watch.start();
        const QPointer<QWidget> page = build();
        navigator.replaceAll(page);
        ended = watch.runUntil(loaded, kOpenLimitMs);
        if (act && ended) {
            watch.start();
            act(page);
            ended = watch.runUntil(loaded, kOpenLimitMs);
        }
        const double step = watch.longestMs();
        double leaving = 0;
        if (ended) {
            ended = leave(navigator, page, watch);
            leaving = watch.longestMs();
        }
        if (run > 0 || !ended) {
            steps.push_back(step);
            leavings.push_back(leaving);
        }
    }
    const double step = median(steps);
    const double leaving = median(leavings);
    const bool met = ended && step <= kStallGoalMs && leaving <= kStallGoalMs;
    std::printf("| %s | %.1f | %.1f | <= 16 ms | %s |\n",
                (name + (ended ? "" : " (loads still running after 30 s)")).constData(), step, leaving,
                met ? "ok" : "MISSED");
    std::fflush(stdout);
    return met;
}

}  // namespace bench
