#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>
#include <optional>
#include <utility>

#include "core/row.h"
#include "ui/view_place.h"

class AppBar;
class FloatingActionButton;
class LatestRequest;
class QComboBox;
class QLabel;
class TileList;

// Each staff member's time off (whole days or part of a day), newest first, with adding and
// deleting; every change has the booking page learn it at once.
class StaffTimeOffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffTimeOffScreen(QWidget* parent = nullptr);

    std::optional<qint64> selectedStaff() const { return m_selected; }

    // [start, end) of a time off on day: the whole day, or from one time to the other on that day.
    static std::pair<QDateTime, QDateTime> timeOffRange(const QDate& day, bool wholeDay, const QTime& from,
                                                        const QTime& to);
    // The line under a time off's date.
    static QString subtitle(const Row& timeOff);
    static QString noStaffSentence();
    static QString emptySentence();

private:
    QCoro::Task<> reload();
    // The chosen member's time off is not the one listed: the list shows its progress.
    void showProgressIfAnew();
    void showStaff(const Rows& staff);
    QCoro::Task<> add();
    QCoro::Task<> remove(qint64 id);

    AppBar* m_bar;
    QLabel* m_noStaff;
    QWidget* m_content;
    QComboBox* m_staffBox;
    TileList* m_list;
    FloatingActionButton* m_add;
    LatestRequest* m_staffRequest;
    LatestRequest* m_listRequest;
    Rows m_staff;
    std::optional<qint64> m_selected;
    Listing<qint64> m_listing;  // whose time off the list shows
};
