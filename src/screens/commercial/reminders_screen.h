#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>

#include "core/row.h"

class CardList;
class LatestRequest;

// The appointment reminders still open, so that the front desk can text each customer (through the
// SMS application or the salon's own SMS panel) and then mark the reminder done. Sending does not
// mark it; "انجام شد" does, for good.
class RemindersScreen : public QWidget {
    Q_OBJECT
public:
    // The answers of the sending-way question.
    enum SendWay { Dismissed = 0, SalonPanel = 1, PhoneApp = 2 };

    explicit RemindersScreen(QWidget* parent = nullptr);

    static QString emptySentence();
    // The lines under a reminder's title at now.
    static QString subtitle(const Row& reminder, const QDateTime& now);
    // The reminder SMS of a pending reminder row whose appointment starts at start.
    static QString message(const Row& reminder, const QDateTime& start);

private:
    QCoro::Task<> reload();
    void showRows(const Rows& rows);
    QWidget* card(const Row& row, const QDateTime& now);
    QCoro::Task<> markDone(qint64 id);
    QCoro::Task<> sendSms(Row row);
    QCoro::Task<> sendChosen(QString phone, QString text);

    CardList* m_list;
    LatestRequest* m_request;
};
