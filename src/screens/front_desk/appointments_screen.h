#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QWidget>
#include <optional>

#include "core/row.h"
#include "ui/tile_list.h"
#include "ui/view_place.h"

class AppointmentRowActions;
class LatestRequest;
class QAbstractButton;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// The appointment book of one day: day steps and the date picker, the day's free start times, a
// timeline or a plain list of the appointments with each row's status menu, and the booking form.
// A day before today shows its history layout (no booking; the row menus stay).
class AppointmentsScreen : public QWidget {
    Q_OBJECT
public:
    // Shows initialDay, or today.
    explicit AppointmentsScreen(std::optional<QDate> initialDay = std::nullopt, QWidget* parent = nullptr);

    QDate day() const { return m_day; }
    bool showsTimeline() const { return m_timeline; }

    // The periodic refresh: while the screen is shown, the day is read again and a day that has just
    // become past switches to the past-day layout.
    void refreshIfShown();

    static QString emptySentence();
    static QString pastDaySentence();
    static constexpr int kRefreshMs = 60'000;

private:
    void rebuild();
    QCoro::Task<> reload();
    void showCards();
    void stepDay(int days);
    QCoro::Task<> pickDay();
    QCoro::Task<> add();
    QCoro::Task<> showFreeSlots();

    QDate m_day;
    Listing<QDate> m_listing;  // the day the list shows
    bool m_timeline = true;
    QPushButton* m_dayButton;
    QPushButton* m_freeTimes;
    QToolButton* m_timelineButton;
    QToolButton* m_listButton;
    QLabel* m_pastHint;
    TileList* m_list;
    QPushButton* m_addButton;
    QTimer* m_refresh;
    LatestRequest* m_request;
    AppointmentRowActions* m_actions;
    Rows m_rows;
    QList<TileRow> m_timelineCards;
    QList<TileRow> m_plainCards;
};
