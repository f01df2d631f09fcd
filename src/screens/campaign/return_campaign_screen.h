#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QWidget>
#include <optional>

#include "core/let_go.h"
#include "core/row.h"

class CardRows;
class ChoiceChips;
class LatestRequest;
class PlaceholderView;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Brings back customers who stopped coming: for a stage of 30, 60 or 90 days the customers due, a
// personalised message (with a one-time code when the stage has a discount) opened in the SMS
// application, and the user's own word on whether it went out. Only "sent" records the message and
// makes its code usable. A message opened and not yet answered blocks new ones, across restarts.
class ReturnCampaignScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReturnCampaignScreen(QWidget* parent = nullptr);

    int stage() const { return m_stage; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    // The id of the opened dispatch awaiting the user's answer.
    std::optional<qint64> pendingDispatch() const;

private:
    struct Pending {
        qint64 id = 0;
        QString name;
    };

    // stageChosen: only the stage changed since the last load, which leaves the campaign's result as
    // it was.
    QCoro::Task<> load(bool stageChosen = false);
    QCoro::Task<> sms(Row customer);
    QCoro::Task<> confirm(bool sent);
    QCoro::Task<> editSettings();
    void showError(const QString& text);
    void show();
    void showFigures();
    void showPendingCard();
    void updateButtons();
    QWidget* customerCard(const Row& customer);

    int m_stage = 30;
    qint64 m_discount = 0;
    QString m_template;
    LatestRequest* m_request;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_error;
    FreedElsewhere<Rows> m_customers;                  // all due in the stage: thousands
    FreedElsewhere<QMap<qint64, Row>> m_lastMessages;  // by customer
    QList<int> m_cardShapes;                           // of each due customer's card
    Row m_report;
    bool m_reportCurrent = false;  // m_report was read since the last load that was not a stage's
    std::optional<Pending> m_pending;

    QToolButton* m_refresh;
    QToolButton* m_settings;
    QWidget* m_pendingCard;
    QLabel* m_pendingTitle;
    QPushButton* m_notSent;
    QPushButton* m_sent;
    QLabel* m_figures;
    ChoiceChips* m_stages;
    PlaceholderView* m_view;
    QVBoxLayout* m_listHead;    // the stage's card and the number due, over the cards
    CardRows* m_customerCards;  // the due customers' cards
};
