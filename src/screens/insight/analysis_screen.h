#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "services/business_analysis_service.h"
#include "ui/view_place.h"

class ChoiceChips;
class LatestRequest;
class MessageLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The business analysis of the last 7 days, the last 30 days or this month: one card per insight,
// computed afresh on every opening and every choice of period.
class AnalysisScreen : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisScreen(QWidget* parent = nullptr);

    QString periodKey() const { return m_periodKey; }

private:
    QCoro::Task<> rebuild();
    void showInsights(const QString& key, const QList<BusinessInsight>& insights);
    void showFailure(const QString& text);

    QString m_periodKey;
    Listing<QString> m_listing;  // the period the cards are of
    QStackedWidget* m_pages;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cards;
    QList<BusinessInsight> m_shown;
    MessageLabel* m_error;
    LatestRequest* m_request;
};
