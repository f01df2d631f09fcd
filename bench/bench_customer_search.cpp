// Typing into the customers list over 100,000 customers: how long after the last keystroke the
// answer shows, and the longest stretch the UI thread was kept busy meanwhile.
//   QT_QPA_PLATFORM=offscreen bench_customer_search
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include "data/app_database.h"
#include "data/sql/sql_database.h"
#include "opening_stall.h"
#include "screens/customers/customer_list_model.h"
#include "screens/customers/customers_screen.h"
#include "support/scoped_app_database.h"
#include "support/screen_driver.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"

namespace {

// Fills a scoped database with generated customers, shows the customers screen in a navigator and
// times its first rows. Each search then starts from a settled empty result, is typed into the
// real search field and is polled through the event loop until the screen shows the answer. A 5 ms
// timer runs alongside to catch the stalls. The figures are only printed: no goal is checked.
constexpr int kCustomers = 100'000;

// The running number makes every name and phone unique: i = 54321 gives first name 1, last name
// 54321 / 7 % 8 = 0 and phone 09120054321. All rows go in as one transaction, not a commit each.
void seed(AppDatabase& db) {
    db.database()->transaction([](SqlExecutor& txn) {
        const QStringList first = {"مریم", "سارا",  "نگار",  "زهرا", "فاطمه",
                                   "لیلا", "الهام", "پریسا", "Mina", "Sahar"};
        const QStringList last = {"احمدی", "رضایی", "محمدی", "کریمی", "حسینی", "نوری", "صادقی", "جعفری"};
        for (int i = 0; i < kCustomers; ++i) {
            txn.insert("customers", Row::of({
                                        {"name", first.at(i % first.size()) + ' ' +
                                                     last.at(i / 7 % last.size()) + ' ' + QString::number(i)},
                                        {"phone", QString("0912%1").arg(i, 7, 10, QChar('0'))},
                                        {"note", ""},
                                        {"created_at", "2024-05-01T10:00:00.000"},
                                    }));
        }
        return 0;
    });
}

}  // namespace

int main(int argc, char** argv) {
    bench::prepareProcess();
    QApplication application(argc, argv);
    QTextStream out(stdout);
    ScopedAppDatabase scoped;
    seed(scoped.store());

    Navigator navigator;
    auto* screen = new CustomersScreen;
    navigator.replaceAll(screen);
    navigator.resize(1000, 700);
    navigator.show();
    auto* search = screen->findChild<QLineEdit*>("customerSearch");
    const QAbstractItemModel* model = screen->findChild<QAbstractItemView*>("customerTable")->model();
    // Returns the milliseconds until ready() held. It gives up after 30 s without reporting it, so
    // a figure of 30,000 or more means the condition was not met in time.
    const auto waitFor = [](const std::function<bool()>& ready) {
        QElapsedTimer timer;
        timer.start();
        while (!ready() && timer.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return timer.elapsed();
    };
    out << "first rows of " << kCustomers << " customers: " << waitFor([&] { return model->rowCount() > 0; })
        << " ms\n";

    // The longest gap between ticks of a 5 ms timer is the longest the UI thread was busy.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, tick.restart()); });
    // A negative expected count skips the row check. "09120012" begins the phones of customers
    // 12000 to 12999, so a page of rows is expected; the full phone belongs to customer 54321
    // alone.
    const struct {
        const char* label;
        QString typed;
        int expected;
    } cases[] = {
        {"name, 4 keys", "مریم", -1},
        {"phone, 8 keys", "09120012", CustomerListModel::kPageSize},
        {"one customer, 11 keys", "09120054321", 1},
        {"back to all (clear)", "", CustomerListModel::kPageSize},
    };
    for (const auto& c : cases) {
        // The empty state has to show first: rows left from the previous case could otherwise pass
        // for the new answer at once.
        retype(search, "no such customer");
        waitFor(
            [&] { return screen->findChild<PlaceholderView*>()->state() == PlaceholderView::State::Empty; });
        // Started before the ticker, as the first tick measures its gap from here.
        tick.start();
        longestGap = 0;
        ticker.start(5);
        retype(search, c.typed);  // one keystroke after another, as fast as events allow
        // The wait's clock starts after the typing has returned, while the stall figure covers the
        // typing too.
        const qint64 answer = waitFor([&] {
            return screen->findChild<PlaceholderView*>()->state() == PlaceholderView::State::Content &&
                   (c.expected < 0 || model->rowCount() == c.expected) && search->text() == c.typed;
        });
        ticker.stop();
        out << c.label << ": answer " << answer << " ms after the last key, " << model->rowCount()
            << " rows, longest UI stall " << longestGap << " ms\n";
    }
    return 0;
}
