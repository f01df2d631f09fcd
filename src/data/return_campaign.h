#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "core/row.h"
#include "data/payments.h"
#include "data/store_part.h"

class SqlExecutor;

// The return-customer campaign: stages of 30, 60 and 90 days without a completed visit, each with a
// message template and a discount percent; one prepared message (a dispatch) at a time with an
// optional one-time coupon that becomes usable once the message is confirmed as sent.
class ReturnCampaign : public StorePart {
public:
    // The random bytes a coupon is made of; the default draws from the system's secure source.
    using CouponBytes = std::function<QByteArray(int count)>;

    explicit ReturnCampaign(AppDatabase& store, CouponBytes couponBytes = {});

    // message (template, a built-in one when blank) and discount (0 ... 100) of the stage.
    Row returnCampaignSettings(int stage);
    // Both keys of the stage in one transaction: the template trimmed, the discount as text.
    void saveReturnCampaignSettings(int stage, const QString& message, qint64 discount);
    // Customers due for the stage: id, name, phone, last_visit, visits, total_value, last_service;
    // oldest last visit first, then id.
    Rows returnCampaignCustomers(int stage);
    // Each customer's latest return_campaign_messages row, by customer id.
    QMap<qint64, Row> returnCampaignLastMessages();
    // The opened dispatch of lowest id with the customer's name, or nothing.
    std::optional<Row> pendingReturnCampaignMessage();
    // sent, returned and revenue as of now, read in one transaction.
    Row returnCampaignReport();
    // A new draft dispatch for the due customer, with its coupon when the stage has a discount:
    // customer_id, inactive_days, discount_percent, phone, message_text, coupon_code, created_at,
    // id, name.
    Row prepareReturnCampaignMessage(qint64 customerId, int stage);
    // Marks a draft opened at the moment; any other state is left as it is.
    void openReturnCampaignMessage(qint64 dispatchId, const QDateTime& moment);
    // Confirms (sent) or cancels the dispatch in one transaction; final states stay unchanged.
    void finishReturnCampaignMessage(qint64 dispatchId, bool sent);

    // The discount a code gives on the request's amount, read on db (the database or an open
    // transaction): the discount_codes row with discount_amount, or nothing when it is unusable.
    static std::optional<Row> validatedDiscount(SqlExecutor& db, const DiscountRequest& request);

private:
    static qint64 recordReturnCampaignSent(SqlExecutor& txn, qint64 customerId, qint64 discountPercent,
                                           int stage, const QString& messageText, const QDateTime& sentAt);
    QString newCouponCode(SqlExecutor& txn);

    CouponBytes m_couponBytes;
};
