/*
 * Builds a fixed column of tiles once, in the constructor, and afterwards changes only the date
 * line. Two tiles react to a click: one pushes the SMS screen on the navigator, the other starts a
 * manual release check. Both run as coroutine tasks started for this screen, so the click handlers
 * return without waiting for them.
 */
#include "screens/settings/settings_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/formatters.h"
#include "screens/messaging/salon_sms_screen.h"
#include "screens/settings/app_updates.h"
#include "ui/app_bar.h"
#include "ui/figure_cards.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Made without a parent; the column it is added to takes ownership.
ListTile* tile(const QString& title, const QString& subtitle, AppIconName icon) {
    auto* made = new ListTile;
    made->setLeading(new Avatar(icon));
    made->setTitle(title);
    made->setSubtitle(subtitle);
    return made;
}

// Uses the screen's pixel ratio so that the arrow is drawn sharp on scaled displays.
QLabel* chevron(const QWidget* screen) {
    auto* label = new QLabel;
    label->setPixmap(appIconPixmap(AppIconName::Forward, AppTheme::current().onSurfaceVariant, 20,
                                   screen->devicePixelRatioF()));
    return label;
}

}  // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* page = addPageFrame(this, title());
    QVBoxLayout* column = nullptr;
    // Sets column, so it must run before the first tile is added.
    page->addWidget(scrollingColumn(this, &column, 8), 1);

    column->addWidget(tile(u"نام برنامه"_s, u"ژوک"_s, AppIconName::Apps));

    ListTile* sms = tile(smsPanelTitle(), u"ارسال با حساب و اعتبار خود سالن"_s, AppIconName::Sms);
    sms->setTrailing(chevron(this));
    connect(sms, &ListTile::clicked, this, [this] { startTask(this, openSmsPanel()); });
    column->addWidget(sms);

    ListTile* release = tile(releaseCheckTitle(), {}, AppIconName::SystemUpdate);
    // The true marks the check as manual, so it skips the throttle and reports its outcome here.
    connect(release, &ListTile::clicked, this, [this] { startTask(this, AppUpdates::check(this, true)); });
    column->addWidget(release);

    column->addWidget(tile(u"اطلاعات پشتیبانی"_s, u"اتصال به پنل مرکزی دوموار"_s, AppIconName::SupportAgent));
    ListTile* today = tile(u"تاریخ امروز"_s, jalaliDate(Clock::now()), AppIconName::CalendarToday);
    column->addWidget(today);
    // Takes up the spare height, keeping the tiles together at the top.
    column->addStretch(1);
    // The date is the only thing the page computes: a change of the shared account's data takes it
    // afresh, as the page's rebuild does.
    SharedRefresh::attach(this, [today] { today->setSubtitle(jalaliDate(Clock::now())); });
}

// Does nothing when the screen has no navigator. Otherwise the task lasts until the SMS screen
// closes, and nothing is refreshed afterwards.
QCoro::Task<> SettingsScreen::openSmsPanel() {
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(salonSmsScreen());
        co_await std::move(closed);
    }
}

QString SettingsScreen::title() {
    return u"تنظیمات"_s;
}

QString SettingsScreen::smsPanelTitle() {
    return u"پنل پیامک شخصی سالن"_s;
}

QString SettingsScreen::releaseCheckTitle() {
    return u"بررسی نسخهٔ جدید ژوک"_s;
}
