/*
 * Shows one staff member's account as a long page and runs the actions on it. reload() reads the
 * statement and makes the lines' texts in the database callback, keeps the result in m_account and
 * passes it to showAccount(), which builds the head on its first run and later just updates it.
 * The three actions ask through dialogs, then hand their write to act(), which holds the busy flag
 * and has the statement read again through reload(). m_account is shared state: redraws,
 * contract() and settle() read from it, so it has to be filled before an action button exists.
 */
#include "screens/staff/staff_account_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/staff_contract.h"
#include "screens/staff/staff_account_dialogs.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/jalali_date_picker.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/number_fields.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* line(const QString& text, const QString& role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", role);
    label->setWordWrap(true);
    return label;
}

// A row of the statement's head: a title and the amount at its end.
ListTile* figureTile(const QString& title, const QString& subtitle, qint64 amount, QWidget* parent) {
    auto* tile = new ListTile(parent);
    tile->setTitle(title);
    if (!subtitle.isEmpty()) {
        tile->setSubtitle(subtitle);
    }
    auto* figure = new QLabel(toman(amount), tile);
    // setFigure() finds the label again by this name and uses the result without a null test, so
    // the name has to stay the same in both places.
    figure->setObjectName(u"figure"_s);
    tile->setTrailing(figure);
    return tile;
}

// Shows a new title and amount on a figureTile.
void setFigure(ListTile* tile, const QString& title, qint64 amount) {
    tile->setTitle(title);
    tile->findChild<QLabel*>(u"figure"_s)->setText(toman(amount));
}

QFrame* divider(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("role", u"divider"_s);
    frame->setFixedHeight(1);
    return frame;
}

// A null end means the contract still runs. A stored end is exclusive, so the day shown lies 24
// hours earlier: an end stored as the start of 1 Mehr reads as 31 Shahrivar.
QString contractPeriod(const Row& contract) {
    const QString from =
        u"از "_s + jalaliDate(rowTime(contract, StaffContractColumn::startAt).value_or(QDateTime()));
    if (contract.value(StaffContractColumn::endAt).isNull()) {
        return from + u" • جاری"_s;
    }
    // end_at is the start of the day after the last one.
    return from + u" تا "_s +
           jalaliDate(
               rowTime(contract, StaffContractColumn::endAt).value_or(QDateTime()).addSecs(-24 * 60 * 60));
}

}  // namespace

StaffAccountScreen::StaffAccountScreen(qint64 staffId, const QString& name, QWidget* parent)
    : QWidget(parent), m_staffId(staffId) {
    QVBoxLayout* layout = addPageFrame(this, u"حساب "_s + name);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setObjectName(u"accountPlaceholder"_s);
    layout->addWidget(m_placeholder, 1);
    // One page kept through every reload: the lists keep the keyboard's line and draw the lines in
    // view, however many years of entries the member has.
    m_page = new LongPage;
    m_page->setObjectName(u"accountStatement"_s);
    m_placeholder->setContent(m_page);
    auto* head = new QWidget;
    // The head stays empty until the first statement arrives; makeHead() then fills this layout,
    // which is why it is kept as a member.
    m_headLayout = new QVBoxLayout(head);
    m_headLayout->setContentsMargins(0, 0, 0, 0);
    m_headLayout->setSpacing(8);
    m_page->addPart(head);
    m_contracts = m_page->addRows(1);
    m_contracts->setObjectName(u"contractList"_s);
    m_rentNote = line(
        u"دریافتی خدمات این پرسنل متعلق به خود اوست و درآمد سالن محسوب نمیشود. فقط اجارهٔ دریافتشده وارد درآمد سالن میشود."_s,
        u"note"_s, nullptr);
    m_page->addPart(m_rentNote);
    m_page->addPart(divider(nullptr));
    m_page->addPart(line(u"ریز استحقاق / اجاره"_s, u"sectionTitle"_s, nullptr));
    m_entries = m_page->addRows(1);
    m_entries->setObjectName(u"entryList"_s);
    m_page->addPart(divider(nullptr));
    m_page->addPart(line(u"سوابق تسویه"_s, u"sectionTitle"_s, nullptr));
    m_noSettlements = line(u"تسویهای ثبت نشده است."_s, u"note"_s, nullptr);
    m_page->addPart(m_noSettlements);
    m_settlements = m_page->addRows(1);
    m_settlements->setObjectName(u"settlementList"_s);

    // The request object and the widgets above have to exist before reload() starts, because its
    // callbacks write to the placeholder and the lists.
    m_request = new LatestRequest(this);
    m_placeholder->showProgress();
    startTask(this, reload());
    // A change of the shared data redraws the statement already read; a fresh one comes only after
    // an action here or when the account is opened again.
    SharedRefresh::attach(this, [this] {
        // Before the first read has finished there is nothing to redraw, and that read will show
        // itself when it ends.
        if (m_account) {
            showAccount(*m_account);
        }
    });
}

// The sign means opposite things for the two kinds of member. A renter with 500 owes the salon
// 500, while a salaried member with 500 is owed it; with -200 the salaried member has been
// overpaid and owes the salon. The comparison below is true exactly when the member is the debtor.
QString StaffAccountScreen::balanceTitle(qint64 balance, bool rent) {
    if (balance == 0) {
        return u"تسویهشده"_s;
    }
    if (rent == (balance > 0)) {
        return u"بدهی پرسنل به سالن"_s;
    }
    return u"طلب پرسنل از سالن"_s;
}

QCoro::Task<> StaffAccountScreen::reload() {
    // The read works on a copy of the id and does not capture this, so it touches no widget from
    // the database's thread.
    const qint64 staffId = m_staffId;
    // There is no co_await here: the function returns the task loadLatest makes, and its own frame
    // may be gone while that task runs. This is why the read captures staffId by value.
    return loadLatest(
        m_request,
        [staffId](AppDatabase& db) {
            Account account{StaffAccounting(db).staffAccount(staffId), {}, {}, {}};
            // The lines' texts are made with the read, off the window's thread; years of entries
            // are let go here too.
            for (const Row& c : std::as_const(account.statement.contracts)) {
                account.contracts.append(
                    {.title = u"قرارداد ماهانه "_s + toman(rowInt(c, StaffContractColumn::monthlyAmount)),
                     .subtitle = contractPeriod(c),
                     .key = rowText(c, StaffContractColumn::id)});
            }
            // An entry stands for no record of its own (a contract's month, a visit's commission):
            // its lines have no key, and stay as they are where they read again as they were.
            const Rows entries = std::exchange(account.statement.entries, {});
            // The exchange above left the statement's own entry list empty, so the raw rows end
            // with this callback and just the finished texts go on to the window.
            account.entries.reserve(entries.size());
            for (const Row& entry : entries) {
                account.entries.append(
                    {.title = rowText(entry, StaffEntryColumn::title),
                     .subtitle = jalaliDate(rowTime(entry, StaffEntryColumn::at).value_or(QDateTime())),
                     .trailing = toman(rowInt(entry, StaffEntryColumn::amount))});
            }
            for (const Row& s : std::as_const(account.statement.settlements)) {
                account.settlements.append(
                    {.title = toman(rowInt(s, StaffSettlementColumn::amount)),
                     .subtitle = jalaliDate(rowTime(s, StaffSettlementColumn::paidAt).value_or(QDateTime())) +
                                 u" • "_s + rowText(s, StaffSettlementColumn::note),
                     .key = rowText(s, StaffSettlementColumn::id)});
            }
            return account;
        },
        [this](Account account) {
            // Kept beyond this call because a shared refresh redraws from it and the dialogs take
            // their amounts from it.
            m_account = std::move(account);
            showAccount(*m_account);
        },
        [this](const QString& failure) { m_placeholder->showError(u"خطا در دریافت حساب: "_s + failure); });
}

// Runs once, from the first showAccount(). The empty titles and zero amounts are placeholders that
// showAccount() fills in before the content is shown.
void StaffAccountScreen::makeHead() {
    QWidget* head = m_headLayout->parentWidget();
    // Buttons made here join m_actions, the list setBusy() walks; one made outside this helper
    // would stay clickable during a write. The callback is a function that returns a task, so a
    // new coroutine starts with each click.
    const auto addAction = [this, head](AppIconName icon, const char* name,
                                        std::function<QCoro::Task<>()> run) {
        auto* button = new QPushButton(appIcon(icon, AppTheme::current().onPrimary, 20), QString(), head);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this, run] { startTask(this, run()); });
        m_actions.append(button);
        return button;
    };
    m_head.balance = figureTile(QString(), u"مانده کل تا امروز، شامل ماههای قبل"_s, 0, head);
    m_head.balance->setObjectName(u"balanceCard"_s);
    m_head.due = figureTile(QString(), {}, 0, head);
    m_head.paid = figureTile(QString(), {}, 0, head);
    m_head.settle = addAction(AppIconName::Payments, "settleButton", [this] { return settle(); });
    m_head.note = line(QString(), u"note"_s, head);
    m_head.missingContract = new ListTile(head);
    m_head.missingContract->setObjectName(u"missingContractCard"_s);
    m_head.missingContract->setTitle(
        u"تاریخ شروع قرارداد مشخص نشده؛ برای محاسبه حقوق یا اجاره، ابتدا قرارداد را ثبت کنید."_s);
    m_head.startContract =
        addAction(AppIconName::CalendarMonth, "startContractButton", [this] { return contract(); });
    m_head.startContract->setText(u"ثبت شروع قرارداد"_s);
    m_head.endContract =
        addAction(AppIconName::CalendarMonth, "endContractButton", [this] { return endContract(); });
    m_head.endContract->setText(u"تعیین آخرین روز قرارداد"_s);
    // Laid out in the order they were created, which is also Qt's default Tab order.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_head.balance, m_head.due, m_head.paid, m_head.settle, m_head.note,
                                         m_head.missingContract, m_head.startContract, m_head.endContract}) {
        m_headLayout->addWidget(widget);
    }
}

void StaffAccountScreen::showAccount(const Account& account) {
    const StaffStatement& statement = account.statement;
    const Row& staff = statement.staff;
    const QString workType = rowText(staff, StaffColumn::workType);
    const bool rent = workType == WorkType::rent;
    const bool monthly = workType != WorkType::percent;
    // Positive is money the salon owes a paid member, or rent a chair renter owes the salon.
    const qint64 balance = statement.balance;

    // A null balance tile doubles as the sign that the head has not been made yet.
    if (!m_head.balance) {
        makeHead();
    }
    // The title already says who owes whom, so the figure is shown without its sign: -200000 for a
    // salaried member reads as a debt of 200000 to the salon.
    setFigure(m_head.balance, balanceTitle(balance, rent), std::llabs(balance));
    setFigure(m_head.due, rent ? u"اجاره سررسیدشده"_s : u"استحقاق سررسیدشده"_s, statement.due);
    setFigure(m_head.paid, rent ? u"اجاره دریافتشده"_s : u"پرداختشده به پرسنل"_s, statement.paid);
    m_head.settle->setText(rent ? u"دریافت اجاره"_s : u"پرداخت به پرسنل"_s);
    // Set on this button alone and read by setBusy() at the end of this method. At a balance of
    // zero or below the button stays disabled, because settle() accepts amounts from 1 up to the
    // balance and none would fit.
    m_head.settle->setProperty("needsBalance", balance >= 1);
    m_head.note->setText(
        monthly
            ? u"حقوق و اجاره در پایان هر ماه شمسی سررسید میشوند. ماه جاری تا پایان ماه به مانده قابل تسویه اضافه نمیشود."_s
            : u"پورسانت با انجامشدن خدمت ایجاد میشود، حتی اگر مشتری هنوز پرداخت نکرده باشد. مبنا مبلغ خدمت پیش از تخفیف است."_s);
    // One contract without an end is enough to count as running, and it decides which of the two
    // contract buttons can appear.
    const bool running =
        std::any_of(statement.contracts.cbegin(), statement.contracts.cend(),
                    [](const Row& c) { return c.value(StaffContractColumn::endAt).isNull(); });
    // For a monthly member with no contracts the missing-contract card shows, plus the start
    // button if the member is active. With ended contracts alone the card goes but the start
    // button stays; with a running one, the end button takes its place. A percent member sees none
    // of the three.
    m_head.missingContract->setVisible(monthly && statement.contracts.isEmpty());
    m_head.startContract->setVisible(monthly && !running && rowInt(staff, StaffColumn::active) == 1);
    m_head.endContract->setVisible(monthly && running);

    // A percent member gets an empty list here even when the statement holds contracts.
    m_contracts->tileModel()->setRows(monthly ? account.contracts : QList<TileRow>());
    m_rentNote->setVisible(rent);
    m_entries->tileModel()->setRows(account.entries);
    m_noSettlements->setVisible(account.settlements.isEmpty());
    m_settlements->tileModel()->setRows(account.settlements);

    // Applies the new needsBalance value to the settle button. It passes the current flag on
    // unchanged, so a statement arriving in the middle of an action does not enable the buttons
    // early.
    setBusy(m_busy);
    m_placeholder->showContent();
}

void StaffAccountScreen::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : m_actions) {
        // A button that was never given the property returns an invalid QVariant, which means it
        // has no balance condition and depends on the busy flag alone.
        const QVariant needsBalance = button->property("needsBalance");
        button->setEnabled(!busy && (!needsBalance.isValid() || needsBalance.toBool()));
    }
}

// Strips the state prefix alone, so a failure of another kind still shows what it is.
void StaffAccountScreen::error(const QString& text) {
    showSnackBar(this, withoutLeading(text, AppError::prefix(AppError::Kind::State)));
}

// The flag is tested and set before the first suspension, so a second action started meanwhile
// finds it set and returns without writing. It is taken here, after the dialogs have been
// answered, not while they are open.
QCoro::Task<> StaffAccountScreen::act(std::function<void(AppDatabase&)> action) {
    if (m_busy) {
        co_return;
    }
    QPointer<StaffAccountScreen> self(this);
    setBusy(true);
    QCoro::Task<std::optional<QString>> written =
        writeThenReload(this, std::move(action), [this] { startTask(this, reload()); });
    const std::optional<QString> failure = co_await std::move(written);
    // The screen may have been destroyed during the write; past this point its members are used,
    // so the check has to come first.
    if (!self) {
        co_return;
    }
    if (failure) {
        error(*failure);
    }
    // Reached after success and failure alike, so a refused write leaves the buttons usable again.
    setBusy(false);
}

// Waits twice, for the calendar and for the confirmation, and tests after both waits that the
// screen still exists. An empty day or a declined question ends it with nothing written.
QCoro::Task<> StaffAccountScreen::endContract() {
    QPointer<StaffAccountScreen> self(this);
    QCoro::Task<std::optional<QDateTime>> picking = showJalaliDatePickerSimple(this, Clock::now());
    const std::optional<QDateTime> picked = co_await std::move(picking);
    if (!picked || !self) {
        co_return;
    }
    QCoro::Task<bool> asked =
        confirmAction(this, u"خاتمه قرارداد"_s,
                      u"آخرین روز قرارداد "_s + jalaliDate(*picked) +
                          u" باشد؟ حقوق یا اجاره تا این روز محاسبه میشود و مانده قبلی باقی میماند."_s,
                      u"خاتمه قرارداد"_s, u"انصراف"_s, Consequence::Irreversible);
    const bool answered = co_await std::move(asked);
    if (!answered || !self) {
        co_return;
    }
    // Copied into locals so that the action captures plain values and not the screen.
    const qint64 staffId = m_staffId;
    const QDateTime lastDay = *picked;
    QCoro::Task<> acted =
        act([staffId, lastDay](AppDatabase& db) { StaffAccounting(db).endStaffContract(staffId, lastDay); });
    co_await std::move(acted);
}

QCoro::Task<> StaffAccountScreen::contract() {
    QPointer<StaffAccountScreen> self(this);
    // m_account is filled by then: the button that leads here is made by showAccount(), which runs
    // after the statement has been stored.
    const Row staff = m_account->statement.staff;
    const bool rent = rowText(staff, StaffColumn::workType) == WorkType::rent;
    // The amount offered is the one on the member's record, the rent for a chair renter and the
    // salary otherwise; the start day offered is today.
    auto* dialog =
        new ContractDialog(rowInt(staff, rent ? StaffColumn::monthlyRent : StaffColumn::fixedSalary),
                           staffDate(Clock::now()), this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool answered = co_await std::move(asked);
    if (!answered || !self) {
        co_return;
    }
    const std::optional<qint64> amount = readTypedAmount(dialog->amountText());
    // Zero is accepted here, unlike in settle(); unreadable and negative amounts are refused
    // before act() is reached.
    if (!amount || *amount < 0) {
        error(u"مبلغ نامعتبر است."_s);
        co_return;
    }
    const qint64 staffId = m_staffId;
    const QDateTime start = dialog->start();
    QCoro::Task<> acted = act([staffId, start, amount = *amount](AppDatabase& db) {
        StaffAccounting(db).startStaffContract(staffId, start, amount);
    });
    co_await std::move(acted);
}

QCoro::Task<> StaffAccountScreen::settle() {
    QPointer<StaffAccountScreen> self(this);
    // The balance shown.
    const qint64 balance = m_account->statement.balance;
    const bool rent = rowText(m_account->statement.staff, StaffColumn::workType) == WorkType::rent;
    auto* dialog = new SettleDialog(balance, rent, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool answered = co_await std::move(asked);
    if (!answered || !self) {
        co_return;
    }
    const std::optional<qint64> amount = readTypedAmount(dialog->amountText());
    // The limit is the local copy taken before the dialog opened, so it matches the figure the
    // user saw even if the statement was replaced meanwhile. With a balance of 300000, the amounts
    // 1 to 300000 pass, while 0 and 300001 are refused.
    if (!amount || *amount <= 0 || *amount > balance) {
        error(u"مبلغ باید بیشتر از صفر و حداکثر به اندازه مانده باشد."_s);
        co_return;
    }
    const qint64 staffId = m_staffId;
    // The method and note are read from the dialog while the captures are being made, on the
    // window's side; the action itself works with copies and touches no widget.
    QCoro::Task<> acted =
        act([staffId, amount = *amount, method = dialog->method(), note = dialog->note()](AppDatabase& db) {
            StaffAccounting(db).settleStaff(staffId, amount, method, note);
        });
    co_await std::move(acted);
}
