/*
 * Runs one read operation after another against a single prepared salon and compares the keys of
 * the row it returns with the column constants from the data headers. Salon fills a database
 * through the stores' own operations, the data function registers a table of lambdas with their
 * expected columns, and the test function calls one lambda per table row. The cases share that one
 * Salon, so they have to leave its data as they found it. The clock must be fixed before Salon is
 * built, and Salon must exist before a lambda runs.
 */
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>

#include "core/clock.h"
#include "data/analytics.h"
#include "data/appointments.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "data/payments.h"
#include "data/return_campaign.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/staff_accounting.h"
#include "data/staff_records.h"
#include "support/money_fixture.h"
#include "support/test_main.h"

namespace {

// The fixed present. It lies inside the period below, after the done visit of 22 April and one day
// before the reserved visit of 11 May.
const QDateTime kNow(QDate(2025, 5, 10), QTime(12, 0));
// The period from here to kTo holds the visits of 22 April and 11 May and the package sale of 25
// April, but not the visit of 1 March. Moving either end past those dates would leave period-based
// operations without a row.
const QDateTime kFrom(QDate(2025, 4, 1), QTime(0, 0));
const QDateTime kTo(QDate(2025, 6, 1), QTime(0, 0));

// A salon where every operation below gives at least one row. سارا has a done, partly paid visit
// in the period, an unpaid package, a CRM profile, a campaign message and a reserved visit tomorrow
// with a reminder; مریم's only visit lies 70 days back, so the return campaign has prepared and opened
// her message. لیلا is salaried with a contract and a settlement; مینا works on commission with time
// off. One discount code, one material bought in and one expense.
struct Salon {
    // Must stay the first member: members are initialised in declaration order, and store below is
    // bound to what this fixture returns. It also has to outlive that reference.
    MoneyFixture f;
    AppDatabase& store = f.store();
    qint64 sara = 0;
    qint64 maryam = 0;
    qint64 mina = 0;
    qint64 leila = 0;
    qint64 cut = 0;
    qint64 package = 0;
    qint64 done = 0;
    qint64 reserved = 0;
    qint64 item = 0;
    Row prepared;  // the operation writes and refuses a second open message, so it runs once

    // The order of the steps follows the ids: customers, staff and the package come first because
    // visits, payments and sales refer to them by the ids returned here.
    Salon() {
        sara = f.customer("سارا", "09120000001");
        maryam = f.customer("مریم", "09120000002");
        mina = f.staff("مینا", "percent");
        leila = f.staff("لیلا", "fixed");
        cut = f.service("کوتاهی مو", 500000);
        // Billed at 500000 and paid 200000 on the next line, so 300000 stays open. That open part
        // is what gives the debt and receivable lists a service row to return.
        done = f.appointment(sara, mina, "2025-04-22T10:00:00.000", "done", 500000);
        f.servicePayment(sara, done, 200000, "2025-04-22T11:00:00.000");
        package = f.package("طلایی", 2000000);
        // No payment follows this sale, so the package counts as a second open debt of 2000000
        // beside the visit.
        f.soldPackage(sara, package, "2025-04-25T12:00:00.000", 2000000);
        // Dated after kNow and left reserved, so it can carry a reminder without adding to the
        // completed visits.
        reserved = f.appointment(sara, mina, "2025-05-11T10:00:00.000", "reserved", 500000);
        AppointmentBook(store).addReminder(reserved, QDateTime(QDate(2025, 5, 10), QTime(18, 0)));
        // The values are positional: allergy notes, then 30 as the follow-up days, then empty
        // service notes. Swapping the struct's fields would change what this line stores.
        CustomerStore(store).saveCustomerCrmProfile(sara, CustomerCrmNotes{"حساسیت", 30, QString()});
        // Entered in lower case, while the validateDiscount case asks for it in upper case, so
        // that case also depends on the two spellings being matched.
        PaymentLedger(store).addDiscountCode("off10", "percent", 10, 0);

        StaffRoster(store).addStaffTimeOff(mina, QDateTime(QDate(2025, 5, 12), QTime(9, 0)),
                                           QDateTime(QDate(2025, 5, 12), QTime(13, 0)), "مرخصی");
        // The contract starts before kFrom and has been running for some weeks at kNow, which
        // gives the contract-based account entries something to show.
        StaffAccounting(store).startStaffContract(leila, QDateTime(QDate(2025, 3, 21), QTime(0, 0)), 6000000);
        StaffAccounting(store).settleStaff(leila, 1000000, "cash", {});

        NewInventoryItem material;
        material.title = "رنگ";
        material.buyPrice = 1000;
        material.stock = 5;
        // The id is kept because the purchase below and the inventoryMoves case both name this
        // item.
        item = InventoryAccounting(store).addInventoryItem(material);
        InventoryMove purchase;
        purchase.itemId = item;
        purchase.type = "in";
        purchase.quantity = 2;
        purchase.unitPrice = 1000;
        // Two units at 1000 each, a purchase worth 2000. Both the inventoryMoves and the
        // inventoryPurchases case expect a row from Salon's data, and this is the one stock
        // movement entered here.
        InventoryAccounting(store).addInventoryMove(purchase);
        CashFigures(store).addExpense("اجاره", 4000000, {});

        // Well past the 30 inactive days used by the campaign cases. The other customer's last
        // done visit, on 22 April, is just 18 days before kNow, so she is still inside that limit.
        f.appointment(maryam, mina, "2025-03-01T18:00:00.000", "done", 300000);
        // Written straight into the table as a message already sent, because the campaign calls
        // below go no further than opening one. The returnCampaignLastMessages case looks it up by
        // this customer.
        f.db().rawInsert(
            "INSERT INTO return_campaign_messages(customer_id, inactive_days, sent_at, message_text) "
            "VALUES (?, 30, '2025-04-01T10:00:00.000', 'متن')",
            {sara});
        ReturnCampaign campaign(store);
        // The returned row is kept whole, since its case checks these very keys later without
        // calling the operation again.
        prepared = campaign.prepareReturnCampaignMessage(maryam, 30);
        // The id comes out of the row just prepared, so opening has to follow preparing. If the id
        // column were renamed on one side alone, this step would already go wrong.
        campaign.openReturnCampaignMessage(rowInt(prepared, PreparedDispatchColumn::id), kNow);
    }
};

using FirstRow = std::function<Row(Salon&)>;

// Turns the header constants, which are string views, into the list type that row.keys() is
// compared with. The order of the arguments is kept, as the comparison depends on it.
QStringList names(std::initializer_list<QStringView> columns) {
    QStringList list;
    for (const QStringView column : columns) {
        // toString() makes a copy, so the list owns its text and does not point into the header's
        // constants.
        list << column.toString();
    }
    return list;
}

// value(0) gives a default Row for an empty list where indexing would be out of range. An
// operation that returns nothing therefore reaches the test's own emptiness check with its
// message.
Row first(const Rows& rows) {
    return rows.value(0);
}

}  // namespace

// Qt needs this macro at global scope and before FirstRow is used as a test column, which is why
// the unnamed namespace is closed above it and opened again below.
Q_DECLARE_METATYPE(FirstRow)

namespace {

// One row of the table: the operation's first row must have exactly these columns, in this order.
void add(const char* operation, const QStringList& columns, FirstRow firstRow) {
    // The values must be streamed in the order in which the data function adds its columns: first
    // the operation, then the names. Qt Test checks the types against those columns at run time.
    QTest::newRow(operation) << std::move(firstRow) << columns;
}

// Lets a case list header constants in braces. Cases that share one expectation build a
// QStringList once and use the overload above, to which this one also forwards.
void add(const char* operation, std::initializer_list<QStringView> columns, FirstRow firstRow) {
    add(operation, names(columns), std::move(firstRow));
}

}  // namespace

// Each header's column names against the rows its operations really give, so neither can change
// alone.
class TestColumns : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the table is run. Fixing the clock comes first so that
    // whatever Salon's operations read from Clock is kNow and not the real time.
    void initTestCase() {
        Clock::setFixed(kNow);
        // One salon serves the whole table, which saves rebuilding the database for each row. A
        // new case that writes would change what later cases see; run such an operation in Salon's
        // constructor and keep its result, as is done for prepared.
        m_salon = std::make_unique<Salon>();
    }
    void cleanupTestCase() {
        // Taken down in the reverse order of initTestCase, so the salon is gone before the clock
        // is released.
        m_salon.reset();
        Clock::reset();
    }

    // Qt Test pairs this with the test by its _data suffix, so the two must be renamed together.
    void rowKeysAreTheHeaderNames_data();
    void rowKeysAreTheHeaderNames();

private:
    // A pointer, because the constructor already fills the database and so must wait until
    // initTestCase has fixed the clock.
    std::unique_ptr<Salon> m_salon;
};

// Here the lambdas are merely stored; they run later, one per table row, in the test function.
// They capture nothing and get the salon as a parameter. To add an operation, register it here and
// make sure Salon holds data for at least one row.
void TestColumns::rowKeysAreTheHeaderNames_data() {
    QTest::addColumn<FirstRow>("operation");
    QTest::addColumn<QStringList>("columns");

    // Customers.
    namespace Crm = CrmCustomerColumn;
    // The argument is left empty, so no segment is chosen by name. first() then takes one row,
    // which is enough because it is the keys and not the values that are compared.
    add("crmCustomers",
        {Crm::id, Crm::name, Crm::phone, Crm::note, Crm::visits, Crm::lastVisit, Crm::totalPaid,
         Crm::serviceTotal, Crm::followupDays, Crm::debt, Crm::credit},
        [](Salon& s) { return first(CustomerStore(s.store).crmCustomers({})); });
    namespace History = CustomerHistoryColumn;
    add("customerHistory",
        {History::id, History::startAt, History::status, History::totalAmount, History::staffName,
         History::serviceTitle, History::paid, History::isOnline},
        [](Salon& s) { return first(CustomerStore(s.store).customerHistory(s.sara)); });
    namespace Paid = CustomerPaymentColumn;
    add("customerPayments",
        {Paid::id, Paid::customerId, Paid::appointmentId, Paid::amount, Paid::method, Paid::paidAt,
         Paid::note, Paid::sourceType, Paid::sourceId, Paid::serviceTitle},
        [](Salon& s) { return first(CustomerStore(s.store).customerPayments(s.sara)); });
    namespace Bought = CustomerPackageColumn;
    add("customerPackages",
        {Bought::id, Bought::customerId, Bought::packageId, Bought::boughtAt, Bought::expiresAt,
         Bought::pricePaid, Bought::active, Bought::title, Bought::price, Bought::paid},
        [](Salon& s) { return first(CustomerStore(s.store).customerPackages(s.sara)); });
    // One list for two operations: the customer's financial summary here and the single visit's
    // balance further down must return the same three keys.
    const QStringList balance = names({BalanceColumn::total, BalanceColumn::paid, BalanceColumn::debt});
    // This operation returns a single Row and not a list, so it needs no first().
    add("customerFinancialSummary", balance,
        [](Salon& s) { return CustomerStore(s.store).customerFinancialSummary(s.sara); });
    namespace Debt = CustomerDebtColumn;
    // Both the open visit and the unpaid package belong to this customer, so the list has more
    // than one kind of debt; the keys of its first row are what is checked.
    add("customerDebts",
        {Debt::sourceType, Debt::sourceId, Debt::appointmentId, Debt::totalAmount, Debt::paid, Debt::title,
         Debt::date},
        [](Salon& s) { return first(CustomerStore(s.store).customerDebts(s.sara)); });
    // Shared by the next two cases, so a profile that was saved and one that was not must look
    // alike to a caller.
    const QStringList crmProfile = names({CustomerCrmColumn::customerId, CustomerCrmColumn::allergyNotes,
                                          CustomerCrmColumn::serviceNotes, CustomerCrmColumn::followupDays});
    add("customerCrmProfile stored", crmProfile,
        [](Salon& s) { return CustomerStore(s.store).customerCrmProfile(s.sara); });
    // Salon saves no profile for this customer, so the row has to come from the operation's
    // defaults.
    add("customerCrmProfile default", crmProfile,
        [](Salon& s) { return CustomerStore(s.store).customerCrmProfile(s.maryam); });
    namespace Figures = CustomerFiguresColumn;
    // The summary has two parts with different keys: a single row of figures, and a list of
    // favourites checked by the case after it.
    add("customerCrmSummary figures",
        {Figures::visits, Figures::lastVisit, Figures::totalPaid, Figures::serviceTotal, Figures::debt,
         Figures::credit, Figures::followupDays},
        [](Salon& s) { return CustomerStore(s.store).customerCrmSummary(s.sara).figures; });
    add("customerCrmSummary favorites", {FavoriteServiceColumn::title, FavoriteServiceColumn::cnt},
        [](Salon& s) { return first(CustomerStore(s.store).customerCrmSummary(s.sara).favorites); });
    namespace Owed = ReceivableColumn;
    add("receivables",
        {Owed::sourceType, Owed::sourceId, Owed::appointmentId, Owed::customerId, Owed::customerName,
         Owed::startAt, Owed::totalAmount, Owed::paid, Owed::serviceTitle},
        [](Salon& s) { return first(CustomerStore(s.store).receivables()); });

    // Payments and settings.
    add("appointmentBalance", balance,
        [](Salon& s) { return PaymentLedger(s.store).appointmentBalance(s.done); });
    namespace Valid = ValidDiscountColumn;
    // A 10 percent code on an amount of 100000. A refused code comes back as no value, which
    // value_or turns into an empty Row, so the refusal shows up as a failed emptiness check.
    add("validateDiscount",
        {Valid::id, Valid::code, Valid::type, Valid::value, Valid::maxDiscount, Valid::expiresAt,
         Valid::active, Valid::discountAmount},
        [](Salon& s) {
            const DiscountRequest request{"OFF10", 100000, std::nullopt, std::nullopt};
            return PaymentLedger(s.store).validateDiscount(request).value_or(Row());
        });
    namespace Code = DiscountCodeColumn;
    // The campaign columns are expected in whichever code comes first, including one entered by
    // hand that belongs to no campaign.
    add("discountCodes",
        {Code::id, Code::code, Code::type, Code::value, Code::maxDiscount, Code::expiresAt, Code::active,
         Code::campaignCustomerId, Code::campaignCustomerName, Code::campaignStatus, Code::usedAppointmentId},
        [](Salon& s) { return first(PaymentLedger(s.store).discountCodes()); });
    // Salon's constructor saves no settings, so for this case and the next the operations must
    // return complete rows without help from it.
    add("businessHours",
        {BusinessHoursColumn::openingHour, BusinessHoursColumn::closingHour,
         BusinessHoursColumn::closedWeekdays},
        [](Salon& s) { return SalonSettings(s.store).businessHours(); });
    add("loyaltySettings", {LoyaltySettingsColumn::spend, LoyaltySettingsColumn::value},
        [](Salon& s) { return SalonSettings(s.store).loyaltySettings(); });

    // Appointments.
    namespace Appt = AppointmentColumn;
    // Both visits inside the period belong to the same customer. The visit of 1 March lies before
    // kFrom and plays no part here.
    add("appointments",
        {Appt::id, Appt::customerId, Appt::staffId, Appt::startAt, Appt::endAt, Appt::status, Appt::note,
         Appt::totalAmount, Appt::discountAmount, Appt::discountCode, Appt::workType, Appt::staffName,
         Appt::customerName, Appt::serviceTitle},
        [](Salon& s) { return first(AppointmentBook(s.store).appointments(kFrom, kTo)); });
    namespace Invoice = AppointmentInvoiceColumn;
    // Uses the done visit, which has a payment, and not the reserved one. Unlike the list above,
    // the invoice also carries the customer's phone and the paid sum.
    add("appointmentInvoice",
        {Invoice::id, Invoice::customerId, Invoice::staffId, Invoice::startAt, Invoice::endAt,
         Invoice::status, Invoice::note, Invoice::totalAmount, Invoice::discountAmount, Invoice::discountCode,
         Invoice::workType, Invoice::customerName, Invoice::customerPhone, Invoice::staffName,
         Invoice::serviceTitle, Invoice::paid},
        [](Salon& s) { return AppointmentBook(s.store).appointmentInvoice(s.done); });
    add("appointmentReminder",
        {ReminderColumn::id, ReminderColumn::appointmentId, ReminderColumn::remindAt, ReminderColumn::channel,
         ReminderColumn::sent},
        [](Salon& s) { return AppointmentBook(s.store).appointmentReminder(s.reserved).value_or(Row()); });
    namespace Pending = PendingReminderColumn;
    // The reminder falls six hours after kNow and nothing in Salon marks it as sent, so it is
    // still there to be listed.
    add("pendingReminders",
        {Pending::id, Pending::appointmentId, Pending::remindAt, Pending::channel, Pending::sent,
         Pending::customerName, Pending::phone, Pending::startAt, Pending::serviceTitle},
        [](Salon& s) { return first(AppointmentBook(s.store).pendingReminders()); });

    // Staff.
    namespace Staff = StaffColumn;
    // Expected twice, from the staff list and from the staff part of an account, so the two cannot
    // drift apart.
    const QStringList staff =
        names({Staff::id, Staff::name, Staff::phone, Staff::commissionType, Staff::commissionValue,
               Staff::workType, Staff::monthlyRent, Staff::fixedSalary, Staff::active, Staff::note});
    add("staff", staff, [](Salon& s) { return first(StaffRoster(s.store).staff()); });
    namespace Override = StaffServiceCommissionColumn;
    // Salon sets no commission for a particular service, yet a row is expected, so a service
    // without an override has to be listed too.
    add("staffServiceCommissions",
        {Override::serviceId, Override::title, Override::category, Override::price, Override::commissionType,
         Override::commissionValue},
        [](Salon& s) { return first(StaffRoster(s.store).staffServiceCommissions(s.mina)); });
    namespace Activity = StaffActivityColumn;
    add("staffActivityDetails",
        {Activity::appointmentId, Activity::customerId, Activity::startAt, Activity::customerName,
         Activity::services, Activity::serviceValue, Activity::commission},
        [](Salon& s) { return first(StaffRoster(s.store).staffActivityDetails(s.mina, kFrom, kTo)); });
    add("staffTimeOff",
        {StaffTimeOffColumn::id, StaffTimeOffColumn::staffId, StaffTimeOffColumn::startAt,
         StaffTimeOffColumn::endAt, StaffTimeOffColumn::note},
        [](Salon& s) { return first(StaffRoster(s.store).staffTimeOff(s.mina)); });
    add("staffAccount staff", staff,
        [](Salon& s) { return StaffAccounting(s.store).staffAccount(s.leila).staff; });
    namespace Contract = StaffContractColumn;
    // This account is chosen because the contract was started for this staff member; the one on
    // commission was given none by Salon.
    add("staffAccount contracts",
        {Contract::id, Contract::staffId, Contract::kind, Contract::monthlyAmount, Contract::startAt,
         Contract::endAt},
        [](Salon& s) { return first(StaffAccounting(s.store).staffAccount(s.leila).contracts); });
    // Account entries are built from two sources, a salary contract and commission on visits. The
    // two cases below hold both to the same four keys.
    const QStringList entry = names(
        {StaffEntryColumn::kind, StaffEntryColumn::at, StaffEntryColumn::title, StaffEntryColumn::amount});
    add("staffAccount entries of a contract", entry,
        [](Salon& s) { return first(StaffAccounting(s.store).staffAccount(s.leila).entries); });
    add("staffAccount entries of commission", entry,
        [](Salon& s) { return first(StaffAccounting(s.store).staffAccount(s.mina).entries); });
    namespace Settled = StaffSettlementColumn;
    // The row here is the cash settlement of 1000000 entered in Salon.
    add("staffAccount settlements",
        {Settled::id, Settled::staffId, Settled::kind, Settled::amount, Settled::paidAt, Settled::method,
         Settled::note},
        [](Salon& s) { return first(StaffAccounting(s.store).staffAccount(s.leila).settlements); });

    // Inventory and catalogue.
    namespace Purchase = InventoryPurchaseColumn;
    add("inventoryPurchases",
        {Purchase::id, Purchase::itemId, Purchase::moveId, Purchase::quantity, Purchase::unitCost,
         Purchase::totalAmount, Purchase::boughtAt, Purchase::supplier, Purchase::note, Purchase::title,
         Purchase::unit, Purchase::paid},
        [](Salon& s) { return first(InventoryAccounting(s.store).inventoryPurchases()); });
    namespace Item = InventoryItemColumn;
    add("inventory",
        {Item::id, Item::title, Item::unit, Item::stock, Item::minStock, Item::buyPrice, Item::active},
        [](Salon& s) { return first(InventoryAccounting(s.store).inventory()); });
    namespace Move = InventoryMoveColumn;
    add("inventoryMoves",
        {Move::id, Move::itemId, Move::type, Move::quantity, Move::unitCost, Move::movedAt, Move::note,
         Move::appointmentId, Move::appointmentServiceId, Move::reason, Move::reversesMoveId},
        [](Salon& s) { return first(InventoryAccounting(s.store).inventoryMoves(s.item)); });
    namespace Material = ServiceMaterialColumn;
    // Nothing in Salon ties the material to this service, yet a row is expected, so the list has
    // to offer materials the service does not use so far.
    add("serviceMaterials",
        {Material::itemId, Material::title, Material::unit, Material::stock, Material::buyPrice,
         Material::quantity},
        [](Salon& s) { return first(InventoryAccounting(s.store).serviceMaterials(s.cut)); });
    add("packages",
        {PackageColumn::id, PackageColumn::title, PackageColumn::price, PackageColumn::validityDays,
         PackageColumn::active},
        [](Salon& s) { return first(Catalogue(s.store).packages()); });
    add("packageServices",
        {PackageServiceColumn::id, PackageServiceColumn::title, PackageServiceColumn::price,
         PackageServiceColumn::quantity},
        [](Salon& s) { return first(Catalogue(s.store).packageServices(s.package)); });

    // Cash figures.
    namespace Dash = DashboardColumn;
    add("dashboard",
        {Dash::income, Dash::expenses, Dash::profit, Dash::appointments, Dash::done, Dash::cancelled},
        [](Salon& s) { return CashFigures(s.store).dashboard(kFrom, kTo); });
    namespace Money = FinancialFiguresColumn;
    // This and the next three cases each call financialSummary afresh and look at one part of its
    // result: figures, staff, details and expenseDetails.
    add("financialSummary figures",
        {Money::total, Money::cash, Money::card, Money::bank, Money::online, Money::other, Money::cashCount,
         Money::cardCount, Money::bankCount, Money::onlineCount, Money::otherCount, Money::paymentCount,
         Money::expenses, Money::netCash, Money::customers},
        [](Salon& s) { return CashFigures(s.store).financialSummary(kFrom, kTo).figures; });
    namespace Earner = FinancialStaffColumn;
    add("financialSummary staff",
        {Earner::id, Earner::name, Earner::workType, Earner::monthlyRent, Earner::fixedSalary, Earner::visits,
         Earner::revenue, Earner::commission},
        [](Salon& s) { return first(CashFigures(s.store).financialSummary(kFrom, kTo).staff); });
    namespace Received = FinancialPaymentColumn;
    add("financialSummary details",
        {Received::paymentId, Received::customerId, Received::appointmentId, Received::paidAt,
         Received::amount, Received::method, Received::customerName, Received::staffId, Received::staffName,
         Received::serviceTitle},
        [](Salon& s) { return first(CashFigures(s.store).financialSummary(kFrom, kTo).details); });
    namespace Spent = ExpenseColumn;
    // The period has both a plain expense and a material purchase, and the last two columns are
    // expected whichever of them is listed first.
    add("financialSummary expenseDetails",
        {Spent::id, Spent::categoryId, Spent::title, Spent::amount, Spent::expenseAt, Spent::note,
         Spent::materialPurchase, Spent::purchaseId},
        [](Salon& s) { return first(CashFigures(s.store).financialSummary(kFrom, kTo).expenseDetails); });
    // Grouped by month; the period from 1 April to 1 June spans two calendar months.
    add("financialTrend", {TrendColumn::bucket, TrendColumn::income, TrendColumn::expense},
        [](Salon& s) { return first(CashFigures(s.store).financialTrend(kFrom, kTo, "month")); });
    namespace Recent = RecentPaymentColumn;
    add("recentPayments",
        {Recent::id, Recent::customerId, Recent::appointmentId, Recent::amount, Recent::method,
         Recent::paidAt, Recent::note, Recent::sourceType, Recent::sourceId, Recent::customerName,
         Recent::staffName, Recent::serviceTitle},
        [](Salon& s) { return first(CashFigures(s.store).recentPayments()); });

    // Profit analytics.
    namespace Profit = RealProfitColumn;
    add("realProfitReport",
        {Profit::income, Profit::serviceRevenue, Profit::otherIncome, Profit::recognizedIncome,
         Profit::expenses, Profit::inventoryPayments, Profit::inventoryDebt, Profit::inventoryValue,
         Profit::commission, Profit::fixedSalary, Profit::materials, Profit::serviceMaterials,
         Profit::manualMaterials, Profit::unpricedMaterials, Profit::contractualRent, Profit::realProfit},
        [](Salon& s) { return ProfitAnalytics(s.store).realProfitReport(kFrom, kTo); });
    namespace PerService = ServiceProfitColumn;
    add("serviceProfitability",
        {PerService::id, PerService::title, PerService::category, PerService::visits, PerService::revenue,
         PerService::commission, PerService::materialCost},
        [](Salon& s) { return first(ProfitAnalytics(s.store).serviceProfitability(kFrom, kTo)); });
    namespace Perf = StaffPerformanceColumn;
    add("staffPerformance",
        {Perf::id, Perf::name, Perf::workType, Perf::commissionType, Perf::commissionValue, Perf::monthlyRent,
         Perf::fixedSalary, Perf::visits, Perf::revenue, Perf::commission, Perf::income, Perf::staffCost},
        [](Salon& s) { return first(ProfitAnalytics(s.store).staffPerformance(kFrom, kTo)); });
    add("topServices", {TopServiceColumn::name, TopServiceColumn::count, TopServiceColumn::revenue},
        [](Salon& s) { return first(ProfitAnalytics(s.store).topServices(kFrom, kTo)); });
    add("busyHours", {BusyHourColumn::hour, BusyHourColumn::count},
        [](Salon& s) { return first(ProfitAnalytics(s.store).busyHours(kFrom, kTo)); });
    add("busyWeekdays", {BusyWeekdayColumn::weekday, BusyWeekdayColumn::count},
        [](Salon& s) { return first(ProfitAnalytics(s.store).busyWeekdays(kFrom, kTo)); });
    add("customerMix", {CustomerMixColumn::newCustomers, CustomerMixColumn::returning},
        [](Salon& s) { return ProfitAnalytics(s.store).customerMix(kFrom, kTo); });

    // Return campaign.
    add("returnCampaignSettings",
        {ReturnCampaignSettingsColumn::message, ReturnCampaignSettingsColumn::discount},
        [](Salon& s) { return ReturnCampaign(s.store).returnCampaignSettings(30); });
    namespace Due = ReturnCampaignCustomerColumn;
    // The 30 is the number of inactive days, the same limit that was used to prepare the message
    // in Salon.
    add("returnCampaignCustomers",
        {Due::id, Due::name, Due::phone, Due::lastVisit, Due::visits, Due::totalValue, Due::lastService},
        [](Salon& s) { return first(ReturnCampaign(s.store).returnCampaignCustomers(30)); });
    namespace Sent = ReturnCampaignMessageColumn;
    // The result is looked up by customer id, not by position. A missing customer gives an empty
    // Row and so fails the emptiness check.
    add("returnCampaignLastMessages",
        {Sent::id, Sent::customerId, Sent::inactiveDays, Sent::sentAt, Sent::discountPercent,
         Sent::messageText},
        [](Salon& s) { return ReturnCampaign(s.store).returnCampaignLastMessages().value(s.sara); });
    namespace Opened = PendingDispatchColumn;
    // Depends on the message that Salon prepared and opened. No open message means no value, which
    // value_or turns into an empty Row.
    add("pendingReturnCampaignMessage",
        {Opened::id, Opened::customerId, Opened::inactiveDays, Opened::discountPercent, Opened::phone,
         Opened::messageText, Opened::couponCode, Opened::createdAt, Opened::openedAt, Opened::status,
         Opened::messageId, Opened::usedAppointmentId, Opened::name},
        [](Salon& s) { return ReturnCampaign(s.store).pendingReturnCampaignMessage().value_or(Row()); });
    add("returnCampaignReport",
        {ReturnCampaignReportColumn::sent, ReturnCampaignReportColumn::returned,
         ReturnCampaignReportColumn::revenue},
        [](Salon& s) { return ReturnCampaign(s.store).returnCampaignReport(); });
    namespace Prepared = PreparedDispatchColumn;
    // Returns the row saved when Salon was built. Its id and name come last, unlike in the pending
    // message above, and the expected order has to say so.
    add("prepareReturnCampaignMessage",
        {Prepared::customerId, Prepared::inactiveDays, Prepared::discountPercent, Prepared::phone,
         Prepared::messageText, Prepared::couponCode, Prepared::createdAt, Prepared::id, Prepared::name},
        [](Salon& s) { return s.prepared; });
}

void TestColumns::rowKeysAreTheHeaderNames() {
    QFETCH(FirstRow, operation);
    QFETCH(QStringList, columns);
    const Row row = operation(*m_salon);
    // Checked before the keys, so that missing test data is reported as such and not as a
    // confusing difference between two lists.
    QVERIFY2(!row.isEmpty(), "the salon gave the operation no row to check");
    // List equality looks at length and position, so a missing, added, renamed or moved column
    // fails the case.
    QCOMPARE(row.keys(), columns);
}

VYR_TEST_MAIN(TestColumns)
#include "tst_columns.moc"
