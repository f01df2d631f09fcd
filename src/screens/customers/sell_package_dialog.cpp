/*
 * Offers the active packages, takes the amount paid now and the payment method, and turns them
 * into a PackageSale in submit(). m_writes decides whether the sale is written before the dialog
 * closes or only kept for sale() to hand back.
 */
#include "screens/customers/sell_package_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "core/formatters.h"
#include "data/catalogue.h"
#include "ui/dialog_write.h"
#include "ui/number_fields.h"
#include "ui/payment_method_box.h"

using namespace Qt::StringLiterals;

SellPackageDialog::SellPackageDialog(qint64 customerId, const Rows& activePackages, bool writes,
                                     QWidget* parent)
    : FormDialog(u"فروش پکیج"_s, parent),
      m_customerId(customerId),
      m_writes(writes),
      m_packages(activePackages) {
    setObjectName(u"sellPackageDialog"_s);
    m_package = new QComboBox(this);
    m_package->setObjectName(u"packageChoice"_s);
    for (const Row& package : m_packages) {
        m_package->addItem(rowText(package, PackageColumn::title) + u" • "_s +
                           toman(rowInt(package, PackageColumn::price)));
    }
    addField(u"پکیج"_s, m_package);
    // Starts as a valid answer, so a sale with nothing paid now needs no typing.
    m_amount = new QLineEdit(u"0"_s, this);
    m_amount->setObjectName(u"paymentAmount"_s);
    markNumberField(m_amount);
    addField(u"مبلغ پرداختی الآن"_s, m_amount);
    m_method = makePaymentMethodBox(this);
    m_method->setObjectName(u"paymentMethod"_s);
    addField(u"روش پرداخت"_s, m_method);
    setButtons(u"ثبت فروش"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString SellPackageDialog::invalidAmountSentence() {
    return u"مبلغ پرداختی معتبر نیست."_s;
}

QCoro::Task<bool> SellPackageDialog::submit() {
    // The box has one item for each row of m_packages in the same order, so its index picks the
    // row.
    const Row& package = m_packages.at(m_package->currentIndex());
    // For a price of 1,000,000, both 0 and 1,000,000 pass and 1,000,001 is refused.
    const std::optional<qint64> amount = readTypedAmount(m_amount->text());
    // Text that does not read is refused, never sold as paid with nothing.
    if (!amount || *amount < 0 || *amount > rowInt(package, PackageColumn::price)) {
        setError(invalidAmountSentence());
        co_return false;
    }
    // The quote comes from the row the box was filled from, not from a new read, so it carries the
    // price that was on display. The method is the item's data, not its visible label.
    m_sale =
        PackageSale{.customerId = m_customerId,
                    .packageId = rowInt(package, PackageColumn::id),
                    .method = m_method->currentData().toString(),
                    .paidNow = *amount,
                    .quote = Row::of({{u"title"_s, package.value(PackageColumn::title)},
                                      {u"price"_s, package.value(PackageColumn::price)},
                                      {u"validity_days"_s, package.value(PackageColumn::validityDays)}})};
    if (!m_writes) {
        co_return true;
    }
    // The lambda holds its own copy of the sale, so the write does not reach into the dialog's
    // members.
    const PackageSale sale = m_sale;
    QCoro::Task<bool> written =
        writeInDialog(this, [sale](AppDatabase& db) { Catalogue(db).sellPackage(sale); });
    co_return co_await std::move(written);
}
