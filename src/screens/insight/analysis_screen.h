#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include "services/business_analysis_service.h"

class ChoiceChips;
class LatestRequest;
class MessageLabel;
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
    void showInsights(const QList<BusinessInsight>& insights);
    void showFailure(const QString& text);

    QString m_periodKey;
    QStackedWidget* m_pages;
    QVBoxLayout* m_cards;
    MessageLabel* m_error;
    LatestRequest* m_request;
};
