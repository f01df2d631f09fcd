#include "screens/front_desk/calendar_overview_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "screens/front_desk/appointments_screen.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/tab_order.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QDateTime> startOf(const Row& row) {
    try {
        return parseIsoDateTime(rowText(row, AppointmentColumn::startAt));
    } catch (const AppError&) {
        return std::nullopt;
    }
}

QToolButton* arrowButton(AppIconName icon, const QString& name, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(appIcon(icon, AppTheme::current().onSurface));
    button->setIconSize({24, 24});
    return button;
}

}  // namespace

CalendarOverviewScreen::CalendarOverviewScreen(QWidget* parent) : QWidget(parent), m_focus(Clock::now()) {
    QVBoxLayout* layout = addPageFrame(this, u"تقویم نوبتها"_s);

    auto* navigation = new QHBoxLayout;
    navigation->setContentsMargins(16, 4, 16, 0);
    QToolButton* previous = arrowButton(AppIconName::Back, u"previousRange"_s, u"بازه قبل"_s);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    navigation->addWidget(previous);
    m_title = new QLabel(this);
    m_title->setObjectName(u"tileTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    navigation->addWidget(m_title, 1);
    QToolButton* next = arrowButton(AppIconName::ForwardArrow, u"nextRange"_s, u"بازه بعد"_s);
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    navigation->addWidget(next);
    layout->addLayout(navigation);

    auto* views = new QHBoxLayout;
    views->setContentsMargins(16, 4, 16, 0);
    views->setSpacing(0);
    m_week = new QPushButton(u"هفتگی"_s, this);
    m_week->setObjectName(u"weekView"_s);
    m_monthButton = new QPushButton(u"ماهانه"_s, this);
    m_monthButton->setObjectName(u"monthView"_s);
    connect(m_week, &QPushButton::clicked, this, [this] { setShowsMonth(false); });
    connect(m_monthButton, &QPushButton::clicked, this, [this] { setShowsMonth(true); });
    views->addStretch();
    views->addWidget(m_week);
    views->addWidget(m_monthButton);
    views->addStretch();
    layout->addLayout(views);

    m_list = new CardList(this);
    m_list->setObjectName(u"calendarList"_s);
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    setShowsMonth(false);
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString CalendarOverviewScreen::emptySentence() {
    return u"در این بازه نوبتی ثبت نشده است."_s;
}

void CalendarOverviewScreen::setShowsMonth(bool month) {
    m_month = month;
    m_week->setProperty("variant", month ? QVariant(u"outlined"_s) : QVariant());
    m_monthButton->setProperty("variant", month ? QVariant() : QVariant(u"outlined"_s));
    repolish(m_week);
    repolish(m_monthButton);
    startTask(this, reload());
}

void CalendarOverviewScreen::step(int direction) {
    m_focus = stepped(m_focus, m_month, direction);
    startTask(this, reload());
}

std::pair<QDateTime, QDateTime> CalendarOverviewScreen::range(const QDateTime& focus, bool month) {
    const QDate day = focus.date();
    if (month) {
        const QDate first(day.year(), day.month(), 1);
        return {startOfLocalDay(first), startOfLocalDay(first.addMonths(1))};
    }
    // Weeks run from Sunday: Sunday is 7 in the date's numbering, so it moves back by 0 days.
    const QDate sunday = day.addDays(-(day.dayOfWeek() % 7));
    return {startOfLocalDay(sunday), startOfLocalDay(sunday.addDays(7))};
}

QDateTime CalendarOverviewScreen::stepped(const QDateTime& focus, bool month, int direction) {
    if (!month) {
        return focus.addDays(7 * direction);
    }
    const QDate first(focus.date().year(), focus.date().month(), 1);
    return startOfLocalDay(first.addMonths(direction));
}

QString CalendarOverviewScreen::rangeTitle() const {
    if (m_month) {
        return jalaliMonthTitle(m_focus);
    }
    const auto [from, to] = range(m_focus, false);
    return jalaliDate(from) + u" تا "_s + jalaliDate(to.addDays(-1));
}

QList<Rows> CalendarOverviewScreen::byDay(const Rows& rows) {
    std::map<QDate, Rows> days;
    for (const Row& row : rows) {
        if (const std::optional<QDateTime> start = startOf(row)) {
            days[start->date()].append(row);
        }
    }
    QList<Rows> grouped;
    for (auto& [day, dayRows] : days) {
        grouped.append(std::move(dayRows));
    }
    return grouped;
}

QList<CalendarDay> CalendarOverviewScreen::calendarDays(const Rows& rows) {
    QList<CalendarDay> days;
    for (const Rows& dayRows : byDay(rows)) {
        const QDateTime first = *startOf(dayRows.first());
        CalendarDay day{
            .date = first.date(),
            .heading = jalaliDate(first) + u" • "_s + QString::number(dayRows.size()) + u" نوبت"_s,
            .lines = {}};
        day.lines.reserve(dayRows.size());
        for (const Row& row : dayRows) {
            day.lines.append(TileRow{
                .title = rowText(row, AppointmentColumn::customerName) + u" • "_s +
                         rowText(row, AppointmentColumn::serviceTitle),
                .subtitle = timeOfDay(*startOf(row)) + u" • "_s + rowText(row, AppointmentColumn::staffName) +
                            u" • "_s + appointmentStatusLabel(rowText(row, AppointmentColumn::status)),
                .endIcon = AppIconName::History});
        }
        days.append(std::move(day));
    }
    return days;
}

QCoro::Task<> CalendarOverviewScreen::reload() {
    m_title->setText(rangeTitle());
    const QDateTime from = range(m_focus, m_month).first;
    const QDateTime to = range(m_focus, m_month).second;
    // The list shown stays until the new rows arrive; a failed read shows the empty sentence.
    return loadLatestOrEmpty(
        m_request,
        [from, to](AppDatabase& db) { return calendarDays(AppointmentBook(db).appointmentsRange(from, to)); },
        [this](const QList<CalendarDay>& days) { showDays(days); });
}

void CalendarOverviewScreen::showDays(const QList<CalendarDay>& days) {
    QList<QWidget*> cards;
    for (const CalendarDay& day : days) {
        cards.append(daySection(day));
    }
    m_list->setCards(cards, emptySentence());
}

QWidget* CalendarOverviewScreen::daySection(const CalendarDay& day) {
    auto* section = new QFrame;
    section->setObjectName(u"daySection"_s);
    section->setProperty("role", u"card"_s);
    auto* lines = new QVBoxLayout(section);
    lines->setContentsMargins(4, 4, 4, 4);
    lines->setSpacing(0);
    auto* header = new QToolButton(section);
    header->setObjectName(u"dayHeader"_s);
    header->setText(day.heading);
    header->setCheckable(true);
    header->setChecked(!m_month);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    lines->addWidget(header);
    // One view for the day's lines, drawn by its delegate: a widget per line froze a busy week.
    auto* body = new TileList(section);
    body->setObjectName(u"dayLines"_s);
    body->view()->setInColumn(true);
    body->setFixedHeight(body->view()->heightForRows(int(day.lines.size())));
    body->setRows(day.lines, {});
    connect(body, &TileList::rowClicked, this, [this, date = day.date] { startTask(this, openDay(date)); });
    body->setVisible(header->isChecked());
    header->setArrowType(header->isChecked() ? Qt::UpArrow : Qt::DownArrow);
    connect(header, &QToolButton::toggled, body, [header, body](bool open) {
        body->setVisible(open);
        header->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    });
    lines->addWidget(body);
    // The days are one Tab stop: the arrows walk down the headings and the lines of the open days.
    markListEntry(header);
    markListEntry(body->view());
    return section;
}

QCoro::Task<> CalendarOverviewScreen::openDay(QDate date) {
    QPointer<CalendarOverviewScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    auto* day = new AppointmentsScreen(date);
    day->setLayoutDirection(Qt::RightToLeft);
    QCoro::Task<QVariant> closed = navigator->push(day);
    co_await std::move(closed);
    if (self) {
        QCoro::Task<> again = self->reload();
        co_await std::move(again);
    }
}
