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
#include "ui/card_list.h"
#include "ui/jalali_date_picker.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/segmented_choice.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// A detail list shows this many cards, then scrolls inside the report.
constexpr int kDetailRowsShown = 6;

// One line per card: the row's line break reads as the separator.
QString oneLine(const QString& text) {
    return QString(text).replace(u'\n', u" • "_s);
}

TileRow paymentRow(const Row& payment) {
    return TileRow{.title = paymentTitle(payment),
                   .subtitle = oneLine(paymentSubtitle(payment, {})),
                   .avatar = AppIconName::Payments};
}

TileRow expenseRow(const Row& expense) {
    TileRow row{.title = expenseTitle(expense),
                .subtitle = oneLine(expenseSubtitle(expense)),
                .avatar = AppIconName::Wallet};
    if (const std::optional<QString> label = expenseMenuLabel(expense)) {
        row.menu = {{classifyEntry(), *label}};
    }
    return row;
}

// The period's summary with the cards of its payments and cash-outs. A year holds many thousands
// of payments: their cards are made here, and their rows, of which a card only needs the customer,
// are let go here too rather than on the window's thread.
FinancialReport readSummary(AppDatabase& db, const Period& period) {
    FinancialReport read;
    read.summary = CashFigures(db).financialSummary(period.from, period.to);
    const Rows payments = std::exchange(read.summary.details, {});
    read.paymentRows.reserve(payments.size());
    read.paymentCustomers.reserve(payments.size());
    for (const Row& payment : payments) {
        read.paymentRows << paymentRow(payment);
        read.paymentCustomers << rowInt(payment, FinancialPaymentColumn::customerId);
    }
    read.expenseRows.reserve(read.summary.expenseDetails.size());
    for (const Row& expense : std::as_const(read.summary.expenseDetails)) {
        read.expenseRows << expenseRow(expense);
    }
    return read;
}

// A list of cards within the report's column, as tall as shownRows of them.
TileList* listInColumn(const QString& name, QList<TileRow> rows, int shownRows) {
    auto* list = new TileList;
    list->setObjectName(name);
    list->view()->setInColumn(true);
    list->setFixedHeight(list->view()->heightForRows(shownRows));
    list->setRows(std::move(rows), {});
    return list;
}

// A long detail list shows a few cards at a time and scrolls.
TileList* detailList(const QString& name, QList<TileRow> rows) {
    const int shown = std::min<int>(int(rows.size()), kDetailRowsShown);
    return listInColumn(name, std::move(rows), shown);
}

// The three queries of a report at once on the store's pool; the report once all have answered.
QCoro::Task<FinancialReport> loadReport(Period period, QString mode) {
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

ListTile* infoCard(const QString& title, const QString& subtitle, std::optional<AppIconName> icon,
                   const QString& name) {
    auto* card = new ListTile;
    card->setObjectName(name);
    card->setProperty("clickable", false);
    if (icon) {
        card->setLeading(new Avatar(*icon));
    }
    card->setTitle(title);
    card->setSubtitle(subtitle);
    return card;
}

QString countText(qint64 count) {
    return QString::number(count) + u" تراکنش"_s;
}

QString staffLine(const Row& staff) {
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

}  // namespace

ReportsScreen::ReportsScreen(QWidget* parent) : QWidget(parent), m_selected(Clock::now()) {
    QVBoxLayout* frame = addPageFrame(this, u"گزارش مالی"_s);
    m_view = new CardList(this);
    m_view->setObjectName(u"reportView"_s);
    frame->addWidget(m_view, 1);
    m_request = new LatestRequest(this);
    m_view->showProgress();
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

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

QCoro::Task<> ReportsScreen::reload() {
    // The report or error shown stays until the new answers come.
    QCoro::Task<FinancialReport> loading = loadReport(reportPeriod(m_mode, m_selected), m_mode);
    QCoro::Task<std::optional<FinancialReport>> latest = m_request->load(std::move(loading));
    std::optional<FinancialReport> report;
    std::optional<QString> failure;
    try {
        report = co_await std::move(latest);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A stale or abandoned load answers nothing; the latest one still has its screen.
    if (failure) {
        m_view->showError(u"خطا در تهیه گزارش:\n"_s + *failure);
    } else if (report) {
        showReport(*report);
    }
}

void ReportsScreen::showReport(const FinancialReport& report) {
    const Row& figures = report.summary.figures;
    const Row& profit = report.profit;
    QList<QWidget*> cards;

    auto* modes = new SegmentedChoice(
        {{u"day"_s, u"روزانه"_s}, {u"month"_s, u"ماهانه"_s}, {u"year"_s, u"سالانه"_s}}, m_mode);
    modes->setObjectName(u"reportMode"_s);
    connect(modes, &SegmentedChoice::changed, this, [this](const QString& mode) {
        m_mode = mode;
        startTask(this, reload());
    });
    cards << modes;

    auto* period = new ListTile;
    period->setObjectName(u"periodCard"_s);
    period->setLeading(new Avatar(AppIconName::CalendarMonth));
    period->setTitle(periodTitle(m_mode, m_selected));
    period->setSubtitle(m_mode == u"year"_s    ? u"انتخاب سال"_s
                        : m_mode == u"month"_s ? u"انتخاب ماه"_s
                                               : u"انتخاب روز"_s);
    connect(period, &ListTile::clicked, this, [this] { startTask(this, pick()); });
    cards << period;

    cards << sectionHeading(u"دریافتی واقعی"_s);
    cards << moneyRow(u"کل دریافتی"_s, rowReal(figures, FinancialFiguresColumn::total), false,
                      AppIconName::Wallet);
    const auto methodBox = [&](const QString& label, QStringView sum, QStringView count) {
        QWidget* box = figureBox(label, toman(rowInt(figures, sum)), countText(rowInt(figures, count)));
        box->setObjectName(u"methodBox_"_s + sum.toString());
        return box;
    };
    cards << twoByTwo({
        methodBox(u"نقدی"_s, FinancialFiguresColumn::cash, FinancialFiguresColumn::cashCount),
        methodBox(u"کارتخوان"_s, FinancialFiguresColumn::card, FinancialFiguresColumn::cardCount),
        methodBox(u"انتقال بانکی"_s, FinancialFiguresColumn::bank, FinancialFiguresColumn::bankCount),
        methodBox(u"سایت / آنلاین"_s, FinancialFiguresColumn::online, FinancialFiguresColumn::onlineCount),
    });
    const bool paymentsMatch = report.summary.paymentsMatch;
    cards << infoCard(
        u"تطبیق دریافتها • "_s + countText(rowInt(figures, FinancialFiguresColumn::paymentCount)),
        paymentsMatch ? u"جمع جزئیات دریافتها با کل دریافتی تطبیق دارد."_s
                      : u"هشدار: جمع جزئیات دریافتها با کل دریافتی اختلاف دارد."_s,
        paymentsMatch ? AppIconName::Verified : AppIconName::Warning, u"paymentsCheck"_s);

    cards << sectionHeading(u"سود و هزینه"_s);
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
        cards << moneyRow(label, amount);
    }
    cards << textLine(
        u"خرید مواد دوباره از سود کم نمیشود؛ مصرف با قیمت زمان مصرف محاسبه میشود. وصول بدهی خدمات گذشته، دوباره درآمد خدمات این بازه نیست."_s,
        u"note"_s);
    if (rowInt(profit, RealProfitColumn::unpricedMaterials) > 0) {
        QLabel* warning =
            textLine(u"هشدار: مصرف با بهای صفر وجود دارد؛ سود ممکن است بیش از واقع باشد."_s, u"error"_s);
        warning->setObjectName(u"unpricedWarning"_s);
        cards << warning;
    }
    cards << moneyRow(u"سود واقعی تقریبی"_s, rowReal(profit, RealProfitColumn::realProfit), true,
                      AppIconName::BarChart);

    const bool expensesMatch = report.summary.expensesMatch;
    cards << infoCard(
        u"تطبیق هزینهها • "_s + QString::number(report.summary.expenseDetails.size()) + u" مورد"_s,
        expensesMatch ? u"جمع ریز هزینهها با هزینه ثبتشده تطبیق دارد."_s
                      : u"هشدار: جمع ریز هزینهها با مجموع هزینه اختلاف دارد."_s,
        expensesMatch ? AppIconName::Verified : AppIconName::Warning, u"expensesCheck"_s);
    const double rent = rowReal(profit, RealProfitColumn::contractualRent);
    if (rent > 0) {
        cards << infoCard(u"اجاره قراردادی پرسنل اجارهای در این بازه: "_s + toman(rent),
                          u"این مبلغ تا زمانی که دریافت واقعی آن ثبت نشود، جزو درآمد حساب نمیشود."_s,
                          std::nullopt, u"contractualRent"_s);
    }

    cards << sectionHeading(u"روند دریافتی و هزینه"_s);
    cards << new TrendChart(report.trend, m_mode);

    cards << sectionHeading(u"فعالیت مجموعه"_s);
    ListTile* customers = infoCard(u"تعداد مشتریان مراجعهکننده"_s, {}, std::nullopt, u"customerCount"_s);
    QLabel* count = textLine(QString::number(rowInt(figures, FinancialFiguresColumn::customers)) + u" نفر"_s);
    count->setObjectName(u"moneyAmount"_s);
    count->setWordWrap(false);
    customers->setTrailing(count);
    cards << customers;

    cards << sectionHeading(u"عملکرد پرسنل"_s);
    // One list drawn by its delegate: a salon's staff as cards of their own were most of the
    // widgets the report styled and laid out at once.
    if (!report.summary.staff.isEmpty()) {
        QList<TileRow> staffRows;
        for (const Row& staff : report.summary.staff) {
            staffRows.append(TileRow{.title = rowText(staff, FinancialStaffColumn::name),
                                     .subtitle = staffLine(staff),
                                     .endIcon = AppIconName::Forward});
        }
        const int staffCount = int(staffRows.size());
        TileList* staffList = listInColumn(u"staffList"_s, std::move(staffRows), staffCount);
        connect(staffList, &TileList::rowClicked, this, [this, staff = report.summary.staff](int row) {
            const Row& member = staff.at(row);
            startTask(this, openStaff(rowInt(member, FinancialStaffColumn::id),
                                      rowText(member, FinancialStaffColumn::name)));
        });
        cards << staffList;
    }

    cards << detailCards(report);
    m_view->setCards(cards, {});
}

QList<QWidget*> ReportsScreen::detailCards(const FinancialReport& report) {
    QList<QWidget*> cards;
    cards << sectionHeading(u"جزئیات دریافتها"_s);
    if (report.paymentRows.isEmpty()) {
        cards << infoCard(noPaymentSentence(), {}, std::nullopt, u"emptyCard"_s);
    } else {
        TileList* payments = detailList(u"paymentList"_s, report.paymentRows);
        connect(payments, &TileList::rowClicked, this, [this, customers = report.paymentCustomers](int row) {
            // A payment without a customer opens nothing.
            if (const qint64 customer = customers.at(row); customer > 0) {
                startTask(this, openCustomer(customer));
            }
        });
        cards << payments;
    }
    cards << sectionHeading(u"ریز خروج وجه (شامل خرید مواد و تسویه پرسنل)"_s);
    if (report.expenseRows.isEmpty()) {
        cards << infoCard(noExpenseSentence(), {}, std::nullopt, u"emptyCard"_s);
    } else {
        TileList* expenses = detailList(u"expenseList"_s, report.expenseRows);
        connect(expenses, &TileList::menuChosen, this,
                [this, rows = report.summary.expenseDetails](int row, const QString&) {
                    startTask(this, classify(rows.at(row)));
                });
        cards << expenses;
    }
    return cards;
}

QCoro::Task<> ReportsScreen::pick() {
    QPointer<ReportsScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, m_selected);
    const std::optional<QDateTime> day = co_await std::move(picking);
    if (day && self) {
        m_selected = *day;
        startTask(this, reload());
    }
}

QCoro::Task<> ReportsScreen::classify(Row expense) {
    QCoro::Task<bool> changed = reclassifyExpense(this, std::move(expense));
    if (co_await std::move(changed)) {
        startTask(this, reload());
    }
}

QCoro::Task<> ReportsScreen::openCustomer(qint64 customerId) {
    QPointer<ReportsScreen> self(this);
    QFuture<std::optional<Customer>> reading = AppDatabase::instance().run(
        [customerId](AppDatabase& db) { return CustomerStore(db).customerById(customerId); });
    const std::optional<Customer> customer = co_await std::move(reading);
    // A customer removed meanwhile opens nothing.
    if (!customer || !self) {
        co_return;
    }
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(*customer));
        co_await std::move(closed);
    }
}

QCoro::Task<> ReportsScreen::openStaff(qint64 id, QString name) {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new StaffPerformanceScreen(id, name));
        co_await std::move(closed);
    }
}
