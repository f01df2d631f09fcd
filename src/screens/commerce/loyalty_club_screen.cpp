/*
 * Shows the club's members and lets the rules for earning and valuing points be edited. Each
 * showing and each shared refresh starts reload(), which puts the members in the model, or the
 * failure in the placeholder. The button runs settings(), which reads the stored rules, opens
 * LoyaltyRulesDialog with them and reads the members again only if the dialog saved. The dialog
 * checks both numbers and writes them together through SalonSettings.
 */
#include "screens/commerce/loyalty_club_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings.h"
#include "screens/commerce/loyalty_member_list.h"
#include "ui/app_bar.h"
#include "ui/dialog_write.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/number_fields.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/view_place.h"

using namespace Qt::StringLiterals;

namespace {

// Fallbacks that submit() passes to readTypedAmountOr for the two fields. The fields are not
// prefilled from these but from the stored rules.
constexpr qint64 kDefaultSpend = 100000;
constexpr qint64 kDefaultValue = 1000;

}  // namespace

LoyaltyClubScreen::LoyaltyClubScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* frame = addPageFrame(this, u"باشگاه مشتریان"_s);
    // Looked up after addPageFrame has made the bar, and kept so that hideAppBar() can reach it.
    m_appBar = findChild<AppBar*>();
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(0);
    frame->addLayout(layout, 1);
    auto* rules = new QPushButton(appIcon(AppIconName::Settings, AppTheme::current().primary, 20),
                                  u"تنظیم نحوه امتیازدهی"_s, this);
    rules->setObjectName(u"loyaltyRulesButton"_s);
    rules->setProperty("variant", u"outlined"_s);
    connect(rules, &QPushButton::clicked, this, [this] { startTask(this, settings()); });
    layout->addWidget(rules);
    layout->addSpacing(12);
    auto* heading = new QLabel(u"اعضای باشگاه"_s, this);
    heading->setObjectName(u"loyaltyHeading"_s);
    heading->setProperty("role", u"sectionTitle"_s);
    layout->addWidget(heading);
    layout->addSpacing(8);

    m_model = new LoyaltyMemberModel(this);
    m_view = new QListView;
    m_view->setObjectName(u"loyaltyMembers"_s);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new LoyaltyMemberDelegate(m_view));
    // The delegate gives every row the same size, so the view need not measure each member of a
    // long list.
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setContent(m_view);
    // Until the members arrive only the button and the heading show.
    m_placeholder->showEmpty(QString());
    layout->addWidget(m_placeholder, 1);

    m_request = new LatestRequest(this);
    // The constructor starts no load itself: showEvent() does, and one here as well would read the
    // members twice on opening.
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

void LoyaltyClubScreen::hideAppBar() {
    m_appBar->hide();
}

void LoyaltyClubScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startTask(this, reload());
}

QCoro::Task<> LoyaltyClubScreen::reload() {
    return loadLatest(
        m_request, [](AppDatabase& db) { return PaymentLedger(db).loyaltyMembers(); },
        [this](QList<LoyaltyMember> members) {
            // Read again on every showing and shared change: the place in a long club list stays.
            resetKeepingPlace({m_view}, [&] { m_model->setMembers(std::move(members)); });
            // Also brings the list back when an earlier load had put an error in its place.
            m_placeholder->showContent();
        },
        [this](const QString& failure) {
            m_placeholder->showError(u"خطا در دریافت اعضای باشگاه: "_s + failure);
        });
}

// The rules are read before the dialog is made, so the form opens with what is stored. A failed
// read ends in a snack bar with no dialog, and nothing can then be saved over rules that were
// never seen.
QCoro::Task<> LoyaltyClubScreen::settings() {
    QPointer<LoyaltyClubScreen> self(this);
    std::optional<Row> rules;
    std::optional<QString> failure;
    try {
        auto reading =
            AppDatabase::instance().run([](AppDatabase& db) { return SalonSettings(db).loyaltySettings(); });
        rules = co_await std::move(reading);
    } catch (const std::exception& error) {
        // Only noted here: the screen may have gone during the read, and the snack bar needs it,
        // so self is checked first.
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, u"خطا در دریافت تنظیمات باشگاه: "_s + *failure);
        co_return;
    }
    auto* dialog = new LoyaltyRulesDialog(rowInt(*rules, LoyaltySettingsColumn::spend),
                                          rowInt(*rules, LoyaltySettingsColumn::value), this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool answered = co_await std::move(asked);
    if (!answered || !dialog->saved() || !self) {
        co_return;
    }
    QCoro::Task<> reloaded = reload();
    co_await std::move(reloaded);
}

LoyaltyRulesDialog::LoyaltyRulesDialog(qint64 spendPerPoint, qint64 pointValue, QWidget* parent)
    : FormDialog(u"تنظیم باشگاه مشتریان"_s, parent) {
    setObjectName(u"loyaltyRulesDialog"_s);
    // Both amounts go in as plain digits without separators, 100000 and not 100,000.
    m_spend = new QLineEdit(QString::number(spendPerPoint), this);
    m_spend->setObjectName(u"loyaltySpend"_s);
    m_value = new QLineEdit(QString::number(pointValue), this);
    m_value->setObjectName(u"loyaltyValue"_s);
    for (QLineEdit* number : {m_spend, m_value}) {
        markNumberField(number);
    }
    addField(u"مبلغ پرداخت برای کسب ۱ امتیاز"_s, m_spend);
    addField(u"ارزش هر امتیاز (تومان)"_s, m_value);
    setButtons(u"ذخیره"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString LoyaltyRulesDialog::unreadableSentence() {
    return u"مبلغها را به تومان، با رقم و بدون اعشار بنویسید، مانند 100000 یا ۱۰۰٬۰۰۰."_s;
}

// Reads both fields before judging either, as one sentence serves for both, and writes nothing
// unless both can be read. With 100000 and 1000 typed, a customer pays 100000 toman to earn one
// point, and that point is worth 1000 toman.
QCoro::Task<bool> LoyaltyRulesDialog::submit() {
    const std::optional<qint64> spend = readTypedAmountOr(m_spend->text(), kDefaultSpend);
    const std::optional<qint64> value = readTypedAmountOr(m_value->text(), kDefaultValue);
    if (!spend || !value) {
        setError(unreadableSentence());
        co_return false;
    }
    // Guards m_saved after the wait, when the dialog may no longer exist.
    QPointer<LoyaltyRulesDialog> self(this);
    // The store refuses a point worth nothing; a spend of 0 switches earning off.
    QCoro::Task<bool> written = writeInDialog(
        this,
        [spend = *spend, value = *value](AppDatabase& db) {
            SalonSettings(db).saveLoyaltySettings(spend, value);
        },
        true);
    const bool done = co_await std::move(written);
    // Set from the result of each try, so a refused write followed by a good one ends as saved.
    if (self) {
        self->m_saved = done;
    }
    co_return done;
}
