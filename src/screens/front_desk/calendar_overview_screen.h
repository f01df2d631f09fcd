#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QSet>
#include <QWidget>
#include <optional>
#include <utility>

#include "core/row.h"
#include "ui/tile_list.h"

class CardList;
class LatestRequest;
class QLabel;
class QPushButton;

// The appointments of one week (Sunday to Saturday) or one month, grouped by day, every status
// included; an appointment opens the appointments screen on its day.
// One day of the view: its heading ("date • n نوبت") and a card per appointment.
struct CalendarDay {
    QDate date;
    QString heading;
    QList<TileRow> lines;
    QList<qint64> appointments;  // the appointment of each line
};

class CalendarOverviewScreen : public QWidget {
    Q_OBJECT
public:
    explicit CalendarOverviewScreen(QWidget* parent = nullptr);

    QDateTime focus() const { return m_focus; }
    bool showsMonth() const { return m_month; }
    void setShowsMonth(bool month);
    // Moves a week or a month forward (1) or back (-1).
    void step(int direction);
    QString rangeTitle() const;

    // [from, to) of the view around focus: the week from the Sunday on or before it, or the
    // Gregorian month it lies in.
    static std::pair<QDateTime, QDateTime> range(const QDateTime& focus, bool month);
    // The focus after a step: a week on, or the first day of the next or previous month.
    static QDateTime stepped(const QDateTime& focus, bool month, int direction);
    // The rows grouped by the day of their start, days ascending, each day's rows in the order read.
    static QList<Rows> byDay(const Rows& rows);
    // The days of the rows as shown, built off the UI thread: a busy month holds thousands of lines.
    static QList<CalendarDay> calendarDays(const Rows& rows);
    static QString emptySentence();

private:
    // Where the keyboard is in the days: a day's heading (row -1), or a line of an open day.
    struct DaySpot {
        QDate date;
        qint64 appointment = 0;
        int row = -1;
        bool marked = false;  // its focus mark showed
    };

    // A new range or view: it opens at its top, or at today where today is in it.
    void startRange();
    QCoro::Task<> reload();
    void showDays(const QList<CalendarDay>& days);
    // Whether date's lines show: the view's way (open by the week, closed by the month) unless the
    // user turned it.
    bool isOpen(QDate date) const { return m_month == m_turned.contains(date); }
    void turn(QDate date);
    // Where date stands among the days shown; -1 when it is not one of them.
    qsizetype indexOfDay(QDate date) const;
    QWidget* daySection(const CalendarDay& day);
    // Makes the view of the day's lines under its heading.
    void addLines(QWidget* section, const CalendarDay& day);
    std::optional<DaySpot> keyboardSpot() const;
    // Shows the day at index: the keyboard back at its spot, else today's heading at the view's top.
    void reachDay(int index, const std::optional<DaySpot>& spot);
    QCoro::Task<> openDay(QDate day, std::optional<DaySpot> spot);

    QDateTime m_focus;
    bool m_month = false;
    bool m_newRange = true;         // the days next shown are of a new range or view
    QSet<QDate> m_turned;           // the days opened or closed by the user in this range and view
    QList<CalendarDay> m_days;      // shown
    std::optional<DaySpot> m_back;  // where the keyboard goes back to once the days are read again
    QLabel* m_title;
    QPushButton* m_week;
    QPushButton* m_monthButton;
    CardList* m_list;
    LatestRequest* m_request;
};
