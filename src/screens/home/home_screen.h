#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class ListTile;
class ModuleGrid;
class QLabel;
class QVBoxLayout;

// The shell's first destination: today's figures, today's first appointments, the customers' debt,
// the quick actions and the module grid that opens every other screen. Opening it starts the front
// desk's background work: the booking sync, the reminders' planning and, 3 s later, the release
// check and the automatic backup. Screens it opens lie above it; when one closes it reads its
// figures again. In shared-account mode it also shows the booking requests and deposit reports
// awaiting review, answers the push channel, and the periodic booking sync runs only while a home
// page is on the shell.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListedToday = 5;
    static constexpr int kDelayedStartMs = 3'000;

    explicit HomeScreen(QWidget* parent = nullptr);
    ~HomeScreen() override;

    // Reads today's figures, the debt and today's appointments anew; each part shows its answer.
    void refresh();
    // Shared-account mode: the number of entries awaiting review, as last read.
    int reviewCount() const { return m_reviewCount; }
    bool isModuleGridOpen() const { return m_gridOpen; }
    ModuleGrid* moduleGrid() const { return m_grid; }

    static QString emptyTodaySentence();
    // The list's label of an appointment status.
    static QString statusLabel(const QString& status);

signals:
    // Shared-account mode: the review list was read (or its read failed) after a sync change.
    void reviewsRead();

private:
    QWidget* buildQuickActions();
    QWidget* buildStats();
    QWidget* buildModuleCard();
    void toggleModuleGrid();
    void showStats(const Row& stats);
    void showDebt(qint64 debt);
    // One of today's lines as shown; key: its appointment.
    struct TodayLine {
        QString key;
        QString time;
        QString title;
        QString subtitle;
        QString status;

        bool operator==(const TodayLine&) const = default;
    };
    static QList<TodayLine> todayLinesOf(const Rows& rows);
    void showToday(const Rows& rows);
    void clearToday();
    // Pushes screen over the home page; reads the figures again once it is closed.
    QCoro::Task<> open(QWidget* screen);
    void openLater(QWidget* screen);
    QCoro::Task<> syncThenRefresh();
    // After a booking sync change: local mode reads the page again; shared-account mode first reads
    // the review list, and a list that does not read leaves everything as it was.
    void refreshFromSync();
    void showReviewCount(int count);
    // Shared-account mode: opened from a booking push, the page syncs and opens online booking.
    QCoro::Task<> openPushInbox();
    // Whether another home page stays on this page's navigator (the shell's home chosen again).
    bool replacedByAnotherHome() const;

    const bool m_shared;
    ListTile* m_reviewCard = nullptr;
    int m_reviewCount = 0;
    // The lines shown stay on screen while the next ones load.
    bool m_todayShown = false;
    QList<TodayLine> m_todayLines;  // shown
    LatestRequest* m_reviewsRequest = nullptr;
    QList<QLabel*> m_statValues;
    ListTile* m_debtCard;
    QVBoxLayout* m_today;
    ListTile* m_gridHeader;
    QLabel* m_gridArrow;
    ModuleGrid* m_grid;
    bool m_gridOpen = false;
    LatestRequest* m_statsRequest;
    LatestRequest* m_debtRequest;
    LatestRequest* m_todayRequest;
};
