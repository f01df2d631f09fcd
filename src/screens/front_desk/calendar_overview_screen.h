#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>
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
    QCoro::Task<> reload();
    void showDays(const QList<CalendarDay>& days);
    QWidget* daySection(const CalendarDay& day);
    QCoro::Task<> openDay(QDate day);

    QDateTime m_focus;
    bool m_month = false;
    QLabel* m_title;
    QPushButton* m_week;
    QPushButton* m_monthButton;
    CardList* m_list;
    LatestRequest* m_request;
};
