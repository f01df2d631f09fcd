/*
 * Takes the payment for an appointment, from the open balance to the recorded settlement.
 * payForAppointment leads: it reads the bill, asks for a discount code, club points and method,
 * works out the discounts, has the final amount confirmed and hands the settlement to record. A
 * chair renter's appointment leaves this path early for a single confirmation. The presence of an
 * invoice in OpenBill decides between the shared account's command and the local store. Nothing is
 * recorded before the last confirmation, so backing out earlier leaves the debt as it was.
 */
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
#include "core/rounding.h"
#include "data/appointments.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "screens/front_desk/bill_lines.h"
#include "services/automatic_booking_sync_service.h"
#include "services/mode_context.h"
#include "services/shared/shared_commands.h"
#include "services/shared/shared_invoice.h"
#include "ui/dialog_write.h"
#include "ui/payment_method_box.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

AppointmentBillDialog::AppointmentBillDialog(qint64 debt, qint64 points, QWidget* parent)
    : FormDialog(u"صورتحساب"_s, parent) {
    setObjectName(u"billDialog"_s);
    body()->addWidget(billLine(u"مانده قبل از تخفیف"_s, toman(debt)));
    m_code = new QLineEdit(this);
    m_code->setObjectName(u"discountCode"_s);
    addField(u"کد تخفیف (اختیاری)"_s, m_code);
    // Without points the box is never created, and usePoints takes the missing box as a no.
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
    // Returns the data stored with the chosen entry, not the caption the user sees.
    return m_method->currentData().toString();
}

FinalAmountDialog::FinalAmountDialog(qint64 debt, const QString& code, qint64 codeDiscount,
                                     qint64 pointsDiscount, QWidget* parent)
    : FormDialog(u"تأیید مبلغ نهایی"_s, parent) {
    setObjectName(u"finalAmountDialog"_s);
    body()->setSpacing(4);
    body()->addWidget(billLine(u"مبلغ قبل از تخفیف"_s, toman(debt)));
    if (codeDiscount >= 1) {
        // Trimmed and put in capitals for display alone; the settlement keeps the code as it was
        // typed.
        body()->addWidget(billLine(u"تخفیف کد "_s + code.trimmed().toUpper(), u"- "_s + toman(codeDiscount)));
    }
    if (pointsDiscount > 0) {
        body()->addWidget(billLine(u"تخفیف امتیاز باشگاه"_s, u"- "_s + toman(pointsDiscount)));
    }
    body()->addWidget(billRule());
    // A debt of 500,000 with 50,000 off by code and 30,000 by points shows 420,000. Each discount
    // gets its own line above when it is greater than zero, so the lines account for the total.
    body()->addWidget(billLine(u"مبلغ نهایی قابل پرداخت"_s, toman(debt - codeDiscount - pointsDiscount),
                               BillEmphasis::Line));
    setButtons(u"تأیید و ثبت پرداخت"_s, u"بازگشت"_s);
    setMinimumWidth(400);
}

// Turns points into toman, capped at what is left to pay. No result means the points have no
// usable value, which the caller refuses; 0 means there is nothing left to discount.
std::optional<qint64> pointsDiscountOf(qint64 points, qint64 pointValue, qint64 remaining) {
    if (pointValue <= 0) {
        return std::nullopt;
    }
    remaining = std::max<qint64>(remaining, 0);
    // Compared by division so that points × value cannot overflow.
    return points > remaining / pointValue ? remaining : points * pointValue;
}

namespace {

// By now the payment is recorded, so the text says that first. The general lead of a State error
// is cut off, as the sentence brings its own.
QString completionFailedText(const QString& failure) {
    return u"پرداخت ثبت شد، اما تکمیل خودکار نوبت انجام نشد: "_s +
           withoutLeading(failure, AppError::prefix(AppError::Kind::State));
}

// The tail of the final snack bar: whether the appointment was completed too.
QString completionTail(const std::optional<QString>& failure) {
    return failure ? u" • "_s + completionFailedText(*failure) : u" • نوبت خودکار انجامشده ثبت شد."_s;
}

// What a bill is made from: the open balance and whether a chair renter is paid; in the shared
// account also the server's invoice, against which the settlement is checked.
struct OpenBill {
    qint64 debt = 0;
    bool chairRent = false;
    std::optional<SharedInvoice> invoice{};
};

// Takes the row by value, as it is used across waits. Failures are not caught here and reach
// whoever awaits payForAppointment.
QCoro::Task<OpenBill> readOpenBill(Row row) {
    const qint64 id = rowInt(row, AppointmentColumn::id);
    if (AppDatabase::instance().mode() == AppMode::SharedAccount) {
        // Holding the shared pointer keeps the commands object alive until the invoice has
        // arrived, even if the context lets go of it.
        const std::shared_ptr<SharedCommands> commands = ModeContext::current().heldSharedCommands();
        QFuture<Json> reading = commands->invoice(id);
        const Json read = co_await std::move(reading);
        const SharedInvoice invoice = SharedInvoice::of(read);
        // The work type comes from the invoice here and from the appointment row in the local
        // branch; the invoice is kept because its presence later selects how the settlement is
        // recorded.
        co_return OpenBill{
            .debt = invoice.debt, .chairRent = invoice.workType == WorkType::rent, .invoice = invoice};
    }
    // The debt is read from the ledger at this moment, as the row on screen may predate another
    // payment.
    QFuture<Row> balancing = AppDatabase::instance().run(
        [id](AppDatabase& db) { return PaymentLedger(db).appointmentBalance(id); });
    const Row balance = co_await std::move(balancing);
    co_return OpenBill{.debt = rowInt(balance, BalanceColumn::debt),
                       .chairRent = rowText(row, AppointmentColumn::workType) == WorkType::rent};
}

// The customer's club points: the invoice's in the shared account, else read from the store.
QCoro::Task<qint64> clubPoints(std::optional<SharedInvoice> invoice, qint64 customerId) {
    if (invoice) {
        co_return invoice->points;
    }
    QFuture<qint64> counting = AppDatabase::instance().run(
        [customerId](AppDatabase& db) { return PaymentLedger(db).loyaltyPoints(customerId); });
    co_return co_await std::move(counting);
}

// "invoice.settle": the shared account's server applies the whole settlement at once, or refuses it
// when the invoice changed since it was read. Its failures pass to the caller.
QCoro::Task<> sendSettlement(SharedInvoice invoice, AppointmentSettlement settlement, bool directToRenter) {
    qint64 points = 0;
    // Without a points discount the count stays 0 and the point value is not checked, so a salon
    // with no point value set can still settle.
    if (settlement.pointsDiscount >= 1) {
        checkLoyaltyPointValue(invoice.pointValue);  // never divided by 0
        points = unitsToCover(settlement.pointsDiscount, invoice.pointValue);
    }
    // The etag here and the epoch passed to send must be those of the invoice the bill was made
    // from. A newer read would hide from the server that the desk confirmed an older state.
    const Json data = {{"appointment_id", settlement.appointmentId},
                       {"etag", toStd(invoice.etag)},
                       {"code", toStd(settlement.code.trimmed())},
                       {"code_discount", settlement.codeDiscount},
                       {"points", points},
                       {"point_discount", settlement.pointsDiscount},
                       {"payment", settlement.payable()},
                       {"method", toStd(settlement.method)},
                       {"direct_to_renter", directToRenter}};
    const std::shared_ptr<SharedCommands> commands = ModeContext::current().heldSharedCommands();
    QFuture<Json> sent =
        commands->send(QString::fromLatin1(SharedCommands::kSettleInvoice), data, invoice.epoch);
    co_await std::move(sent);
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
        // A State error already carries a sentence fit for the user; other errors are wrapped in
        // the text saying that nothing was saved.
        failure = error.kind() == AppError::Kind::State ? error.message() : notSavedText(error.text());
    } catch (const std::exception& error) {
        failure = notSavedText(errorText(error));
    }
    // The screen may have closed during the write, in which case the failure goes unsaid. The
    // empty outcome still tells the caller that nothing was recorded.
    if (failure && guard) {
        showSnackBar(guard, *failure);
    }
    co_return outcome;
}

// Records the settlement: the shared account's command (whose failure passes to the caller), or the
// store's one step (whose failure is said here). Nothing when it was not recorded.
QCoro::Task<std::optional<SettlementOutcome>> record(QWidget* screen, OpenBill bill,
                                                     AppointmentSettlement settlement, bool directToRenter) {
    // Goes by the bill rather than asking for the mode again, so a settlement is recorded through
    // the same side its debt was read from.
    if (!bill.invoice) {
        QCoro::Task<std::optional<SettlementOutcome>> settling = settle(screen, settlement);
        co_return co_await std::move(settling);
    }
    QCoro::Task<> sending = sendSettlement(*bill.invoice, settlement, directToRenter);
    co_await std::move(sending);
    // The command's reply is not used, so the amount reported as paid is the one that was sent.
    co_return SettlementOutcome{.paid = settlement.payable()};
}

// Settles the debt without offering a code, points or a choice of method, as the money goes to the
// staff member. The settlement is a copy, so the method and note set below do not reach the
// caller's.
QCoro::Task<bool> payChairRenter(QWidget* screen, OpenBill bill, AppointmentSettlement settlement) {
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
    // Reaches the local store alone: the shared account's command has no field for a note and
    // marks such a payment by direct_to_renter instead.
    settlement.note = u"پرداخت مستقیم مشتری به مستأجر صندلی؛ خارج از درآمد سالن"_s;
    QCoro::Task<std::optional<SettlementOutcome>> recording =
        record(screen, std::move(bill), settlement, true);
    const std::optional<SettlementOutcome> outcome = co_await std::move(recording);
    // In the local store settle has already shown why, so nothing more is said here.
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

// Returns true once the settlement is recorded, and false for a refusal, a cancelled dialog or a
// local write that failed. Each read from the database or server may outlast the screen, so guard
// is checked before the screen is used again.
QCoro::Task<bool> payForAppointment(QWidget* screen, Row row) {
    QPointer<QWidget> guard(screen);
    const qint64 id = rowInt(row, AppointmentColumn::id);
    const qint64 customerId = rowInt(row, AppointmentColumn::customerId);
    // Checked before any read or dialog. An appointment at 14:00 is refused at 13:59 and accepted
    // from 14:00 on, because recording the payment also completes it.
    if (parseIsoDateTime(rowText(row, AppointmentColumn::startAt)) > Clock::now()) {
        showSnackBar(
            screen,
            u"هنوز زمان این نوبت نرسیده است. ثبت پرداخت و تکمیل نوبت پس از شروع زمان نوبت امکانپذیر است."_s);
        co_return false;
    }
    QCoro::Task<OpenBill> opening = readOpenBill(row);
    const OpenBill openBill = co_await std::move(opening);
    if (!guard) {
        co_return false;
    }
    // Collects the decisions of the steps below. Its debt stays the amount before discounts, which
    // are kept in fields of their own.
    AppointmentSettlement settlement{.appointmentId = id, .customerId = customerId, .debt = openBill.debt};
    // Covers an overpaid appointment as well as a settled one, and guarantees the later steps a
    // positive debt.
    if (settlement.debt <= 0) {
        showSnackBar(screen, u"این نوبت بدهی ندارد."_s);
        co_return false;
    }
    // Must come before points and codes, since no salon discount applies to money that is not the
    // salon's income.
    if (openBill.chairRent) {
        QCoro::Task<bool> paid = payChairRenter(screen, openBill, settlement);
        co_return co_await std::move(paid);
    }

    QCoro::Task<qint64> counting = clubPoints(openBill.invoice, customerId);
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

    // A code of spaces counts as none and skips the validation.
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
        // Ends the payment instead of going on at full price, so the customer is not charged
        // without the discount they asked for.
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
        // Points apply to what the code has left. With a debt of 500,000 and 50,000 off by code,
        // 450,000 remains; 600 points worth 1,000 each are capped at 450,000, and the final amount
        // is 0. Taking the whole debt here could bring the total below zero.
        const std::optional<qint64> discount = pointsDiscountOf(
            points, rowInt(loyalty, LoyaltySettingsColumn::value), settlement.debt - settlement.codeDiscount);
        if (!discount) {
            showSnackBar(screen, pointValueRefusal());
            co_return false;
        }
        settlement.pointsDiscount = *discount;
    }

    // The last chance to turn back: up to here the steps have read and calculated, and the write
    // follows the acceptance.
    auto* confirmation = new FinalAmountDialog(settlement.debt, settlement.code, settlement.codeDiscount,
                                               settlement.pointsDiscount, screen);
    QCoro::Task<bool> confirmed = accepted(screen, confirmation);
    if (!co_await std::move(confirmed)) {
        co_return false;
    }
    QCoro::Task<std::optional<SettlementOutcome>> recording = record(screen, openBill, settlement, false);
    const std::optional<SettlementOutcome> outcome = co_await std::move(recording);
    if (!outcome) {
        co_return false;
    }
    // Not tied to guard: the settlement is recorded by now, so the sync runs even when the screen
    // has been closed.
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await std::move(synced);
    if (guard) {
        // Discounts can cover the whole debt, leaving 0 paid. The message then speaks of a settled
        // bill rather than a payment of 0 toman.
        const QString lead = outcome->paid != 0 ? u"پرداخت "_s + toman(outcome->paid) + u" ثبت شد."_s
                                                : u"صورتحساب با تخفیف کامل تسویه شد."_s;
        // The shared account's server completes the appointment with the settlement, as a whole.
        const QString tail = openBill.invoice ? u" • نوبت و صورتحساب با هم نهایی شدند."_s
                                              : completionTail(outcome->completionFailure);
        showSnackBar(guard, lead + tail);
    }
    // Reports success even if the screen is gone or the automatic completion failed, because the
    // payment itself stands.
    co_return true;
}
