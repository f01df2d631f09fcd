// The long lists whose rows grow with the salon, on the five-year salon, offscreen at 1180 x 700, each
// opened for the entity with the most rows:
// - End pressed on the list's first card that takes the keyboard: the time until the last row's card
//   is made and stands in the view (goal: under 100 ms), and the longest UI-thread stall meanwhile,
//   the frame that paints it included (one frame, 16 ms);
// - the same after the scroll bar is set to its end, as a drag to the bottom leaves it;
// - in a list of 5,000 rows or more, Down held from the first card for 5,000 steps, a press a turn of
//   the event loop as auto-repeat sends them: the longest stall of a step among the first hundred and
//   among the last hundred (one frame each, and the last not grown past the first, beyond twice it
//   and 2 ms of noise: a step must not cost more the further down the list it is);
// - the bar's maximum at the list's first frame beside its maximum once every row has been made and
//   measured: the bar stands for the whole list from the start (within 5 %).
// Each figure is the median of several openings, after one that warms the caches; the bar's whole
// height is the last opening's. A hundred steps' longest now and then holds a pause of the machine
// itself (a virtual one may stop for 5-20 ms every few seconds): the median leaves it out.
//   bench_long_lists [part of a list's label]   VYR_BENCH_TRACE=n lists on stderr every event that
//                                                kept the window's thread n ms or more
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "busiest.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "median.h"
#include "opening_stall.h"
#include "plain_sqlite.h"
#include "salon_generator.h"
#include "screens/campaign/return_campaign_screen.h"
#include "screens/catalogue/service_materials_screen.h"
#include "screens/commerce/commercial_management_screen.h"
#include "screens/commerce/package_dialogs.h"
#include "screens/commercial/reminders_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/staff/staff_commission_screen.h"
#include "screens/stock/inventory_purchases_screen.h"
#include "ui/card_list.h"
#include "ui/card_rows.h"
#include "ui/focus_keeper.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;
using bench::firstRow;
using bench::text;

namespace {

constexpr double kLastRowGoalMs = 100.0;
constexpr double kBarGoalPercent = 5.0;
// A list this long is walked with Down held, for as many steps.
constexpr int kHeldSteps = 5000;
// The steps whose stalls are compared: the first and the last this many.
constexpr int kCompared = 100;
// Rows looked through for the list's first card that takes the keyboard.
constexpr int kFirstCardsLooked = 64;
// Rows made between two turns of the loop as every row is measured: the far ones go on the turn.
constexpr int kMadeBetweenTurns = 64;

// A list as the bench opens it: whom for, the page to show and, named when the page holds several,
// the list's CardList (else the page's one list of cards).
struct Opening {
    QString told;
    std::function<QWidget*()> build;
    QString listName;
};

struct LongList {
    QString label;
    std::function<Opening(PlainSqlite&)> prepare;
};

CardRows* rowsIn(QWidget* page, const QString& listName) {
    if (listName.isEmpty()) {
        return page->findChild<CardRows*>();
    }
    auto* list = page->findChild<CardList*>(listName);
    return list ? list->rows() : nullptr;
}

LongPage* pageOf(CardRows* rows) {
    return qobject_cast<LongPage*>(rows->parentWidget()->parentWidget());
}

// Whether the last row's card is made, shown and stands in the view (as much of it as the view holds).
bool lastRowShown(CardRows* rows) {
    const QWidget* card = rows->rowCount() > 0 ? rows->madeCard(rows->rowCount() - 1) : nullptr;
    if (!card || !card->isVisible()) {
        return false;
    }
    const QWidget* viewport = pageOf(rows)->viewport();
    const QRect placed(card->mapTo(viewport, QPoint(0, 0)), card->size());
    const QRect shown = placed & viewport->rect();
    return !shown.isEmpty() && shown.height() >= std::min(placed.height(), viewport->height());
}

// The first card that takes the keyboard as the list's entry, else the first field of a column of
// fields (a quantity a row), which Ctrl+End and Ctrl+Home move in.
QWidget* firstEntry(CardRows* rows) {
    for (int row = 0; row < rows->rowCount() && row < kFirstCardsLooked; ++row) {
        const QList<QWidget*> entries = listEntriesUnder(rows, rows->card(row));
        if (!entries.isEmpty()) {
            return entries.first();
        }
        for (QWidget* widget : rows->card(row)->findChildren<QWidget*>()) {
            if (isInputField(widget)) {
                return widget;
            }
        }
    }
    return nullptr;
}

void press(QWidget* window, int key) {
    // A field keeps Home and End for its text: its column's ends are Ctrl's.
    const Qt::KeyboardModifiers modifiers =
        isInputField(window->focusWidget()) ? Qt::ControlModifier : Qt::NoModifier;
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window->focusWidget(), &event);
}

// Runs the loop until the store is idle and the list has made what it makes about the view: the
// same cards made over a few turns.
void settleList(bench::ScreenSalon& salon, CardRows* rows) {
    salon.settle();
    QList<QWidget*> made = rows->madeCards();
    int same = 0;
    bench::StallWatch watch;
    watch.start();
    watch.runUntil([&] {
        const QList<QWidget*> now = rows->madeCards();
        same = now == made ? same + 1 : 0;
        made = now;
        return same >= 3;
    });
}

// From act, run on the loop's first turn, until the last row shows: the time, and the longest stall
// meanwhile and as the view is painted with it; not shown where it did not show within the watch's
// limit.
struct Reach {
    double ms = 0;
    double stallMs = 0;
    bool shown = false;
};
Reach untilLastRowShown(CardRows* rows, const std::function<void()>& act) {
    bench::StallWatch watch;
    bool acted = false;
    watch.start();
    QTimer::singleShot(0, [&] {
        act();
        acted = true;
    });
    const bool shown = watch.runUntil([&] { return acted && lastRowShown(rows); });
    const double ms = watch.elapsedMs();
    // The frame that shows it counts too: the view painted whole, as after a scroll.
    pageOf(rows)->viewport()->repaint();
    watch.turn();
    return {ms, watch.longestMs(), shown};
}

// Down held from the keyboard's row: the longest stall of a step among the first and the last
// kCompared, and how many rows down the keyboard went.
struct Held {
    double firstMs = 0;
    double lastMs = 0;
    int rowsDown = 0;
};
Held holdDown(QWidget* window, CardRows* rows, int tracedMs) {
    const int from = rows->rowOf(window->focusWidget());
    bench::StallWatch watch;
    Held held;
    for (int step = 1; step <= kHeldSteps && window->focusWidget(); ++step) {
        if (step == 1 || step == kHeldSteps - kCompared + 1) {
            watch.start();
        }
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::postEvent(window->focusWidget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Down,
                                                                         Qt::NoModifier, QString(), true));
        watch.turn();
        if (tracedMs > 0 && clock.elapsed() >= tracedMs) {
            std::fprintf(stderr, "-- the step above: Down %d, %lld ms\n", step, clock.elapsed());
        }
        if (step == kCompared) {
            held.firstMs = watch.longestMs();
        } else if (step == kHeldSteps) {
            held.lastMs = watch.longestMs();
        }
    }
    held.rowsDown = window->focusWidget() ? rows->rowOf(window->focusWidget()) - from : -1;
    return held;
}

// The bar's maximum once every row has been made and measured, a few at a time so that the far
// ones go again as they would while scrolled past.
int maximumOnceAllSeen(bench::ScreenSalon& salon, CardRows* rows) {
    bench::StallWatch watch;
    watch.start();
    for (int row = 0; row < rows->rowCount(); ++row) {
        rows->card(row);
        if (row % kMadeBetweenTurns == kMadeBetweenTurns - 1) {
            watch.turn();
        }
    }
    settleList(salon, rows);
    return pageOf(rows)->verticalScrollBar()->maximum();
}

void printRow(const QString& list, const QString& measure, const QString& figure, const char* goal,
              std::optional<bool> met) {
    std::printf("| %s | %s | %s | %s | %s |\n", qPrintable(list), qPrintable(measure), qPrintable(figure),
                goal, met ? (*met ? "ok" : "MISSED") : "");
    std::fflush(stdout);
}

QString ms(double value) {
    return QString::number(value, 'f', 1);
}

// What one opening of a list measured.
struct Run {
    int count = 0;
    int firstMaximum = 0;
    std::optional<Reach> end;  // none where no card takes the keyboard
    Reach drag;
    std::optional<Held> held;  // for a list of kHeldSteps rows or more
    int wholeMaximum = 0;      // when asked for
};

// Opens the list in a window of its own, measures, and leaves it; the bar's whole height (every row
// made once) only when whole.
Run openOnce(bench::ScreenSalon& salon, const QString& label, const Opening& opening, bool whole) {
    Run run;
    Navigator navigator;
    navigator.resize(1180, 700);
    navigator.show();
    navigator.activateWindow();
    bench::StallWatch waiting;
    waiting.start();
    waiting.runUntil([&] { return navigator.isActiveWindow(); });

    // The first frame that shows the rows: the bar as it first stands.
    const QPointer<QWidget> page = opening.build();
    navigator.replaceAll(page);
    CardRows* rows = rowsIn(page, opening.listName);
    if (!rows) {
        qFatal("No list of cards named \"%s\" in the page of %s", qPrintable(opening.listName),
               qPrintable(label));
    }
    QScrollBar* bar = pageOf(rows)->verticalScrollBar();
    bench::PaintWatch painted;
    pageOf(rows)->viewport()->installEventFilter(&painted);
    waiting.start();
    waiting.runUntil([&] {
        if (rows->rowCount() == 0 || !rows->isVisible()) {
            painted.painted = false;
            return false;
        }
        return painted.painted;
    });
    pageOf(rows)->viewport()->removeEventFilter(&painted);
    run.firstMaximum = bar->maximum();
    run.count = rows->rowCount();
    settleList(salon, rows);

    // End from the first card that takes the keyboard, then back to it with Home.
    QWidget* entry = firstEntry(rows);
    QWidget* window = entry ? entry->window() : nullptr;
    if (entry) {
        waiting.start();
        waiting.runUntil([&] { return window->isActiveWindow(); });
        moveKeyboardTo(entry);
        settleList(salon, rows);
        run.end = untilLastRowShown(rows, [&] { press(window, Qt::Key_End); });
        press(window, Qt::Key_Home);
    } else {
        bar->setValue(0);
    }
    settleList(salon, rows);

    run.drag = untilLastRowShown(rows, [&] { bar->setValue(bar->maximum()); });
    settleList(salon, rows);

    if (entry && run.count >= kHeldSteps) {
        press(window, Qt::Key_Home);
        settleList(salon, rows);
        run.held = holdDown(window, rows, static_cast<bench::TracingApplication*>(qApp)->tracedMs);
        settleList(salon, rows);
    }
    if (whole) {
        run.wholeMaximum = maximumOnceAllSeen(salon, rows);
    }

    salon.leave(navigator, page, waiting);
    return run;
}

// Opens the list kRuns times after a warm opening and prints the medians beside their goals; whether
// every goal was met.
bool measure(bench::ScreenSalon& salon, const QString& label, const Opening& opening) {
    std::vector<Run> runs;
    for (int run = 0; run <= bench::kRuns; ++run) {
        Run measured = openOnce(salon, label, opening, run == bench::kRuns);
        if (run > 0) {
            runs.push_back(std::move(measured));
        }
    }
    const Run& last = runs.back();
    const auto medianOf = [&](const std::function<double(const Run&)>& figure) {
        std::vector<double> figures;
        for (const Run& run : runs) {
            figures.push_back(figure(run));
        }
        return median(figures);
    };
    const QString list = label + u" (%1 rows)"_s.arg(last.count);
    bool met = true;
    const auto lastRow = [&](const QString& measure, const std::function<Reach(const Run&)>& reach) {
        const bool shown =
            std::all_of(runs.cbegin(), runs.cend(), [&](const Run& run) { return reach(run).shown; });
        const double time = medianOf([&](const Run& run) { return reach(run).ms; });
        const double stall = medianOf([&](const Run& run) { return reach(run).stallMs; });
        const bool timeMet = shown && time < kLastRowGoalMs;
        const bool stallMet = stall <= bench::kStallGoalMs;
        printRow(list, measure + u": the last row shown (ms)"_s + (shown ? "" : " (once not within 30 s)"),
                 ms(time), "< 100 ms", timeMet);
        printRow(list, measure + u": worst UI-thread stall, its frame painted (ms)"_s, ms(stall), "<= 16 ms",
                 stallMet);
        met = met && timeMet && stallMet;
    };
    if (last.end) {
        lastRow(u"End on the first card (Ctrl+End in a column of fields)"_s,
                [](const Run& run) { return *run.end; });
    } else {
        printRow(list, u"End: nothing in the list takes the keyboard"_s, u"-"_s, "", std::nullopt);
    }
    lastRow(u"the bar taken to its end"_s, [](const Run& run) { return run.drag; });
    if (last.held) {
        int rowsDown = kHeldSteps;
        for (const Run& run : runs) {
            rowsDown = std::min(rowsDown, run.held->rowsDown);
        }
        const double first = medianOf([](const Run& run) { return run.held->firstMs; });
        const double later = medianOf([](const Run& run) { return run.held->lastMs; });
        const bool reached = rowsDown == kHeldSteps;
        const QString steps = u"Down held %1 steps (%2 rows down)"_s.arg(kHeldSteps).arg(rowsDown);
        const bool firstMet = reached && first <= bench::kStallGoalMs;
        // No slower than the first steps, within a machine's noise.
        const bool laterMet = reached && later <= bench::kStallGoalMs && later <= 2 * first + 2;
        printRow(list, steps + u": longest step of the first %1 (ms)"_s.arg(kCompared), ms(first), "<= 16 ms",
                 firstMet);
        printRow(list, steps + u": longest step of the last %1 (ms)"_s.arg(kCompared), ms(later),
                 "<= 16 ms, <= 2 x first + 2", laterMet);
        met = met && firstMet && laterMet;
    }
    const double off = last.wholeMaximum > 0
                           ? 100.0 * std::abs(last.firstMaximum - last.wholeMaximum) / last.wholeMaximum
                           : 0.0;
    const bool barMet = off <= kBarGoalPercent;
    printRow(list,
             u"the bar's maximum: at the first frame %1 px, every row measured %2 px (off by, %)"_s
                 .arg(last.firstMaximum)
                 .arg(last.wholeMaximum),
             QString::number(off, 'f', 1), "<= 5 %", barMet);
    return met && barMet;
}

// The list of a screen made for one entity, by its id and name.
template <class Screen>
Opening entityList(const bench::Busiest& entity, const QString& listName) {
    return {entity.told, [id = entity.id, name = entity.name] { return new Screen(id, name); }, listName};
}

QList<LongList> lists() {
    return {
        {u"purchases"_s,
         [](PlainSqlite& sqlite) {
             const auto found = firstRow(sqlite, "SELECT COUNT(*) FROM inventory_purchases");
             return Opening{u"all %1 purchases"_s.arg(text(found[0])),
                            [] { return new InventoryPurchasesScreen; }, u"purchaseList"_s};
         }},
        {u"reminders"_s,
         [](PlainSqlite&) {
             return Opening{u"every open reminder"_s, [] { return new RemindersScreen; }, u"remindersList"_s};
         }},
        {u"staff commission"_s,
         [](PlainSqlite& sqlite) {
             return entityList<StaffCommissionScreen>(
                 bench::busiestMember(sqlite, bench::today().addDays(-30)), u"commissionList"_s);
         }},
        {u"service materials"_s,
         [](PlainSqlite& sqlite) {
             return entityList<ServiceMaterialsScreen>(bench::busiestService(sqlite), u"materialList"_s);
         }},
        {u"package services dialog"_s,
         [](PlainSqlite& sqlite) {
             // Every package lists the whole catalogue.
             const auto found =
                 firstRow(sqlite, "SELECT id, title FROM commercial_packages ORDER BY id LIMIT 1");
             const qint64 id = found[0].toLongLong();
             const QString title = text(found[1]);
             const Rows services = Catalogue(AppDatabase::instance()).packageServices(id);
             return Opening{u"package #%1, the catalogue's %2 services"_s.arg(id).arg(services.size()),
                            [id, title, services] {
                                auto* host = new QWidget;
                                auto* dialog = new PackageContentsDialog(id, title, services, host);
                                // Opened over the page once it shows, as the packages tab opens it.
                                QTimer::singleShot(0, dialog, [dialog] { dialog->open(); });
                                return host;
                            },
                            {}};
         }},
        {u"return campaign, 30-day stage"_s,
         [](PlainSqlite&) {
             return Opening{u"every customer due"_s, [] { return new ReturnCampaignScreen; }, {}};
         }},
        {u"discount codes tab"_s,
         [](PlainSqlite&) {
             return Opening{u"every code"_s,
                            [] {
                                auto* screen = new CommercialManagementScreen;
                                screen->findChild<QTabWidget*>(u"commerceTabs"_s)->setCurrentIndex(1);
                                return screen;
                            },
                            u"discountCodeList"_s};
         }},
        {u"calendar month"_s,
         [](PlainSqlite& sqlite) {
             const auto found = firstRow(sqlite,
                                         "SELECT substr(start_at, 1, 7) AS month, COUNT(*) AS booked "
                                         "FROM appointments GROUP BY month ORDER BY booked DESC, month DESC "
                                         "LIMIT 1");
             const QDate day = QDate::fromString(text(found[0]) + u"-15"_s, Qt::ISODate);
             return Opening{u"the busiest month: %1, %2 appointments"_s.arg(text(found[0]), text(found[1])),
                            [day] {
                                // The screen opens on the week of its today: its month is the busiest
                                // one, asked for before the week's rows come.
                                Clock::setFixed(QDateTime(day, QTime(10, 0)));
                                auto* screen = new CalendarOverviewScreen;
                                screen->setShowsMonth(true);
                                Clock::setFixed(QDateTime(bench::today(), QTime(10, 0)));
                                return screen;
                            },
                            u"calendarList"_s};
         }},
        {u"day history"_s,
         [](PlainSqlite& sqlite) {
             const auto found = bench::busiestDay(sqlite, bench::today());
             const QDate day = QDate::fromString(text(found[0]), Qt::ISODate);
             return Opening{
                 u"the busiest past day: %1, %2 appointments"_s.arg(text(found[0]), text(found[1])),
                 [day] { return new NewAppointmentScreen(day); }, u"dayHistoryList"_s};
         }},
    };
}

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    bench::TracingApplication application(argc, argv);
    {
        bench::ScreenSalon salon;
        PlainSqlite sqlite(salon.path());
        bool allMet = true;
        std::printf(
            "\n| list | measure (medians of openings) | figure | goal | check |\n|---|---|---:|---|---|\n");
        // An argument picks the lists whose label contains it.
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (const LongList& list : lists()) {
            if (!list.label.contains(only)) {
                continue;
            }
            const Opening opening = list.prepare(sqlite);
            // The entity's reads are let finish, so that the list's figures do not count them.
            salon.settle();
            printRow(list.label, u"opened for "_s + opening.told, {}, "", std::nullopt);
            allMet = measure(salon, list.label, opening) && allMet;
        }
        return allMet ? 0 : 1;
    }
}
