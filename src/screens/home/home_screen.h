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
// figures again.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListedToday = 5;
    static constexpr int kDelayedStartMs = 3'000;

    explicit HomeScreen(QWidget* parent = nullptr);

    // Reads today's figures, the debt and today's appointments anew; each part shows its answer.
    void refresh();
    bool isModuleGridOpen() const { return m_gridOpen; }
    ModuleGrid* moduleGrid() const { return m_grid; }

    static QString emptyTodaySentence();
    // The list's label of an appointment status.
    static QString statusLabel(const QString& status);

private:
    QWidget* buildQuickActions();
    QWidget* buildStats();
    QWidget* buildModuleCard();
    void toggleModuleGrid();
    void showStats(const Row& stats);
    void showDebt(qint64 debt);
    void showToday(const Rows& rows);
    void clearToday();
    // Pushes screen over the home page; reads the figures again once it is closed.
    QCoro::Task<> open(QWidget* screen);
    void openLater(QWidget* screen);
    QCoro::Task<> syncThenRefresh();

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
