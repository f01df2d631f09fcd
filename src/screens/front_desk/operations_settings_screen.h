#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <QWidget>

#include "core/row.h"

class LatestRequest;
class PlaceholderView;
class QCheckBox;
class QComboBox;

// The salon's opening hour, closing hour and fixed closed weekdays. Choices stay on the screen until
// saved; a save stores them and has the booking page learn them at once.
class OperationsSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit OperationsSettingsScreen(QWidget* parent = nullptr);

    int openingHour() const;
    int closingHour() const;
    QSet<int> closedWeekdays() const;

    // The closed weekdays of a stored value: whole numbers between commas, anything else left out.
    static QSet<int> weekdaysFrom(const QString& stored);

private:
    QCoro::Task<> load();
    void showHours(const Row& hours);
    QCoro::Task<> save();

    PlaceholderView* m_view;
    QComboBox* m_opening;
    QComboBox* m_closing;
    QList<QCheckBox*> m_weekdays;  // 1 Monday ... 7 Sunday
    LatestRequest* m_request;
};
