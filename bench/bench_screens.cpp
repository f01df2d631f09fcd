// The screens on the five-year salon, on the offscreen platform:
// - for each screen of the side panel, the booking form and its customer search, the longest
//   stretch the UI thread was busy from the screen's construction until its loads have ended, and
//   while it is left (goal: one frame, 16 ms at most);
// - the same for a step on a screen whose rows grow with the salon (a stage chip of the return
//   campaign, the club tab of the packages screen), and the leaving after it;
// - the customers list's time to its first painted rows after opening and after clearing a search
//   (goal: under 100 ms), and End in its table: the time until the last customer is current, the
//   rest of the list read (goal: under a second), and the longest UI-thread stall meanwhile (one
//   frame).
// A screen counts as opened once its database calls are over and their answers shown. Each figure
// is the median of several openings, after one that warms the caches.
//   bench_screens [part of a screen's label]
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell_destinations.h"
#include "median.h"
#include "opening_stall.h"
#include "salon_generator.h"
#include "screens/campaign/return_campaign_screen.h"
#include "screens/commerce/commercial_management_screen.h"
#include "screens/customers/customer_list_model.h"
#include "screens/customers/customers_screen.h"
#include "screens/front_desk/calendar_overview_screen.h"
#include "screens/front_desk/customer_search_page.h"
#include "screens/front_desk/new_appointment_screen.h"
#include "screens/home/home_modules.h"
#include "ui/choice_chips.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"

namespace {

constexpr double kFirstRowsGoalMs = 100.0;
constexpr double kLastRowGoalMs = 1000.0;

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    bench::TracingApplication application(argc, argv);
    {
        bench::ScreenSalon salon;
        bool allMet = true;

        std::printf(
            "\n| screen (worst UI-thread stall, median) | opening (ms) | leaving (ms) | goal | check |\n"
            "|---|---:|---:|---|---|\n");
        // The side panel's sections, and the booking form the appointments open.
        QList<std::pair<QString, std::function<QWidget*()>>> screens;
        // Then the home grid's screens that no section opens; each screen once.
        QSet<QByteArray> kinds;
        const auto add = [&](const QString& label, const std::function<QWidget*()>& build) {
            std::unique_ptr<QWidget> probe(build());
            if (!kinds.contains(probe->metaObject()->className())) {
                kinds.insert(probe->metaObject()->className());
                screens.append({label, build});
            }
        };
        for (const ShellDestination& destination : shellDestinations()) {
            add(destination.label, [build = destination.build] { return build(nullptr); });
        }
        for (const HomeModule& module : homeModules()) {
            add(module.title, module.build);
        }
        screens.append(
            {QStringLiteral("نوبت جدید"), [] { return new NewAppointmentScreen(bench::today()); }});
        screens.append({QStringLiteral("جستجوی مشتری نوبت جدید"), [] { return new CustomerSearchPage; }});
        // The probes' loads are let finish, so that no screen's stall counts their answers.
        salon.settle();
        // An argument picks the screens whose label contains it.
        const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        for (const auto& [label, build] : screens) {
            if (!label.contains(only)) {
                continue;
            }
            allMet = salon.timeOpening(label.toUtf8(), build) && allMet;
        }

        std::printf(
            "\n| step on a screen (worst UI-thread stall, median) | the step (ms) | leaving after (ms) | "
            "goal | "
            "check |\n|---|---:|---:|---|---|\n");
        struct Step {
            QByteArray name;
            std::function<QWidget*()> build;
            std::function<void(QWidget*)> act;
        };
        const Step steps[] = {
            // The 30-day stage's thousands let go for the 60-day stage's.
            {"return campaign: the 60-day stage chip", [] { return new ReturnCampaignScreen; },
             [](QWidget* screen) {
                 screen->findChild<ChoiceChips*>(QStringLiteral("campaignStages"))
                     ->chip(QStringLiteral("60"))
                     ->click();
             }},
            // A busy month's thousands of appointments in place of the week's.
            {"calendar: the month view", [] { return new CalendarOverviewScreen; },
             [](QWidget* screen) { screen->findChild<QPushButton*>(QStringLiteral("monthView"))->click(); }},
            // The club's every member, read as its tab is chosen, let go with the screen.
            {"packages: the club tab", [] { return new CommercialManagementScreen; },
             [](QWidget* screen) {
                 screen->findChild<QTabWidget*>(QStringLiteral("commerceTabs"))->setCurrentIndex(2);
             }},
        };
        for (const Step& step : steps) {
            if (QString::fromUtf8(step.name).contains(only)) {
                allMet = salon.timeOpening(step.name, step.build, step.act) && allMet;
            }
        }

        std::printf("\n| customers list | median (ms) | goal | check |\n|---|---:|---|---|\n");
        std::vector<double> opening;
        std::vector<double> clearing;
        std::vector<double> ending;
        std::vector<double> endStalls;
        for (int run = 0; run <= bench::kRuns; ++run) {
            Navigator navigator;
            navigator.resize(1180, 700);
            navigator.show();
            QCoreApplication::processEvents();
            bench::StallWatch watch;
            watch.start();
            auto* screen = new CustomersScreen;
            navigator.replaceAll(screen);
            auto* placeholder = screen->findChild<PlaceholderView*>(QStringLiteral("customerPlaceholder"));
            auto* table = screen->findChild<QAbstractItemView*>(QStringLiteral("customerTable"));
            bench::PaintWatch painted;
            const auto firstRowsPainted = [&] {
                if (placeholder->state() != PlaceholderView::State::Content ||
                    table->model()->rowCount() == 0) {
                    painted.painted = false;
                    return false;
                }
                return painted.painted;
            };
            table->viewport()->installEventFilter(&painted);
            watch.runUntil(firstRowsPainted);
            const double opened = watch.elapsedMs();

            auto* search = screen->findChild<QLineEdit*>(QStringLiteral("customerSearch"));
            search->setText(QStringLiteral("no such customer"));
            watch.runUntil([&] { return placeholder->state() == PlaceholderView::State::Empty; });
            watch.start();
            search->clear();
            watch.runUntil(firstRowsPainted);
            const double cleared = watch.elapsedMs();

            // End from the keyboard: the rest read off the window's thread, the last row current.
            auto* model = static_cast<CustomerListModel*>(table->model());
            table->setFocus(Qt::TabFocusReason);
            watch.start();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &end);
            watch.runUntil(
                [&] { return model->allRowsRead() && table->currentIndex().row() == model->rowCount() - 1; });
            const double ended = watch.elapsedMs();
            if (run > 0) {
                opening.push_back(opened);
                clearing.push_back(cleared);
                ending.push_back(ended);
                endStalls.push_back(watch.longestMs());
            }
        }
        const double opened = median(opening);
        const double cleared = median(clearing);
        allMet = allMet && opened < kFirstRowsGoalMs && cleared < kFirstRowsGoalMs;
        bench::row("first rows after opening", opened, "< 100 ms", opened < kFirstRowsGoalMs);
        bench::row("first rows after clearing the search", cleared, "< 100 ms", cleared < kFirstRowsGoalMs);
        const double ended = median(ending);
        const double endStall = median(endStalls);
        allMet = allMet && ended < kLastRowGoalMs && endStall <= bench::kStallGoalMs;
        bench::row("End: the last customer current", ended, "< 1000 ms", ended < kLastRowGoalMs);
        bench::row("End: worst UI-thread stall", endStall, "<= 16 ms", endStall <= bench::kStallGoalMs);
        return allMet ? 0 : 1;
    }
}
