/*
 * Builds the home page and keeps its figures current. The constructor lays out the cards empty or
 * hidden, then starts the reads, which run as tasks and fill their own part of the page when they
 * answer. refresh() is the common path: it runs at opening, when the application becomes active,
 * after a sync change and after a screen opened from here closes. In shared-account mode a sync
 * change goes through the review list first. Tasks that wait check that the page still exists
 * before touching it, since it can be deleted meanwhile.
 */
#include "screens/home/home_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "data/booking_import.h"
#include "data/customers.h"
#include "data/dashboard.h"
#include "data/settings.h"
#include "screens/customers/customers_screen.h"
#include "screens/finance/receive_payment_screen.h"
#include "screens/front_desk/appointments_screen.h"
#include "screens/home/home_modules.h"
#include "screens/home/module_grid.h"
#include "screens/settings/app_updates.h"
#include "services/appointment_notification_service.h"
#include "services/automatic_booking_sync_service.h"
#include "services/backup_service.h"
#include "services/change_counter.h"
#include "services/shared/booking_push_service.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/elided_label.h"
#include "ui/focus_keeper.h"
#include "ui/into_view.h"
#include "ui/keyboard_policy.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/tab_order.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

using namespace Qt::StringLiterals;

namespace {

// 86,400 seconds: refresh() adds it to the start of today to get the end of the range it reads.
constexpr qint64 kDaySeconds = 24 * 60 * 60;

// Measured once for each text, as the kit's labels are: the page's nested layouts ask a wrapped
// label's height many times as it opens.
QLabel* label(const QString& text, const QString& role = {}) {
    auto* label = new WrappingLabel(text);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

QLabel* heading(const QString& text) {
    QLabel* title = label(text);
    title->setObjectName(u"tileTitle"_s);
    return title;
}

QFrame* card() {
    auto* frame = new QFrame;
    frame->setProperty("role", u"card"_s);
    return frame;
}

QLabel* iconLabel(AppIconName icon, int size = 24) {
    auto* image = new QLabel;
    image->setPixmap(appIconPixmap(icon, AppTheme::current().primary, size, image->devicePixelRatioF()));
    image->setFixedSize(size, size);
    return image;
}

// The module card's arrow: up while the grid is open, down while it is closed.
QPixmap gridArrow(bool open, qreal ratio) {
    const QPixmap forward =
        appIconPixmap(AppIconName::Forward, AppTheme::current().onSurfaceVariant, 24, ratio);
    // Positive angles turn clockwise in Qt, so 90 takes an arrow that points left to up, and -90
    // takes it to down.
    return forward.transformed(QTransform().rotate(open ? 90 : -90));
}

// A quick action's icon: drawn in its accent colour on a square lightly tinted with it, once (the
// page is made anew each time it is chosen).
QIcon accentIcon(AppIconName icon, const QColor& accent) {
    constexpr int kSquare = 48;
    constexpr int kIcon = 28;
    QIcon drawn;
    for (const qreal ratio : {1.0, 2.0}) {
        // The key names everything that varies between drawings: icon, colour with its alpha, and
        // pixel ratio. The two sizes and the tint's strength are constants and so are left out; if
        // one of them becomes a parameter it has to join the key, or a wrong picture would be
        // taken from the cache.
        const QString key = u"vyr-accent-%1-%2-%3"_s.arg(int(icon)).arg(accent.rgba()).arg(ratio);
        QPixmap square;
        if (QPixmapCache::find(key, &square)) {
            drawn.addPixmap(square);
            continue;
        }
        // At ratio 2 the pixmap has 96 x 96 real pixels. Setting the ratio on it lets the painting
        // below keep to 48 x 48 logical units for both sizes.
        square = QPixmap(QSize(kSquare, kSquare) * ratio);
        square.setDevicePixelRatio(ratio);
        square.fill(Qt::transparent);
        QPainter painter(&square);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = accent;
        tint.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(0, 0, kSquare, kSquare), 12, 12);
        // (48 - 28) / 2 = 10 units of tinted border on every side of the icon.
        const int inset = (kSquare - kIcon) / 2;
        painter.drawPixmap(inset, inset, appIconPixmap(icon, accent, kIcon, ratio));
        // Painting has to end before the pixmap is shared with the cache and the icon; an active
        // painter still holds it.
        painter.end();
        QPixmapCache::insert(key, square);
        drawn.addPixmap(square);
    }
    return drawn;
}

}  // namespace

// The order matters: the widgets come first, because the reads write into them, then the request
// objects that the reads are given, then the connections and the first refresh. The mode is read
// once here and stays fixed for the page's life.
HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent), m_shared(AppDatabase::instance().mode() == AppMode::SharedAccount) {
    QVBoxLayout* page = addPageFrame(this, u"ژوک"_s);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // In local mode the card is never made and m_reviewCard stays null, so code that touches it
    // must run in shared-account mode only. It stays hidden until a count above zero has been
    // read.
    if (m_shared) {
        m_reviewCard = new ListTile(body);
        m_reviewCard->setObjectName(u"reviewCard"_s);
        m_reviewCard->setLeading(iconLabel(AppIconName::Notification));
        m_reviewCard->setTrailing(iconLabel(AppIconName::Forward));
        m_reviewCard->hide();
        connect(m_reviewCard, &ListTile::clicked, this,
                [this] { openLater(homeModuleTitled(u"رزرو آنلاین"_s).build()); });
        column->addWidget(m_reviewCard);
    }

    QFrame* welcome = card();
    auto* welcomeLines = new QVBoxLayout(welcome);
    welcomeLines->setContentsMargins(20, 16, 20, 16);
    QLabel* welcomeTitle = label(u"روز خوبی برای یک سالن منظم است"_s);
    welcomeTitle->setObjectName(u"pageTitle"_s);
    welcomeLines->addWidget(welcomeTitle);
    welcomeLines->addWidget(label(u"نوبتها، مشتریها و دریافتی امروز در یک نگاه"_s, u"note"_s));
    column->addWidget(welcome);

    if (!m_shared) {
        auto* info = new ListTile(body);
        info->setObjectName(u"localInfo"_s);
        info->setLeading(iconLabel(AppIconName::Computer));
        info->setTitle(u"اطلاعات سالن روی همین کامپیوتر ذخیره میشود"_s);
        info->setSubtitle(
            u"برای یادآوری نوبتها برنامه را باز نگه دارید. پشتیبان را روی حافظهای جدا ذخیره کنید."_s);
        column->addWidget(info);
    }

    column->addWidget(heading(u"کارهای امروز"_s));
    column->addWidget(buildQuickActions());
    column->addWidget(buildStats());

    m_debtCard = new ListTile(body);
    m_debtCard->setObjectName(u"debtCard"_s);
    m_debtCard->setLeading(iconLabel(AppIconName::Wallet));
    m_debtCard->setTitle(u"بدهی مشتریان"_s);
    m_debtCard->setTrailing(iconLabel(AppIconName::Forward));
    // Shown by showDebt() once a debt above zero has been read, so the page does not open with an
    // empty card.
    m_debtCard->hide();
    connect(m_debtCard, &ListTile::clicked, this,
            [this] { openLater(homeModuleTitled(u"حسابداری"_s).build()); });
    column->addWidget(m_debtCard);

    auto* todayHeader = new QHBoxLayout;
    todayHeader->addWidget(heading(u"نوبتهای امروز"_s), 1);
    auto* all = new QPushButton(u"مشاهده همه"_s, body);
    all->setObjectName(u"allToday"_s);
    all->setProperty("variant", u"text"_s);
    connect(all, &QPushButton::clicked, this, [this] { openLater(new AppointmentsScreen); });
    todayHeader->addWidget(all);
    column->addLayout(todayHeader);
    // An empty slot in the column: the progress indicator and later the card of today's lines are
    // swapped in and out of it, without moving the parts above and below to other places in the
    // layout.
    m_today = new QVBoxLayout;
    m_today->setSpacing(0);
    column->addLayout(m_today);

    column->addWidget(buildModuleCard());
    column->addStretch(1);

    // The desktop's form of pulling the page down: F5 asks for a sync, then reads the page again.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { startTask(this, syncThenRefresh()); });

    // One request object for each part of the page, so the parts are read independently of one
    // another. They must exist before refreshFromSync() and refresh() below use them.
    m_statsRequest = new LatestRequest(this);
    m_debtRequest = new LatestRequest(this);
    m_todayRequest = new LatestRequest(this);
    m_reviewsRequest = new LatestRequest(this);

    // The start of the front desk's background work, in this order. A change of the shared
    // revision alone shows nothing new here: the session watch raises the booking sync's counter
    // with it, which reads the page again.
    QTimer::singleShot(kDelayedStartMs, this, [this] { startTask(this, AppUpdates::check(this)); });
    // Coming back to the application may follow hours in the background, even a new day, so the
    // reminders are planned again and the figures read again. The sync is not waited for:
    // refresh() shows what is stored now, and a later rise of the sync counter reads the page once
    // more.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            if (m_shared) {
                startTask(this, openPushInbox());
            }
            AutomaticBookingSyncService::instance().syncNow();
            AppointmentNotificationService::instance().rescheduleAll();
            refresh();
        }
    });
    connect(&bookingSyncRevision(), &ChangeCounter::changed, this, [this] { refreshFromSync(); });
    // Reads the review list at opening without waiting for a sync change. Local mode has no such
    // list, and there the call would only repeat the refresh() that follows.
    if (m_shared) {
        refreshFromSync();
    }
    refresh();
    AutomaticBookingSyncService::instance().start();
    AppointmentNotificationService::instance().rescheduleAll();
    if (m_shared) {
        // A new push token reaches the booking server with the next sync.
        connect(&BookingPushChannel::instance(), &BookingPushChannel::received, this,
                [](const QString& method) {
                    if (method == u"tokenChanged"_s) {
                        AutomaticBookingSyncService::instance().requestSoon();
                    }
                });
        // The zero delay runs this from the event loop, after the constructor has returned. open()
        // finds its navigator through the page, which is not yet placed on one while it is being
        // constructed.
        QTimer::singleShot(0, this, [this] { startTask(this, openPushInbox()); });
    }
    // Runs whether or not the home page is still shown then; in shared-account mode it is the
    // server's backup.
    QTimer::singleShot(kDelayedStartMs, qApp, [] { BackupService::startAutomaticBackup(); });
}

HomeScreen::~HomeScreen() {
    // The shared account's periodic sync runs only while the home page is shown.
    if (m_shared && !replacedByAnotherHome()) {
        AutomaticBookingSyncService::instance().stop();
    }
}

bool HomeScreen::replacedByAnotherHome() const {
    // A replaced page is deleted later, after its successor has started the sync.
    const Navigator* navigator = Navigator::of(this);
    // Without a navigator the loop does not run and the answer is false, so the destructor stops
    // the sync. The page itself is skipped because it may still be on the navigator while it is
    // being destroyed, and would otherwise count as its own successor.
    for (int i = 0; navigator && i < navigator->depth(); ++i) {
        const QWidget* page = navigator->pageAt(i);
        if (page != this && qobject_cast<const HomeScreen*>(page)) {
            return true;
        }
    }
    return false;
}

QWidget* HomeScreen::buildQuickActions() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Each action in an accent of its own, so the three tell apart at a glance.
    const AppTheme& theme = AppTheme::current();
    // The position in this array decides which screen opens: the click handler below compares the
    // index, with 0 for the appointments, 1 for the customers and the last for receiving a
    // payment. Reordering the entries means changing the handler as well.
    const struct {
        QString label;
        AppIconName icon;
        QColor accent;
    } actions[] = {{u"نوبتها"_s, AppIconName::EventNote, theme.primary},
                   {u"مشتریان"_s, AppIconName::People, theme.secondary},
                   {u"دریافت وجه"_s, AppIconName::Payments, theme.tertiary}};
    for (int i = 0; i < int(std::size(actions)); ++i) {
        auto* action = new QToolButton;
        action->setObjectName(u"quickAction"_s);
        action->setText(actions[i].label);
        action->setIcon(accentIcon(actions[i].icon, actions[i].accent));
        action->setIconSize({48, 48});
        action->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        action->setProperty("role", u"chip"_s);
        action->setCursor(Qt::PointingHandCursor);
        action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        action->setMinimumHeight(88);
        connect(action, &QToolButton::clicked, this, [this, i] {
            if (i == 0) {
                openLater(new AppointmentsScreen);
            } else if (i == 1) {
                openLater(new CustomersScreen);
            } else {
                openLater(new ReceivePaymentScreen);
            }
        });
        // Equal stretch together with the expanding size policy shares the row's width evenly
        // among the buttons.
        layout->addWidget(action, 1);
    }
    return row;
}

QWidget* HomeScreen::buildStats() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // showStats() fills the figures by position, so this order must stay appointments, done,
    // income.
    const QList<std::pair<QString, AppIconName>> stats = {{u"نوبت امروز"_s, AppIconName::EventNote},
                                                          {u"انجامشده"_s, AppIconName::Spa},
                                                          {u"دریافتی امروز"_s, AppIconName::Payments}};
    for (const auto& [caption, icon] : stats) {
        QFrame* stat = card();
        stat->setObjectName(u"todayStat"_s);
        auto* lines = new QVBoxLayout(stat);
        lines->setContentsMargins(12, 12, 12, 12);
        lines->addWidget(iconLabel(icon), 0, Qt::AlignHCenter);
        // A figure too long for its card is cut with an ellipsis.
        auto* value = new ElidedLabel;
        value->setObjectName(u"statValue"_s);
        value->setAlignment(Qt::AlignCenter);
        QFont bold = value->font();
        bold.setBold(true);
        bold.setPixelSize(18);
        value->setFont(bold);
        lines->addWidget(value);
        QLabel* text = label(caption, u"smallNote"_s);
        text->setAlignment(Qt::AlignCenter);
        lines->addWidget(text);
        m_statValues.append(value);
        layout->addWidget(stat, 1);
    }
    // An empty row gives zeros until the first answer arrives. It has to come after the loop,
    // since showStats() writes to three labels that the loop appends.
    showStats({});
    return row;
}

// Makes the card in its closed state: header, hidden divider and an empty, hidden grid. Clicking
// the header runs toggleModuleGrid(), which makes the tiles.
QWidget* HomeScreen::buildModuleCard() {
    QFrame* frame = card();
    frame->setObjectName(u"moduleCard"_s);
    auto* lines = new QVBoxLayout(frame);
    lines->setContentsMargins(0, 0, 0, 12);
    m_gridHeader = new ListTile(frame);
    m_gridHeader->setObjectName(u"moduleHeader"_s);
    m_gridHeader->setTitle(u"مدیریت و امکانات بیشتر"_s);
    m_gridHeader->setSubtitle(u"گزارشها، باشگاه مشتریان، تنظیمات و ابزارهای مدیریتی"_s);
    m_gridArrow = new QLabel;
    m_gridArrow->setPixmap(gridArrow(false, devicePixelRatioF()));
    m_gridHeader->setTrailing(m_gridArrow);
    connect(m_gridHeader, &ListTile::clicked, this, &HomeScreen::toggleModuleGrid);
    lines->addWidget(m_gridHeader);

    auto* divider = new QFrame(frame);
    divider->setObjectName(u"moduleDivider"_s);
    divider->setProperty("role", u"divider"_s);
    divider->setFixedHeight(1);
    divider->hide();
    lines->addWidget(divider);

    m_grid = new ModuleGrid(frame);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->hide();
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(12, 12, 12, 0);
    gridRow->addWidget(m_grid);
    lines->addLayout(gridRow);
    return frame;
}

void HomeScreen::toggleModuleGrid() {
    m_gridOpen = !m_gridOpen;
    // The tiles, each with an icon drawn at two sizes, are made once the grid is first opened: the
    // page, made anew each time it is chosen, opens without them.
    if (m_gridOpen && m_grid->tiles().isEmpty()) {
        for (const HomeModule& module : homeModules()) {
            auto* button =
                new ModuleTile(module.title, appIcon(module.icon, AppTheme::current().primary, 28));
            button->setObjectName(u"moduleTile"_s);
            // The handler keeps its own copy of the function and runs it at the click, so a screen
            // is made anew each time its tile is chosen and not when the grid opens.
            const auto build = module.build;
            connect(button, &QToolButton::clicked, this, [this, build] { openLater(build()); });
            m_grid->addTile(button);
        }
    }
    m_gridArrow->setPixmap(gridArrow(m_gridOpen, devicePixelRatioF()));
    // The divider has no member of its own and is found by the object name buildModuleCard() gives
    // it; the two names must stay the same.
    findChild<QFrame*>(u"moduleDivider"_s)->setVisible(m_gridOpen);
    m_grid->setVisible(m_gridOpen);
}

QString HomeScreen::emptyTodaySentence() {
    return u"برای امروز نوبتی ثبت نشده است."_s;
}

// The last label is also the fallback: a status that matches none of the three, an empty one
// included, is shown as booked.
QString HomeScreen::statusLabel(const QString& status) {
    if (status == AppointmentStatus::done) {
        return u"انجامشده"_s;
    }
    if (status == AppointmentStatus::cancelled) {
        return u"لغوشده"_s;
    }
    if (status == AppointmentStatus::noShow) {
        return u"عدم مراجعه"_s;
    }
    return u"رزرو شده"_s;
}

void HomeScreen::refreshFromSync() {
    if (!m_shared) {
        refresh();
        return;
    }
    // reviewsRead is emitted on each outcome of this read: a good list, one that does not parse
    // and a failed read. Whoever waits for the signal is therefore not left hanging by an error. A
    // failed read, like an unreadable list, changes neither the count nor the figures.
    startTask(this, loadLatest(
                        m_reviewsRequest,
                        [](AppDatabase& db) {
                            return SalonSettings(db).setting(BookingSettingKey::paymentReviews);
                        },
                        [this](const std::optional<QString>& stored) {
                            // A list that does not read leaves the count and the figures as they were.
                            if (const std::optional<int> count = reviewCountOf(stored)) {
                                showReviewCount(*count);
                                refresh();
                            }
                            emit reviewsRead();
                        },
                        [this](const QString&) { emit reviewsRead(); }));
}

// Needs the review card, so it may be called in shared-account mode only. A count of zero hides
// the card but is still stored, so reviewCount() follows the last good read.
void HomeScreen::showReviewCount(int count) {
    m_reviewCount = count;
    m_reviewCard->setTitle(QString::number(count) + u" درخواست رزرو یا اعلام واریز نیازمند بررسی است"_s);
    m_reviewCard->setVisible(count > 0);
}

// Starts three separate reads and returns before they answer. The day is worked out anew on each
// call, so a page left open past midnight moves to the new day at its next refresh. The figures
// and the list share one pair of bounds and so cover the same day.
void HomeScreen::refresh() {
    const QDateTime today = startOfLocalDay(Clock::now().date());
    const QDateTime end = today.addSecs(kDaySeconds);
    // Each part shows its own answer; a failed read counts as nothing (zeros, no debt, no rows).
    startTask(this, loadLatestOrEmpty(
                        m_statsRequest,
                        [today, end](AppDatabase& db) { return CashFigures(db).dashboard(today, end); },
                        [this](const Row& stats) { showStats(stats); }));
    startTask(this, loadLatestOrEmpty(
                        m_debtRequest, [](AppDatabase& db) { return CustomerStore(db).totalCustomerDebt(); },
                        [this](qint64 debt) { showDebt(debt); }));
    // Read again, the lines shown stay in use till the answer; only the first read shows progress.
    if (!m_todayShown) {
        // refresh() can run again before the first answer is in, as it may in shared-account mode
        // at opening. Clearing first keeps a second progress indicator from appearing beside the
        // first.
        clearToday();
        auto* progress = new BusyIndicator;
        progress->setObjectName(u"todayProgress"_s);
        m_today->addWidget(progress, 0, Qt::AlignHCenter);
    }
    startTask(this,
              loadLatestOrEmpty(
                  m_todayRequest,
                  [today, end](AppDatabase& db) { return AppointmentBook(db).appointments(today, end); },
                  [this](const Rows& rows) { showToday(rows); }));
}

void HomeScreen::showStats(const Row& stats) {
    m_statValues[0]->setText(QString::number(rowInt(stats, DashboardColumn::appointments)));
    m_statValues[1]->setText(QString::number(rowInt(stats, DashboardColumn::done)));
    m_statValues[2]->setText(toman(rowInt(stats, DashboardColumn::income)));
}

void HomeScreen::showDebt(qint64 debt) {
    m_debtCard->setSubtitle(toman(debt));
    // A debt of zero or less hides the card, which also covers a failed read, since that arrives
    // as no debt.
    m_debtCard->setVisible(debt > 0);
}

void HomeScreen::clearToday() {
    clearLayout(m_today);
}

QList<HomeScreen::TodayLine> HomeScreen::todayLinesOf(const Rows& rows) {
    QList<TodayLine> lines;
    // Takes the rows in the order they were read, five at the most: 8 rows give 5 lines, 2 rows
    // give 2. The smaller of the two numbers is needed because first() must not be asked for more
    // than the list holds.
    for (const Row& row : rows.first(std::min<qsizetype>(rows.size(), kListedToday))) {
        QString time = u"—"_s;
        // Caught inside the loop, so one unreadable start costs only its own time; that line keeps
        // its other texts and the rows after it are still listed.
        try {
            time = timeOfDay(parseIsoDateTime(rowText(row, AppointmentColumn::startAt)));
        } catch (const AppError&) {
            // a start that does not read shows the dash
        }
        lines.append({.key = rowText(row, AppointmentColumn::id),
                      .time = time,
                      .title = rowText(row, AppointmentColumn::customerName),
                      .subtitle = rowText(row, AppointmentColumn::serviceTitle) + u" • "_s +
                                  rowText(row, AppointmentColumn::staffName),
                      .status = statusLabel(rowText(row, AppointmentColumn::status))});
    }
    return lines;
}

// Replaces the card of today's lines as a whole when anything in it has changed. What must
// survive, namely the keyboard's line, its mark and its place in view, is noted before the old
// tiles go and put back on the new tile at the end.
void HomeScreen::showToday(const Rows& rows) {
    QList<TodayLine> lines = todayLinesOf(rows);
    // The same lines read again stay as they are, the keyboard on one of them too.
    if (m_todayShown && lines == m_todayLines) {
        return;
    }
    // The line that has the keyboard: it goes back to its appointment's line, wherever that now stands.
    QWidget* frame = findChild<QWidget*>(u"todayCard"_s);
    // The tiles are made in the order of m_todayLines, so a tile's index is also its line's index.
    // This has to be read while both still describe the old card. It is -1 when there is no card
    // yet or the keyboard is somewhere else.
    const qsizetype held =
        frame ? frame->findChildren<QWidget*>(u"todayLine"_s).indexOf(window()->focusWidget()) : -1;
    const QString heldKey = held >= 0 ? m_todayLines.at(held).key : QString();
    const bool marked = held >= 0 && keyboardMarkShown(window()->focusWidget());
    // Where that line stands in view: its appointment's line takes its place there, the page still.
    const ViewSpot spot = held >= 0 ? viewSpotOf(window()->focusWidget()) : ViewSpot{};
    // Lives until the method returns, so it spans both the removal of the old card and the
    // keyboard's move to the new tile.
    const into_view_detail::HoldStill still(held >= 0);
    if (held >= 0) {
        // Given up by hand, because Qt passes the focus on to another widget when the one that has
        // it is hidden or goes away.
        window()->focusWidget()->clearFocus();
    }

    clearToday();
    m_todayShown = true;
    m_todayLines = std::move(lines);
    frame = card();
    frame->setObjectName(u"todayCard"_s);
    // The day's lines are one Tab stop, the arrows moving between them.
    markList(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    if (m_todayLines.isEmpty()) {
        QLabel* empty = label(emptyTodaySentence(), u"emptyText"_s);
        empty->setObjectName(u"todayEmpty"_s);
        empty->setContentsMargins(16, 16, 16, 16);
        column->addWidget(empty);
    }
    // Stays null when the held appointment is no longer among the listed lines, for example after
    // it was moved to another day; the keyboard is then not put on any line.
    ListTile* again = nullptr;
    for (const TodayLine& shown : std::as_const(m_todayLines)) {
        auto* line = new ListTile(frame);
        line->setObjectName(u"todayLine"_s);
        QLabel* start = label(shown.time);
        start->setObjectName(u"todayTime"_s);
        start->setWordWrap(false);
        QFont bold = start->font();
        bold.setBold(true);
        start->setFont(bold);
        line->setLeading(start);
        line->setTitle(shown.title);
        line->setSubtitle(shown.subtitle);
        QLabel* status = label(shown.status, u"chip"_s);
        status->setObjectName(u"todayStatus"_s);
        status->setWordWrap(false);
        line->setTrailing(status);
        // Opens the whole appointments screen, whichever line was clicked; the appointment itself
        // is not passed on.
        connect(line, &ListTile::clicked, this, [this] { openLater(new AppointmentsScreen); });
        column->addWidget(line);
        // An empty heldKey means that no line was held. Without the first test it would match a
        // line whose own key is empty and pull the keyboard there.
        if (!heldKey.isEmpty() && shown.key == heldKey) {
            again = line;
        }
    }
    m_today->addWidget(frame);
    // The new card must already be in the layout here. The tile is put at the old spot before it
    // gets the keyboard, so the focus arrives on a line that is already in its place.
    if (again) {
        standAtViewSpot(again, spot);
        moveKeyboardTo(again, marked);
    }
}

// The page may be closed while the sync runs, so after the wait members are reached only through
// self. In shared-account mode the figures are read right away as well, because refreshFromSync()
// skips them when the review list does not read.
QCoro::Task<> HomeScreen::syncThenRefresh() {
    QPointer<HomeScreen> self(this);
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await synced;
    if (self) {
        self->refresh();
        if (self->m_shared) {
            self->refreshFromSync();
        }
    }
}

QCoro::Task<> HomeScreen::openPushInbox() {
    QPointer<HomeScreen> self(this);
    // Asked at opening and each time the application becomes active. With nothing to open it ends
    // here, before any sync, so an ordinary return to the application does not bring up the
    // booking screen.
    if (!BookingPushChannel::instance().client().consumeOpenInbox()) {
        co_return;
    }
    QFuture<void> synced = AutomaticBookingSyncService::instance().syncNow();
    co_await synced;
    if (self) {
        // The screen is built only after the sync and only if the page still exists, so none is
        // made that nobody would place or delete.
        QCoro::Task<> opening = self->open(homeModuleTitled(u"رزرو آنلاین"_s).build());
        co_await std::move(opening);
    }
}

// For click handlers, which cannot wait for a coroutine: it starts open() as a task and returns at
// once.
void HomeScreen::openLater(QWidget* screen) {
    startTask(this, open(screen));
}

// Takes over screen, which arrives without a parent: it is handed to the navigator, or deleted
// when the page is on none. The coroutine then waits until the screen is closed and ignores the
// value it returns.
QCoro::Task<> HomeScreen::open(QWidget* screen) {
    QPointer<HomeScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete screen;
        co_return;
    }
    screen->setLayoutDirection(Qt::RightToLeft);
    QCoro::Task<QVariant> closed = navigator->push(screen);
    co_await std::move(closed);
    if (self) {
        // The closed screen may have changed appointments, payments or debts. Only the figures are
        // read again here; the review count waits for the next call of refreshFromSync().
        self->refresh();
    }
}
