/*
 * Reads one customer by id, pushes the profile and waits for it to close, treating a read that
 * throws like a customer that was not found.
 */
#include "screens/customers/open_customer_profile.h"

#include <qcoro/qcorofuture.h>
#include <QPointer>
#include <exception>
#include <optional>

#include "data/app_database.h"
#include "data/customers.h"
#include "screens/customers/customer_profile_screen.h"
#include "ui/navigator.h"

QCoro::Task<bool> openCustomerProfile(QWidget* screen, qint64 customerId) {
    QPointer<QWidget> self(screen);
    QFuture<std::optional<Customer>> reading = AppDatabase::instance().run(
        [customerId](AppDatabase& db) { return CustomerStore(db).customerById(customerId); });
    std::optional<Customer> customer;
    try {
        customer = co_await std::move(reading);
    } catch (const std::exception&) {
        customer.reset();
    }
    // Looked up only after the read, through the QPointer, because the screen may have been
    // destroyed while the read was running.
    Navigator* navigator = self ? Navigator::of(self) : nullptr;
    if (!customer || !navigator) {
        co_return false;
    }
    QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(*customer));
    co_await std::move(closed);
    co_return true;
}
