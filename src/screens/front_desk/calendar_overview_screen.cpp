#include "screens/front_desk/calendar_overview_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/appointments.h"
#include "screens/front_desk/appointments_screen.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"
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

// On a day's section: its date.
constexpr char kDayDate[] = "dayDate";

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
    startRange();
}

void CalendarOverviewScreen::step(int direction) {
    m_focus = stepped(m_focus, m_month, direction);
    startRange();
}

void CalendarOverviewScreen::startRange() {
    m_newRange = true;
    m_turned.clear();
    m_back.reset();
    // Another range's days are new content: till they come only the progress shows, not the days
    // before (whose lines would still open their day).
    m_list->showProgress();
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
            .lines = {},
            .appointments = {}};
        day.lines.reserve(dayRows.size());
        day.appointments.reserve(dayRows.size());
        for (const Row& row : dayRows) {
            day.appointments.append(rowInt(row, AppointmentColumn::id));
            day.lines.append(TileRow{
                .title = rowText(row, AppointmentColumn::customerName) + u" • "_s +
                         rowText(row, AppointmentColumn::serviceTitle),
                .subtitle = timeOfDay(*startOf(row)) + u" • "_s + rowText(row, AppointmentColumn::staffName) +
                            u" • "_s + appointmentStatusLabel(rowText(row, AppointmentColumn::status)),
                .endIcon = AppIconName::History,
                .key = rowText(row, AppointmentColumn::id)});
        }
        days.append(std::move(day));
    }
    return days;
}

QCoro::Task<> CalendarOverviewScreen::reload() {
    m_title->setText(rangeTitle());
    const QDateTime from = range(m_focus, m_month).first;
    const QDateTime to = range(m_focus, m_month).second;
    // The same range read again stays in use until its rows arrive; a failed read shows the empty
    // sentence.
    return loadLatestOrEmpty(
        m_request,
        [from, to](AppDatabase& db) { return calendarDays(AppointmentBook(db).appointmentsRange(from, to)); },
        [this](const QList<CalendarDay>& days) { showDays(days); });
}

void CalendarOverviewScreen::turn(QDate date) {
    if (!m_turned.remove(date)) {
        m_turned.insert(date);
    }
}

std::optional<CalendarOverviewScreen::DaySpot> CalendarOverviewScreen::keyboardSpot() const {
    QWidget* focus = QApplication::focusWidget();
    QWidget* section = focus && m_list->isAncestorOf(focus) ? focus->parentWidget() : nullptr;
    if (!section || !section->property(kDayDate).isValid()) {
        return std::nullopt;
    }
    const QDate date = section->property(kDayDate).toDate();
    const auto* lines = qobject_cast<const TileListView*>(focus);
    if (!lines) {
        return DaySpot{date, 0, -1, keyboardMarkShown(focus)};
    }
    const int row = std::max(0, lines->currentIndex().row());
    const qsizetype day = indexOfDay(date);
    return DaySpot{date, day < 0 ? 0 : m_days.at(day).appointments.value(row), row, keyboardMarkShown(focus)};
}

qsizetype CalendarOverviewScreen::indexOfDay(QDate date) const {
    const auto day = std::find_if(m_days.cbegin(), m_days.cend(),
                                  [date](const CalendarDay& shown) { return shown.date == date; });
    return day == m_days.cend() ? -1 : day - m_days.cbegin();
}

void CalendarOverviewScreen::showDays(const QList<CalendarDay>& days) {
    const bool newRange = std::exchange(m_newRange, false);
    // Where the keyboard goes once its day is made: back to the line a closed page was opened from,
    // else where it is in the days, kept as they are read again.
    std::optional<DaySpot> spot = std::exchange(m_back, std::nullopt);
    if (!spot && !newRange) {
        spot = keyboardSpot();
    }
    m_days = days;
    // The day the list shows once made: the keyboard's, else today in a new range (or where today
    // would stand, after the last day).
    qsizetype target = -1;
    if (spot) {
        target = indexOfDay(spot->date);
        if (target >= 0 && spot->row >= 0 && !isOpen(spot->date)) {
            turn(spot->date);
        }
    } else if (const QDate today = Clock::now().date(); newRange && !days.isEmpty()) {
        const auto [from, to] = range(m_focus, m_month);
        if (from.date() <= today && today < to.date()) {
            const auto at = std::find_if(days.cbegin(), days.cend(),
                                         [today](const CalendarDay& day) { return day.date >= today; });
            target = at == days.cend() ? days.size() - 1 : at - days.cbegin();
            // The first day stands at the top already.
            target = target > 0 ? target : -1;
        }
    }
    // A busy month's days each hold hundreds of lines: a day is made as the view nears it. A day is
    // as tall as its lines, when open.
    m_list->setCards(
        int(days.size()), [this, days](int index) { return daySection(days.at(index)); }, emptySentence(),
        newRange ? CardList::Place::Top : CardList::Place::Kept,
        [this, days](int index) {
            const CalendarDay& day = days.at(index);
            return isOpen(day.date) ? 1 + int(day.lines.size()) : 0;
        },
        [days](int index) { return days.at(index).date.toString(Qt::ISODate); });
    if (target >= 0) {
        reachDay(int(target), spot);
    }
}

QWidget* CalendarOverviewScreen::daySection(const CalendarDay& day) {
    auto* section = new QFrame;
    section->setObjectName(u"daySection"_s);
    section->setProperty(kDayDate, day.date);
    section->setProperty("role", u"card"_s);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    auto* header = new QToolButton(section);
    header->setObjectName(u"dayHeader"_s);
    header->setText(day.heading);
    header->setCheckable(true);
    header->setChecked(isOpen(day.date));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setArrowType(header->isChecked() ? Qt::UpArrow : Qt::DownArrow);
    layout->addWidget(header);
    // A closed day's lines are made once it opens: a month's days start closed.
    if (header->isChecked()) {
        addLines(section, day);
    }
    connect(header, &QToolButton::toggled, section, [this, section, header, day](bool open) {
        if (open != isOpen(day.date)) {
            turn(day.date);
        }
        if (auto* lines = section->findChild<TileListView*>(u"dayLines"_s, Qt::FindDirectChildrenOnly)) {
            lines->setVisible(open);
        } else if (open) {
            addLines(section, day);
        }
        header->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    });
    // The days are one Tab stop: the arrows walk down the headings and the lines of the open days.
    markListEntry(header);
    return section;
}

void CalendarOverviewScreen::addLines(QWidget* section, const CalendarDay& day) {
    // One view for the day's lines, drawn by its delegate: a widget per line froze a busy week. A
    // day has a line at least: no placeholder around it.
    auto* lines = new TileListView(section);
    lines->setObjectName(u"dayLines"_s);
    lines->setInColumn(true);
    lines->setFixedHeight(lines->heightForRows(int(day.lines.size())));
    lines->tileModel()->setRows(day.lines);
    connect(lines, &TileListView::rowClicked, this, [this, lines, day](int row) {
        // The keyboard comes back to the line once the page closes.
        const std::optional<DaySpot> spot =
            lines->hasFocus()
                ? std::optional(DaySpot{day.date, day.appointments.value(row), row, keyboardMarkShown(lines)})
                : std::nullopt;
        startTask(this, openDay(day.date, spot));
    });
    section->layout()->addWidget(lines);
    markListEntry(lines);
}

void CalendarOverviewScreen::reachDay(int index, const std::optional<DaySpot>& spot) {
    QWidget* section = m_list->rows()->card(index);
    auto* heading = section->findChild<QToolButton*>(u"dayHeader"_s, Qt::FindDirectChildrenOnly);
    if (!spot) {
        // Today's heading at the top of the view; Tab into the list lands there.
        m_list->showRowAtTop(index);
        setListTabEntry(heading);
        return;
    }
    // Unless the user has moved on elsewhere meanwhile.
    if (!isVisible() || !keyboardBelongsIn(this)) {
        return;
    }
    auto* lines = section->findChild<TileListView*>(u"dayLines"_s, Qt::FindDirectChildrenOnly);
    const int count = lines ? lines->model()->rowCount() : 0;
    if (spot->row < 0 || count == 0) {
        moveKeyboardTo(heading, spot->marked);
        return;
    }
    // The same appointment, else the line now in its place.
    const qsizetype day = indexOfDay(section->property(kDayDate).toDate());
    const qsizetype found = day < 0 ? -1 : m_days.at(day).appointments.indexOf(spot->appointment);
    const int row = int(found >= 0 ? found : std::min(spot->row, count - 1));
    lines->setCurrentIndex(lines->model()->index(row, 0));
    moveKeyboardTo(lines, spot->marked);
}

QCoro::Task<> CalendarOverviewScreen::openDay(QDate date, std::optional<DaySpot> spot) {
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
        self->m_back = spot;
        QCoro::Task<> again = self->reload();
        co_await std::move(again);
    }
}
