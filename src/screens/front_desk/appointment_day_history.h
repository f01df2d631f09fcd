#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QWidget>

#include "core/row.h"
#include "ui/view_place.h"

class CardList;
class LatestRequest;

// Whether the date of day lies before today's date (any time today is not past).
bool isPastBookingDay(const QDateTime& day);
// The start and end time of an appointment row, "HH:mm تا HH:mm".
QString appointmentTimeRange(const Row& appointment);

// The read-only list of one past day's appointments. A card opens its details; its button opens the
// appointments screen on that day, where status and payment can still be changed.
class AppointmentDayHistory : public QWidget {
    Q_OBJECT
public:
    explicit AppointmentDayHistory(QWidget* parent = nullptr);

    // Lists date: a new date starts from the progress indicator, the same date keeps its rows on
    // screen while they are read again.
    void showDay(QDate date);
    QDate day() const { return m_day; }

    static QString emptySentence();

private:
    QCoro::Task<> reload();
    void showRows(const Rows& rows);
    QWidget* historyTile(const Row& row);
    QCoro::Task<> openDay();

    CardList* m_list;
    LatestRequest* m_request;
    QDate m_day;
    Listing<QDate> m_listing;  // the day whose rows the list shows
};

// The details of one appointment row; "پروفایل مشتری" opens the customer's profile.
QCoro::Task<> showAppointmentHistoryDetails(QWidget* context, Row appointment);
