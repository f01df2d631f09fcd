// Service packages: the catalogue with its contents, and the sale of a package to a customer.

#include "core/app_error.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/existing_rows.h"
#include "data/payments.h"
#include "data/shared_server.h"
#include "data/sql/sql_database.h"

using namespace Qt::StringLiterals;

// Inactive packages stay in the list, after the active ones.
Rows Catalogue::packages() {
    return database()->rawQuery(u"SELECT * FROM commercial_packages ORDER BY active DESC, id DESC"_s);
}

// Lists every active service, with 0 for those the package does not contain. A service that has
// been made inactive is left out even if the package still holds it.
Rows Catalogue::packageServices(qint64 packageId) {
    return database()->rawQuery(
        u"SELECT s.id, s.title, s.price, COALESCE(ps.quantity, 0) AS quantity "
        u"FROM services s "
        u"LEFT JOIN package_services ps ON ps.service_id = s.id AND ps.package_id = ? "
        u"WHERE s.active = 1 ORDER BY s.title"_s,
        {packageId});
}

// Zero and negative quantities both remove the service from the package.
void Catalogue::setPackageService(qint64 packageId, qint64 serviceId, qint64 quantity) {
    const auto db = database();
    if (quantity > 0) {
        db->insert(
            u"package_services"_s,
            Row::of({{u"package_id"_s, packageId}, {u"service_id"_s, serviceId}, {u"quantity"_s, quantity}}),
            ConflictAlgorithm::Replace);
    } else {
        db->deleteRows(u"package_services"_s, u"package_id = ? AND service_id = ?"_s, {packageId, serviceId});
    }
}

qint64 Catalogue::addPackage(const QString& title, qint64 price, qint64 validityDays) {
    checkMoneyAmount(price);
    checkBound(kValidityDays, validityDays);
    return database()->insert(u"commercial_packages"_s, Row::of({{u"title"_s, title},
                                                                 {u"price"_s, price},
                                                                 {u"validity_days"_s, validityDays},
                                                                 {u"active"_s, 1}}));
}

qint64 Catalogue::sellPackage(const PackageSale& sale) {
    // This branch returns before any of the local checks below. The quote carries the title, price
    // and validity shown to the user, so the command states the terms the sale was agreed on.
    if (mode() == AppMode::SharedAccount) {
        // The server records the sale and its payment in one step, at the price the screen showed.
        const Json data = {{"customer_id", sale.customerId},
                           {"package_id", sale.packageId},
                           {"quote",
                            {{"title", toStd(rowText(sale.quote, u"title"))},
                             {"price", rowInt(sale.quote, u"price")},
                             {"validity_days", rowInt(sale.quote, u"validity_days")}}},
                           {"paid_now", sale.paidNow},
                           {"method", toStd(sale.method)}};
        return commandResultId(store().sharedServer().sendCommand(u"package.sell"_s, data));
    }
    return database()->transaction([&](SqlExecutor& txn) {
        // A local sale takes its terms from the table inside the transaction and does not use
        // sale.quote.
        const Rows rows = txn.rawQuery(
            u"SELECT title, price, validity_days FROM commercial_packages WHERE id = ?"_s, {sale.packageId});
        if (rows.isEmpty()) {
            throw AppError::state(u"پکیج پیدا نشد."_s);
        }
        // customer_packages has no key on its customer: a sale to a missing one would be kept.
        requireExisting(txn, NamedRow::Customer, sale.customerId);
        const Row& package = rows.first();
        // For a price of 500, anything from 0 to 500 is accepted. Zero is a sale entirely on
        // credit, and paying more than the price is refused.
        if (sale.paidNow < 0 || sale.paidNow > rowInt(package, u"price")) {
            throw AppError::state(u"مبلغ پرداختی معتبر نیست."_s);
        }
        // Read once, so that the purchase and expiry times are exactly the validity apart: 30 days
        // add 2,592,000 seconds.
        const QDateTime now = Clock::now();
        // Validity counts whole 24-hour days, so a daylight-saving change moves the clock time.
        const QDateTime expires = now.addSecs(rowInt(package, u"validity_days") * 24 * 60 * 60);
        // price_paid holds the package's full price even when less is paid now; the money received
        // is recorded by the payment below. The copy also keeps the sale's price apart from later
        // changes to the catalogue.
        const qint64 soldId =
            txn.insert(u"customer_packages"_s, Row::of({{u"customer_id"_s, sale.customerId},
                                                        {u"package_id"_s, sale.packageId},
                                                        {u"bought_at"_s, isoLocalText(now)},
                                                        {u"expires_at"_s, isoLocalText(expires)},
                                                        {u"price_paid"_s, package.value(u"price")},
                                                        {u"active"_s, 1}}));
        // The amount paid now goes in with the sale: a sale is never left without its payment.
        if (sale.paidNow > 0) {
            // sourceId is the id of this sale, not of the package, so two sales of the same
            // package keep their payments apart. Nothing is inserted for a sale on credit.
            insertPayment(txn, PaymentEntry{.amount = sale.paidNow,
                                            .customerId = sale.customerId,
                                            .method = sale.method,
                                            .sourceType = u"package"_s,
                                            .sourceId = soldId,
                                            .note = u"پرداخت خرید پکیج "_s + rowText(package, u"title")});
        }
        return soldId;
    });
}
