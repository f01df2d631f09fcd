#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "core/row.h"
#include "data/payments.h"
#include "data/store_part.h"

class SqlExecutor;

// The states of a prepared message (a dispatch's status; a campaign coupon's campaign_status).
namespace DispatchStatus {
inline const QString draft = QStringLiteral("draft");
inline const QString opened = QStringLiteral("opened");        // handed to the SMS program
inline const QString confirmed = QStringLiteral("confirmed");  // sent; its coupon is usable
inline const QString cancelled = QStringLiteral("cancelled");
}  // namespace DispatchStatus

// The columns of the row of returnCampaignSettings().
namespace ReturnCampaignSettingsColumn {
inline constexpr QStringView message = u"message";
inline constexpr QStringView discount = u"discount";
}  // namespace ReturnCampaignSettingsColumn

// The columns of a row of returnCampaignCustomers().
namespace ReturnCampaignCustomerColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView lastVisit = u"last_visit";
inline constexpr QStringView visits = u"visits";
inline constexpr QStringView totalValue = u"total_value";
inline constexpr QStringView lastService = u"last_service";
}  // namespace ReturnCampaignCustomerColumn

// The columns of a row of returnCampaignLastMessages(): the return_campaign_messages table's own.
namespace ReturnCampaignMessageColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView inactiveDays = u"inactive_days";
inline constexpr QStringView sentAt = u"sent_at";
inline constexpr QStringView discountPercent = u"discount_percent";
inline constexpr QStringView messageText = u"message_text";
}  // namespace ReturnCampaignMessageColumn

// The columns of the row of pendingReturnCampaignMessage(): the return_campaign_dispatches table's
// own, then the customer's name.
namespace PendingDispatchColumn {
inline constexpr QStringView id = u"id";
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView inactiveDays = u"inactive_days";
inline constexpr QStringView discountPercent = u"discount_percent";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView messageText = u"message_text";
inline constexpr QStringView couponCode = u"coupon_code";
inline constexpr QStringView createdAt = u"created_at";
inline constexpr QStringView openedAt = u"opened_at";
inline constexpr QStringView status = u"status";
inline constexpr QStringView messageId = u"message_id";
inline constexpr QStringView usedAppointmentId = u"used_appointment_id";
inline constexpr QStringView name = u"name";
}  // namespace PendingDispatchColumn

// The columns of the row of returnCampaignReport().
namespace ReturnCampaignReportColumn {
inline constexpr QStringView sent = u"sent";
inline constexpr QStringView returned = u"returned";
inline constexpr QStringView revenue = u"revenue";
}  // namespace ReturnCampaignReportColumn

// The columns of the row of prepareReturnCampaignMessage().
namespace PreparedDispatchColumn {
inline constexpr QStringView customerId = u"customer_id";
inline constexpr QStringView inactiveDays = u"inactive_days";
inline constexpr QStringView discountPercent = u"discount_percent";
inline constexpr QStringView phone = u"phone";
inline constexpr QStringView messageText = u"message_text";
inline constexpr QStringView couponCode = u"coupon_code";
inline constexpr QStringView createdAt = u"created_at";
inline constexpr QStringView id = u"id";
inline constexpr QStringView name = u"name";
}  // namespace PreparedDispatchColumn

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
    // Customers due for the stage (columns: see ReturnCampaignCustomerColumn); oldest last visit
    // first, then id.
    Rows returnCampaignCustomers(int stage);
    // Each customer's latest return_campaign_messages row, by customer id.
    QMap<qint64, Row> returnCampaignLastMessages();
    // The opened dispatch of lowest id with the customer's name, or nothing.
    std::optional<Row> pendingReturnCampaignMessage();
    // sent, returned and revenue as of now, read in one statement.
    Row returnCampaignReport();
    // A new draft dispatch for the due customer (checked by the rule of returnCampaignCustomers, for
    // that customer alone), with its coupon when the stage has a discount (columns: see
    // PreparedDispatchColumn).
    Row prepareReturnCampaignMessage(qint64 customerId, int stage);
    // Marks a draft opened at the moment; any other state is left as it is.
    void openReturnCampaignMessage(qint64 dispatchId, const QDateTime& moment);
    // Confirms (sent) or cancels the dispatch in one transaction; final states stay unchanged.
    void finishReturnCampaignMessage(qint64 dispatchId, bool sent);

    // The discount a code gives on the request's amount, read on db (the database or an open
    // transaction): the discount_codes row with discount_amount (columns: see ValidDiscountColumn), or
    // nothing when it is unusable.
    static std::optional<Row> validatedDiscount(SqlExecutor& db, const DiscountRequest& request);

private:
    static qint64 recordReturnCampaignSent(SqlExecutor& txn, qint64 customerId, qint64 discountPercent,
                                           int stage, const QString& messageText, const QDateTime& sentAt);
    QString newCouponCode(SqlExecutor& txn);

    CouponBytes m_couponBytes;
};
