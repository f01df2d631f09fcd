#include "screens/front_desk/appointment_payment.h"

#include <qcoro/qcorofuture.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "screens/front_desk/bill_lines.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/dialog_write.h"
#include "ui/payment_method_box.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

AppointmentBillDialog::AppointmentBillDialog(qint64 debt, qint64 points, QWidget* parent)
    : FormDialog(u"صورتحساب"_s, parent) {
    setObjectName(u"billDialog"_s);
    makeScrollable();
    body()->addWidget(billLine(u"مانده قبل از تخفیف"_s, toman(debt)));
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"discountCode"_s);
    addField(u"کد تخفیف (اختیاری)"_s, m_code);
    if (points > 0) {
        m_points =
            new QCheckBox(u"استفاده از امتیاز باشگاه ("_s + QString::number(points) + u" امتیاز)"_s, this);
        m_points->setObjectName(u"usePoints"_s);
        body()->addWidget(m_points);
    }
    m_method = makePaymentMethodBox(this);
    m_method->setObjectName(u"paymentMethod"_s);
    addField(u"روش پرداخت"_s, m_method);
    setButtons(u"محاسبه مبلغ نهایی"_s, u"انصراف"_s);
    setMinimumWidth(400);
}

QString AppointmentBillDialog::code() const {
    return m_code->text();
}

bool AppointmentBillDialog::usePoints() const {
    return m_points && m_points->isChecked();
}

QString AppointmentBillDialog::method() const {
    return m_method->currentData().toString();
}

FinalAmountDialog::FinalAmountDialog(qint64 debt, const QString& code, qint64 codeDiscount,
                                     qint64 pointsDiscount, QWidget* parent)
    : FormDialog(u"تأیید مبلغ نهایی"_s, parent) {
    setObjectName(u"finalAmountDialog"_s);
    body()->setSpacing(4);
    body()->addWidget(billLine(u"مبلغ قبل از تخفیف"_s, toman(debt)));
    if (codeDiscount >= 1) {
        body()->addWidget(billLine(u"تخفیف کد "_s + code.trimmed().toUpper(), u"- "_s + toman(codeDiscount)));
    }
    if (pointsDiscount > 0) {
        body()->addWidget(billLine(u"تخفیف امتیاز باشگاه"_s, u"- "_s + toman(pointsDiscount)));
    }
    body()->addWidget(billRule());
    body()->addWidget(billLine(u"مبلغ نهایی قابل پرداخت"_s, toman(debt - codeDiscount - pointsDiscount),
                               BillEmphasis::Line));
    setButtons(u"تأیید و ثبت پرداخت"_s, u"بازگشت"_s);
    setMinimumWidth(400);
}

std::optional<qint64> pointsDiscountOf(qint64 points, qint64 pointValue, qint64 remaining) {
    if (pointValue <= 0) {
        return std::nullopt;
    }
    remaining = std::max<qint64>(remaining, 0);
    // Compared by division so that points × value cannot overflow.
    return points > remaining / pointValue ? remaining : points * pointValue;
}

namespace {

QString completionFailedText(const QString& failure) {
    return u"پرداخت ثبت شد، اما تکمیل خودکار نوبت انجام نشد: "_s +
           withoutLeading(failure, AppError::prefix(AppError::Kind::State));
}

// The tail of the final snack bar: whether the appointment was completed too.
QString completionTail(const std::optional<QString>& failure) {
    return failure ? u" • "_s + completionFailedText(*failure) : u" • نوبت خودکار انجامشده ثبت شد."_s;
}

// Records the settlement in one step; a failure is shown over screen (a refusal by its sentence)
// and nothing of it stays written.
QCoro::Task<std::optional<SettlementOutcome>> settle(QWidget* screen, AppointmentSettlement settlement) {
    QPointer<QWidget> guard(screen);
    std::optional<SettlementOutcome> outcome;
    std::optional<QString> failure;
    try {
        QFuture<SettlementOutcome> settling = AppDatabase::instance().run(
            [settlement](AppDatabase& db) { return PaymentLedger(db).settleAppointment(settlement); });
        outcome = co_await std::move(settling);
    } catch (const AppError& error) {
        failure = error.kind() == AppError::Kind::State ? error.message() : notSavedText(error.text());
    } catch (const std::exception& error) {
        failure = notSavedText(errorText(error));
    }
    if (failure && guard) {
        showSnackBar(guard, *failure);
    }
    co_return outcome;
}

QCoro::Task<bool> payChairRenter(QWidget* screen, AppointmentSettlement settlement) {
    QPointer<QWidget> guard(screen);
    QCoro::Task<bool> asked = confirmAction(
        screen, u"پرداخت مستقیم به مستأجر صندلی"_s,
        u"مبلغ "_s + toman(settlement.debt) +
            u" متعلق به خود پرسنل است و وارد درآمد سالن نمیشود. آیا مشتری این مبلغ را مستقیماً به پرسنل پرداخت کرده است؟"_s,
        u"ثبت پرداخت مستقیم"_s, u"انصراف"_s);
    if (!co_await std::move(asked) || !guard) {
        co_return false;
    }
    settlement.method = PaymentMethod::other;
    settlement.note = u"پرداخت مستقیم مشتری به مستأجر صندلی؛ خارج از درآمد سالن"_s;
    QCoro::Task<std::optional<SettlementOutcome>> settling = settle(screen, settlement);
    const std::optional<SettlementOutcome> outcome = co_await std::move(settling);
    if (!outcome) {
        co_return false;
    }
    // No word on success; a completion that failed is said, so the desk can complete it later.
    if (outcome->completionFailure && guard) {
        showSnackBar(guard, completionFailedText(*outcome->completionFailure));
    }
    co_return true;
}

}  // namespace

QCoro::Task<bool> payForAppointment(QWidget* screen, Row row) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    const qint64 customerId = rowInt(row, AppointmentColumn::customerId);
    if (parseIsoDateTime(rowText(row, AppointmentColumn::startAt)) > Clock::now()) {
        showSnackBar(
            screen,
            u"هنوز زمان این نوبت نرسیده است. ثبت پرداخت و تکمیل نوبت پس از شروع زمان نوبت امکانپذیر است."_s);
        co_return false;
    }
    QFuture<Row> balancing = AppDatabase::instance().run(
        [id](AppDatabase& db) { return PaymentLedger(db).appointmentBalance(id); });
    const Row balance = co_await std::move(balancing);
    if (!guard) {
        co_return false;
    }
    AppointmentSettlement settlement{
        .appointmentId = id, .customerId = customerId, .debt = rowInt(balance, BalanceColumn::debt)};
    if (settlement.debt <= 0) {
        showSnackBar(screen, u"این نوبت بدهی ندارد."_s);
        co_return false;
    }
    if (rowText(row, AppointmentColumn::workType) == WorkType::rent) {
        QCoro::Task<bool> paid = payChairRenter(screen, settlement);
        co_return co_await std::move(paid);
    }

    QFuture<qint64> counting = AppDatabase::instance().run(
        [customerId](AppDatabase& db) { return PaymentLedger(db).loyaltyPoints(customerId); });
    const qint64 points = co_await std::move(counting);
    if (!guard) {
        co_return false;
    }
    auto* bill = new AppointmentBillDialog(settlement.debt, points, screen);
    QCoro::Task<bool> billed = accepted(screen, bill);
    if (!co_await std::move(billed)) {
        co_return false;
    }
    settlement.code = bill->code();
    settlement.method = bill->method();
    const bool usePoints = bill->usePoints() && points > 0;

    if (!settlement.code.trimmed().isEmpty()) {
        const DiscountRequest request{.code = settlement.code,
                                      .amount = settlement.debt,
                                      .appointmentId = id,
                                      .customerId = customerId};
        QFuture<std::optional<Row>> validating = AppDatabase::instance().run(
            [request](AppDatabase& db) { return PaymentLedger(db).validateDiscount(request); });
        const std::optional<Row> valid = co_await std::move(validating);
        if (!guard) {
            co_return false;
        }
        if (!valid) {
            showSnackBar(screen, u"کد تخفیف معتبر نیست یا منقضی شده است."_s);
            co_return false;
        }
        settlement.codeDiscount = rowInt(*valid, ValidDiscountColumn::discountAmount);
    }
    if (usePoints) {
        QFuture<Row> reading =
            AppDatabase::instance().run([](AppDatabase& db) { return SalonSettings(db).loyaltySettings(); });
        const Row loyalty = co_await std::move(reading);
        if (!guard) {
            co_return false;
        }
        const std::optional<qint64> discount = pointsDiscountOf(
            points, rowInt(loyalty, LoyaltySettingsColumn::value), settlement.debt - settlement.codeDiscount);
        if (!discount) {
            showSnackBar(screen, pointValueRefusal());
            co_return false;
        }
        settlement.pointsDiscount = *discount;
    }

    auto* confirmation = new FinalAmountDialog(settlement.debt, settlement.code, settlement.codeDiscount,
                                               settlement.pointsDiscount, screen);
    QCoro::Task<bool> confirmed = accepted(screen, confirmation);
    if (!co_await std::move(confirmed)) {
        co_return false;
    }
    QCoro::Task<std::optional<SettlementOutcome>> settling = settle(screen, settlement);
    const std::optional<SettlementOutcome> outcome = co_await std::move(settling);
    if (!outcome) {
        co_return false;
    }
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    if (guard) {
        const QString lead = outcome->paid != 0 ? u"پرداخت "_s + toman(outcome->paid) + u" ثبت شد."_s
                                                : u"صورتحساب با تخفیف کامل تسویه شد."_s;
        showSnackBar(guard, lead + completionTail(outcome->completionFailure));
    }
    co_return true;
}
