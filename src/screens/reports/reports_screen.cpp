/*
 * Draws the financial report of one day, month or year and keeps it current while the user changes
 * the period, reclassifies a cash-out or opens a customer or staff member. Each reload() takes the
 * period from m_mode and m_selected, has loadReport() query the store off the window's thread, and
 * hands the answer to showReport(). That either updates the page in place or rebuilds it through
 * addSummary(), addDetails() and showDetails(), in that order. m_report is the report on screen:
 * click handlers look rows up in it by index, so it and the lists must change together.
 */
#include "screens/reports/reports_screen.h"

#include <qcoro/qcorofuture.h>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/analytics.h"
#include "data/customers.h"
#include "screens/customers/customer_profile_screen.h"
#include "screens/finance/money_cards.h"
#include "screens/reports/trend_chart.h"
#include "screens/staff/staff_performance_screen.h"
#include "ui/app_bar.h"
#include "ui/jalali_date_picker.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/segmented_choice.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// The test on the customer's id matches the one in the click handler of addDetails(), so the arrow
// appears just on the rows that open a profile. An id of 0 gives a plain row.
TileRow paymentRow(const Row& payment, qint64 customer) {
    TileRow row{.title = paymentTitle(payment),
                .subtitle = paymentSubtitle(payment, {}),
                .avatar = AppIconName::Payments,
                .key = rowText(payment, FinancialPaymentColumn::paymentId)};
    // A payment with a customer opens the customer's profile.
    if (customer > 0) {
        row.endIcon = AppIconName::Forward;
    }
    return row;
}

// The period's summary with the texts of its payments and cash-outs. A year holds many thousands
// of payments: their texts are made here, and their rows, of which a card only needs the customer,
// are let go here too rather than on the window's thread.
FinancialReport readSummary(AppDatabase& db, const Period& period) {
    FinancialReport read;
    read.summary = CashFigures(db).financialSummary(period.from, period.to);
    // Moves the payments out, so the summary that travels on has an empty details list. Code that
    // needs something of a payment later must have it copied in the loop below.
    const Rows payments = std::exchange(read.summary.details, {});
    read.paymentRows.reserve(payments.size());
    read.paymentCustomers.reserve(payments.size());
    for (const Row& payment : payments) {
        const qint64 customer = rowInt(payment, FinancialPaymentColumn::customerId);
        // The two lists are filled side by side and must stay the same length and order: a click
        // on row 5 looks up paymentCustomers.at(5).
        read.paymentRows << paymentRow(payment, customer);
        read.paymentCustomers << customer;
    }
    read.expenseRows.reserve(read.summary.expenseDetails.size());
    // The cash-outs stay in the summary, unlike the payments, because classify() needs the whole
    // row. as_const keeps the loop from detaching the shared Qt list.
    for (const Row& expense : std::as_const(read.summary.expenseDetails)) {
        read.expenseRows << expenseCard(expense);
    }
    return read;
}

// The three queries of a report at once on the store's pool; the report once all have answered.
QCoro::Task<FinancialReport> loadReport(Period period, QString mode) {
    // The period and mode are taken by value because this coroutine outlives the call that starts
    // it. All three queries are queued before the first co_await; awaiting each one as it is
    // queued would run them one after another.
    AppDatabase& store = AppDatabase::instance();
    QFuture<FinancialReport> details =
        store.run([period](AppDatabase& db) { return readSummary(db, period); });
    QFuture<Row> profit = store.run(
        [period](AppDatabase& db) { return ProfitAnalytics(db).realProfitReport(period.from, period.to); });
    QFuture<Rows> trend = store.run([period, mode](AppDatabase& db) {
        return CashFigures(db).financialTrend(period.from, period.to, mode);
    });
    FinancialReport report = co_await std::move(details);
    report.profit = co_await std::move(profit);
    report.trend = co_await std::move(trend);
    co_return report;
}

// An icon of nullopt leaves the card without an avatar, and an empty subtitle suits cards that say
// everything in the title. The name becomes the object name, by which the card can be found.
ListTile* infoCard(const QString& title, const QString& subtitle, std::optional<AppIconName> icon,
                   const QString& name) {
    auto* card = new ListTile;
    card->setObjectName(name);
    if (icon) {
        card->setLeading(new Avatar(*icon));
    }
    card->setTitle(title);
    card->setSubtitle(subtitle);
    return card;
}

// Which parts the summary has: a report read again with the same ones is shown in place.
struct SummaryShape {
    bool unpriced;
    bool rent;
    bool staff;
    bool operator==(const SummaryShape&) const = default;
};

SummaryShape shapeOf(const FinancialReport& report) {
    // Only presence counts here, not the amount. Unpriced materials going from 3 to 4 keep the
    // shape and the page is updated in place; going from 0 to 1 adds the warning part, moves each
    // later part by one index and so needs a rebuild.
    return {rowInt(report.profit, RealProfitColumn::unpricedMaterials) > 0,
            rowReal(report.profit, RealProfitColumn::contractualRent) > 0, !report.summary.staff.isEmpty()};
}

// Whether the summary's parts show the same of both reports.
bool sameSummary(const FinancialReport& shown, const FinancialReport& read) {
    // The cash-outs are compared by number alone, since the summary shows just their count and
    // showDetails() refreshes their list anyway. Payments are left out for the same reason, and
    // their details were already emptied by readSummary(). A new summary part that shows another
    // value needs that value compared here, or it will go stale.
    const FinancialSummary& a = shown.summary;
    const FinancialSummary& b = read.summary;
    return a.figures == b.figures && a.staff == b.staff && a.paymentsMatch == b.paymentsMatch &&
           a.expensesMatch == b.expensesMatch && a.expenseDetails.size() == b.expenseDetails.size() &&
           shown.profit == read.profit && shown.trend == read.trend;
}

QString countText(qint64 count) {
    return QString::number(count) + u" تراکنش"_s;
}

QString staffLine(const Row& staff) {
    // Any work type other than rent or fixed, an empty one included, is described as commission.
    // Rent and salary are labelled as contract amounts, while the commission is labelled as that
    // of the report's period.
    const QString type = rowText(staff, FinancialStaffColumn::workType);
    QString pay;
    if (type == u"rent"_s) {
        pay = u"اجارهای • اجاره ماهانه "_s + toman(rowInt(staff, FinancialStaffColumn::monthlyRent));
    } else if (type == u"fixed"_s) {
        pay = u"حقوق ثابت • "_s + toman(rowInt(staff, FinancialStaffColumn::fixedSalary));
    } else {
        pay = u"پورسانتی • پورسانت بازه "_s + toman(rowInt(staff, FinancialStaffColumn::commission));
    }
    return QString::number(rowInt(staff, FinancialStaffColumn::visits)) + u" مراجعه • "_s + pay;
}

// Rows keep the order of the staff given, because the click handler uses the row number as an
// index into the report's staff.
QList<TileRow> staffRows(const Rows& staff) {
    QList<TileRow> rows;
    rows.reserve(staff.size());
    for (const Row& member : staff) {
        rows.append(TileRow{.title = rowText(member, FinancialStaffColumn::name),
                            .subtitle = staffLine(member),
                            .endIcon = AppIconName::Forward,
                            .key = rowText(member, FinancialStaffColumn::id)});
    }
    return rows;
}

}  // namespace

ReportsScreen::ReportsScreen(QWidget* parent) : QWidget(parent), m_selected(Clock::now()) {
    QVBoxLayout* frame = addPageFrame(this, u"گزارش مالی"_s);
    m_view = new PlaceholderView(this);
    m_view->setObjectName(u"reportView"_s);
    m_page = new LongPage;
    m_page->setObjectName(u"reportPage"_s);
    m_view->setContent(m_page);
    frame->addWidget(m_view, 1);
    // reload() loads through this object, so it must exist before the first reload is started
    // below.
    m_request = new LatestRequest(this);
    m_view->showProgress();
    startTask(this, reload(Place::Top));
    // A change elsewhere asks to keep the place. This is harmless before the first report has
    // arrived, since showReport() then finds no payments list and builds the page from the top.
    SharedRefresh::attach(this, [this] { startTask(this, reload(Place::Kept)); });
}

// The mode is one of the ids of the choice made in addSummary(); anything but year and month
// counts as a day. periodTitle() must branch the same way, as reload() uses the title to tell one
// period from another.
Period ReportsScreen::reportPeriod(const QString& mode, const QDateTime& selected) {
    if (mode == u"year"_s) {
        return jalaliYearPeriod(selected.date());
    }
    if (mode == u"month"_s) {
        return jalaliMonthPeriod(selected.date());
    }
    return dayPeriod(selected.date());
}

QString ReportsScreen::periodTitle(const QString& mode, const QDateTime& selected) {
    if (mode == u"year"_s) {
        // Keeps the text before the first slash, so a date written 1403/05/12 gives 1403.
        return u"سال "_s + jalaliDate(selected).section(u'/', 0, 0);
    }
    if (mode == u"month"_s) {
        return jalaliMonthTitle(selected);
    }
    return jalaliDate(selected);
}

QString ReportsScreen::noPaymentSentence() {
    return u"در این بازه دریافتی ثبت نشده است."_s;
}

QString ReportsScreen::noExpenseSentence() {
    return u"در این بازه هزینهای ثبت نشده است."_s;
}

QCoro::Task<> ReportsScreen::reload(Place place) {
    // The report or error shown stays until the new answers come.
    const QString shownFor = m_mode + u' ' + periodTitle(m_mode, m_selected);
    // The period and mode are copied into the loader now, together with shownFor above, because
    // the user may change m_mode or m_selected while the queries run. The answer is then still
    // labelled with the period it was read for.
    QCoro::Task<std::optional<FinancialReport>> latest = m_request->load(
        [period = reportPeriod(m_mode, m_selected), mode = m_mode] { return loadReport(period, mode); });
    std::optional<FinancialReport> report;
    std::optional<QString> failure;
    try {
        report = co_await std::move(latest);
    } catch (const std::exception& error) {
        // The error is only noted here and shown after the catch block. A failure leaves m_report
        // and m_shownFor untouched, so a later successful read of the same period can still update
        // the existing page.
        failure = errorText(error);
    }
    // A stale or abandoned load answers nothing; the latest one still has its screen.
    if (failure) {
        m_view->showError(u"خطا در تهیه گزارش:\n"_s + *failure);
    } else if (report) {
        showReport(std::move(*report), place, shownFor);
    }
}

void ReportsScreen::showReport(FinancialReport report, Place place, const QString& shownFor) {
    // The same period read again (a change elsewhere, a cash-out reclassified) keeps its place; with
    // the same parts, what changed is shown in place, and a menu and the keyboard's row stay too. A
    // reload that answers for another period (the mode changed meanwhile) opens at the top.
    const bool kept = place == Place::Kept && m_payments && m_shownFor == shownFor;
    // Must follow the comparison above, which needs the period of the report shown before.
    m_shownFor = shownFor;
    if (kept && shapeOf(report) == shapeOf(m_report)) {
        // Compared before m_report is overwritten by the move below; afterwards the old values are
        // gone.
        const bool summaryChanged = !sameSummary(m_report, report);
        // The report shown before may hold many thousands of payments.
        m_report = std::move(report);
        if (summaryChanged) {
            addSummary(Build::InPlace);
        }
        // Runs even when the summary is unchanged: the rows shown before were moved into the
        // lists, so nothing is left in m_report to compare the new ones with.
        showDetails();
        // Brings the page back if a failed reload had put an error in its place.
        m_view->showContent();
        return;
    }
    // The place has to be read before clear() removes the parts it refers to. Without a place to
    // keep, the default one is used.
    const LongPage::Place stood = kept ? m_page->place() : LongPage::Place{};
    m_report = std::move(report);
    m_page->clear();
    // The old list went with the cleared page. While this is null, addSummary() knows that no
    // staff list has been made, which also holds for a report without staff.
    m_staff = nullptr;
    addSummary(Build::Anew);
    addDetails();
    showDetails();
    m_view->showContent();
    // Restored last, once the parts and the rows are in, since the place is a position among them.
    m_page->setPlace(stood);
}

// Both builds must pass through the same sequence of part() calls, because an in-place update
// finds a part by its count alone. showReport() guarantees this by asking for InPlace only when
// the shapes are equal. Makers may run later than this call, so they either hold copies of their
// values or read m_report through this, never the local references.
void ReportsScreen::addSummary(Build build) {
    const Row& figures = m_report.summary.figures;
    const Row& profit = m_report.profit;
    const SummaryShape shape = shapeOf(m_report);
    // Each part with the height it is guessed to take until it is made; read anew, each in its own
    // place, but the period's choice (the same) and the staff's list (its rows read again) stay.
    int index = 0;
    const auto part = [this, build, &index](int guess, LongPage::Make make) {
        if (build == Build::Anew) {
            // A new build appends, so the order of the calls below is the order on the page.
            m_page->addPart(std::move(make), guess);
        } else if (index > 1 && !(index == m_staffPart && m_staff)) {
            m_page->replacePart(index, std::move(make), guess);
        }
        // Counts skipped parts too, or each later replacement would land one part too early.
        ++index;
    };
    constexpr int kHeading = 26;
    constexpr int kCard = 66;

    part(44, [this] {
        auto* modes = new SegmentedChoice(
            {{u"day"_s, u"روزانه"_s}, {u"month"_s, u"ماهانه"_s}, {u"year"_s, u"سالانه"_s}}, m_mode);
        modes->setObjectName(u"reportMode"_s);
        connect(modes, &SegmentedChoice::changed, this, [this](const QString& mode) {
            // The mode is set first because reload() reads it. The old report stays on screen
            // until the new one arrives, so m_mode can be ahead of m_report for a while.
            m_mode = mode;
            startTask(this, reload(Place::Top));
        });
        return modes;
    });
    part(kCard, [this] {
        auto* period = new ListTile;
        period->setObjectName(u"periodCard"_s);
        period->setLeading(new Avatar(AppIconName::CalendarMonth));
        period->setTitle(periodTitle(m_mode, m_selected));
        period->setSubtitle(m_mode == u"year"_s    ? u"انتخاب سال"_s
                            : m_mode == u"month"_s ? u"انتخاب ماه"_s
                                                   : u"انتخاب روز"_s);
        connect(period, &ListTile::clicked, this, [this] { startTask(this, pick()); });
        return period;
    });

    part(kHeading, [] { return sectionHeading(u"دریافتی واقعی"_s); });
    // Capturing figures copies the row itself, although the local is a reference, so the card can
    // be made after m_report has been replaced.
    part(kCard, [figures] {
        return moneyRow(u"کل دریافتی"_s, rowReal(figures, FinancialFiguresColumn::total), false,
                        AppIconName::Wallet);
    });
    part(200, [figures] {
        // Captures by reference, which holds because the four boxes are made before this maker
        // returns. The sum's column name is part of the object name, giving each box its own.
        const auto methodBox = [&](const QString& label, QStringView sum, QStringView count) {
            QWidget* box = figureBox(label, toman(rowInt(figures, sum)), countText(rowInt(figures, count)));
            box->setObjectName(u"methodBox_"_s + sum.toString());
            return box;
        };
        return twoByTwo({
            methodBox(u"نقدی"_s, FinancialFiguresColumn::cash, FinancialFiguresColumn::cashCount),
            methodBox(u"کارتخوان"_s, FinancialFiguresColumn::card, FinancialFiguresColumn::cardCount),
            methodBox(u"انتقال بانکی"_s, FinancialFiguresColumn::bank, FinancialFiguresColumn::bankCount),
            methodBox(u"سایت / آنلاین"_s, FinancialFiguresColumn::online,
                      FinancialFiguresColumn::onlineCount),
        });
    });
    part(kCard, [figures, paymentsMatch = m_report.summary.paymentsMatch] {
        return infoCard(
            u"تطبیق دریافتها • "_s + countText(rowInt(figures, FinancialFiguresColumn::paymentCount)),
            paymentsMatch ? u"جمع جزئیات دریافتها با کل دریافتی تطبیق دارد."_s
                          : u"هشدار: جمع جزئیات دریافتها با کل دریافتی اختلاف دارد."_s,
            paymentsMatch ? AppIconName::Verified : AppIconName::Warning, u"paymentsCheck"_s);
    });

    part(kHeading, [] { return sectionHeading(u"سود و هزینه"_s); });
    // These rows are not one column to add up. General expenses leave out material purchases and
    // staff settlements, while the total cash-out, the one amount taken from the cash figures,
    // includes the settlements; purchase payments are listed as cash-out only, beside the
    // materials used.
    const QList<std::pair<QString, double>> rows = {
        {u"درآمد خدمات انجامشده پس از تخفیف"_s, rowReal(profit, RealProfitColumn::serviceRevenue)},
        {u"سایر دریافتیها (پکیج و اجاره)"_s, rowReal(profit, RealProfitColumn::otherIncome)},
        {u"درآمد مبنای سود"_s, rowReal(profit, RealProfitColumn::recognizedIncome)},
        {u"هزینه عمومی (بدون خرید مواد و تسویه پرسنل)"_s, rowReal(profit, RealProfitColumn::expenses)},
        {u"پورسانت پرسنل پورسانتی"_s, rowReal(profit, RealProfitColumn::commission)},
        {u"حقوق ثابت متناسب با قرارداد و بازه"_s, rowReal(profit, RealProfitColumn::fixedSalary)},
        {u"کل خروج وجه، شامل تسویه پرسنل"_s, rowReal(figures, FinancialFiguresColumn::expenses)},
        {u"مواد مصرفشده"_s, rowReal(profit, RealProfitColumn::materials)},
        {u"پرداخت خرید مواد (فقط خروج وجه)"_s, rowReal(profit, RealProfitColumn::inventoryPayments)},
        {u"بدهی فعلی خرید مواد"_s, rowReal(profit, RealProfitColumn::inventoryDebt)},
    };
    for (const auto& [label, amount] : rows) {
        // Each maker copies its label and amount, since the list is local and gone when
        // addSummary() returns.
        part(kCard, [label, amount] { return moneyRow(label, amount); });
    }
    part(60, [] {
        return textLine(
            u"خرید مواد دوباره از سود کم نمیشود؛ مصرف با قیمت زمان مصرف محاسبه میشود. وصول بدهی خدمات گذشته، دوباره درآمد خدمات این بازه نیست."_s,
            u"note"_s);
    });
    // An optional part: with it, the parts that follow stand one index further down. SummaryShape
    // must cover each such condition.
    if (shape.unpriced) {
        part(kHeading, [] {
            QLabel* warning =
                textLine(u"هشدار: مصرف با بهای صفر وجود دارد؛ سود ممکن است بیش از واقع باشد."_s, u"error"_s);
            warning->setObjectName(u"unpricedWarning"_s);
            return warning;
        });
    }
    part(kCard, [realProfit = rowReal(profit, RealProfitColumn::realProfit)] {
        return moneyRow(u"سود واقعی تقریبی"_s, realProfit, true, AppIconName::BarChart);
    });

    // The count and the match flag are the two values of this card, and sameSummary() compares
    // both.
    part(kCard, [count = m_report.summary.expenseDetails.size(),
                 expensesMatch = m_report.summary.expensesMatch] {
        return infoCard(u"تطبیق هزینهها • "_s + QString::number(count) + u" مورد"_s,
                        expensesMatch ? u"جمع ریز هزینهها با هزینه ثبتشده تطبیق دارد."_s
                                      : u"هشدار: جمع ریز هزینهها با مجموع هزینه اختلاف دارد."_s,
                        expensesMatch ? AppIconName::Verified : AppIconName::Warning, u"expensesCheck"_s);
    });
    // Contractual rent has a card of its own, outside the amounts above, because it is not counted
    // as income until its receipt is recorded.
    if (shape.rent) {
        const double rent = rowReal(profit, RealProfitColumn::contractualRent);
        part(84, [rent] {
            return infoCard(u"اجاره قراردادی پرسنل اجارهای در این بازه: "_s + toman(rent),
                            u"این مبلغ تا زمانی که دریافت واقعی آن ثبت نشود، جزو درآمد حساب نمیشود."_s,
                            std::nullopt, u"contractualRent"_s);
        });
    }

    part(kHeading, [] { return sectionHeading(u"روند دریافتی و هزینه"_s); });
    // Reads the trend from m_report when the chart is made, not when the part is added.
    part(280, [this] { return new TrendChart(m_report.trend, m_mode); });

    part(kHeading, [] { return sectionHeading(u"فعالیت مجموعه"_s); });
    part(kCard, [customersServed = rowInt(figures, FinancialFiguresColumn::customers)] {
        ListTile* customers = infoCard(u"تعداد مشتریان مراجعهکننده"_s, {}, std::nullopt, u"customerCount"_s);
        QLabel* count = textLine(QString::number(customersServed) + u" نفر"_s);
        count->setObjectName(u"moneyAmount"_s);
        // Keeps the number and its unit on one line at the card's end.
        count->setWordWrap(false);
        customers->setTrailing(count);
        return customers;
    });

    part(kHeading, [] { return sectionHeading(u"عملکرد پرسنل"_s); });
    // One list drawn by its delegate: a salon's staff as cards of their own were most of the
    // widgets the report styled and laid out at once.
    if (shape.staff) {
        // Recorded before part() is called, because part() compares the index with it. Without the
        // warning and the rent card the list is part 25; with both it is part 27.
        m_staffPart = index;
        const int members = int(m_report.summary.staff.size());
        // The list already made gets its new height and rows here, and the part() call below then
        // leaves it alone. Replacing it would lose the keyboard's row.
        if (build == Build::InPlace && m_staff) {
            m_staff->setFixedHeight(m_staff->view()->heightForRows(members));
            m_staff->setRows(staffRows(m_report.summary.staff), {});
        }
        part(TileListView::heightInColumn(members), [this] {
            auto* list = new TileList;
            list->setObjectName(u"staffList"_s);
            list->view()->setInColumn(true);
            list->setFixedHeight(list->view()->heightForRows(int(m_report.summary.staff.size())));
            list->setRows(staffRows(m_report.summary.staff), {});
            connect(list, &TileList::rowClicked, this, [this](int row) {
                // Looks in the report shown at the time of the click. The index fits because a
                // change in the staff makes sameSummary() false, which sets the list's rows again
                // in the same call that replaces m_report.
                const Row& member = m_report.summary.staff.at(row);
                startTask(this, openStaff(rowInt(member, FinancialStaffColumn::id),
                                          rowText(member, FinancialStaffColumn::name)));
            });
            m_staff = list;
            return list;
        });
    }
}

// Called only when the page is rebuilt, after addSummary(), so these parts come last and do not
// disturb the summary's indexes. The lists start empty; showDetails() fills them and decides
// whether the cards for empty lists are seen.
void ReportsScreen::addDetails() {
    // Each list under its heading, and in its place while it has no rows, the card saying so.
    const auto addList = [this](const QString& heading, const QString& none, const QString& name,
                                QPointer<QWidget>& noneCard) {
        m_page->addPart(sectionHeading(heading));
        noneCard = infoCard(none, {}, std::nullopt, u"emptyCard"_s);
        m_page->addPart(noneCard);
        TileListView* list = m_page->addRows(2);
        list->setObjectName(name);
        return list;
    };
    m_payments = addList(u"جزئیات دریافتها"_s, noPaymentSentence(), u"paymentRows"_s, m_noPayments);
    // A payment without a customer opens nothing.
    connect(m_payments, &TileListView::rowClicked, this, [this](int row) {
        // The ids stay in m_report after the rows have been moved into the list, so this lookup
        // works for as long as the report is shown.
        if (const qint64 customer = m_report.paymentCustomers.at(row); customer > 0) {
            startTask(this, openCustomer(customer));
        }
    });
    m_expenses = addList(u"ریز خروج وجه (شامل خرید مواد و تسویه پرسنل)"_s, noExpenseSentence(),
                         u"expenseRows"_s, m_noExpenses);
    connect(m_expenses, &TileListView::menuChosen, this, [this](int row, const QString& entry) {
        // The cash-out is copied into the task, since a reload may replace m_report while the
        // reclassification is still waiting.
        startTask(this, classify(m_report.summary.expenseDetails.at(row), entry));
    });
}

// Call it once for each report read. The rows are moved out of m_report, so a second call would
// find them empty, clear both lists and show the cards for empty lists. For the same reason each
// isEmpty() test comes before its exchange.
void ReportsScreen::showDetails() {
    // The payments' and cash-outs' texts were made with the read; their lists draw the cards in view.
    m_noPayments->setVisible(m_report.paymentRows.isEmpty());
    m_payments->tileModel()->setRows(std::exchange(m_report.paymentRows, {}));
    m_noExpenses->setVisible(m_report.expenseRows.isEmpty());
    m_expenses->tileModel()->setRows(std::exchange(m_report.expenseRows, {}));
}

QCoro::Task<> ReportsScreen::pick() {
    QPointer<ReportsScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, m_selected);
    const std::optional<QDateTime> day = co_await std::move(picking);
    // No day means nothing was picked, and the report stays. The pointer is tested because the
    // screen may be destroyed while the picker is open.
    if (day && self) {
        m_selected = *day;
        startTask(this, reload(Place::Top));
    }
}

QCoro::Task<> ReportsScreen::classify(Row expense, QString entry) {
    QCoro::Task<bool> changed = reclassifyExpense(this, std::move(expense), std::move(entry));
    // Only a true answer reads the report again. The period is the same, so the user stays at the
    // cash-out just changed rather than being sent to the top.
    if (co_await std::move(changed)) {
        startTask(this, reload(Place::Kept));
    }
}

QCoro::Task<> ReportsScreen::openCustomer(qint64 customerId) {
    QPointer<ReportsScreen> self(this);
    // The report keeps only the customer's id, so the profile's data is read from the store at the
    // click, off the window's thread.
    QFuture<std::optional<Customer>> reading = AppDatabase::instance().run(
        [customerId](AppDatabase& db) { return CustomerStore(db).customerById(customerId); });
    const std::optional<Customer> customer = co_await std::move(reading);
    // A customer removed meanwhile opens nothing.
    if (!customer || !self) {
        co_return;
    }
    // Without a navigator around the screen the click does nothing. The value the profile closes
    // with is not used.
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(*customer));
        co_await std::move(closed);
    }
}

// Needs no read of its own, as the staff row already holds the id and name. The name is taken by
// value so that it stays valid while the task waits for the pushed screen to close.
QCoro::Task<> ReportsScreen::openStaff(qint64 id, QString name) {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new StaffPerformanceScreen(id, name));
        co_await std::move(closed);
    }
}
