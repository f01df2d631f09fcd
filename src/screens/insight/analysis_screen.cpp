/*
 * Computes the insights of the chosen period and shows them as cards, or an error in their place.
 * Construction, a choice of period and the refresh callback all start rebuild(), which loads
 * through m_request and hands the result to showInsights() or showFailure(). Both of these switch
 * m_pages from the waiting page, index 0, to the content page, index 1, and nothing switches it
 * back. m_shown holds the insights the cards stand for, so that an unchanged result can be
 * recognised.
 */
#include "screens/insight/analysis_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "data/app_database.h"
#include "screens/insight/period_chips.h"
#include "services/analysis_period.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/choice_chips.h"
#include "ui/figure_cards.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/message_label.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

AppIconName levelIcon(const QString& level) {
    if (level == InsightLevel::warning) {
        return AppIconName::Warning;
    }
    // A level that is neither warning nor good gets the general insight icon.
    return level == InsightLevel::good ? AppIconName::TrendingUp : AppIconName::Insight;
}

QFrame* insightCard(const BusinessInsight& insight, QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    card->setObjectName(u"insightCard"_s);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto* icon = new QLabel(card);
    const AppTheme& theme = AppTheme::current();
    icon->setPixmap(appIconPixmap(levelIcon(insight.level),
                                  insight.level == InsightLevel::warning ? theme.error : theme.primary, 24,
                                  card->devicePixelRatioF()));
    heading->addWidget(icon);
    heading->addWidget(boldLabel(insight.title, card), 1);
    body->addLayout(heading);
    body->addWidget(textLabel(insight.message, card));
    return card;
}

}  // namespace

AnalysisScreen::AnalysisScreen(QWidget* parent)
    : QWidget(parent), m_periodKey(AnalysisPeriodKey::lastThirtyDays), m_request(new LatestRequest(this)) {
    QVBoxLayout* layout = addPageFrame(this, u"تحلیل کسبوکار"_s);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);

    // Until the first run ends: the progress indicator alone.
    auto* waiting = new QWidget(m_pages);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new BusyIndicator(waiting), 0, Qt::AlignCenter);
    m_pages->addWidget(waiting);

    auto* content = new QWidget(m_pages);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    ChoiceChips* chips = periodChips(m_periodKey, content);
    connect(chips, &ChoiceChips::chosen, this, [this](const QString& key) {
        // Stored before the task starts, as rebuild() reads the period from this member.
        m_periodKey = key;
        startTask(this, rebuild());
    });
    // The chips stand outside the scrolling column, so they stay in reach however far the cards
    // are scrolled.
    contentLayout->addWidget(chips);
    QVBoxLayout* columnLayout = nullptr;
    m_scroll = scrollingColumn(content, &columnLayout, 10);
    QWidget* column = columnLayout->parentWidget();
    m_error = new MessageLabel(column);
    m_error->setProperty("role", u"error"_s);
    m_error->setObjectName(u"analysisError"_s);
    m_error->hide();
    columnLayout->addWidget(m_error);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    columnLayout->addLayout(m_cards);
    columnLayout->addStretch();
    contentLayout->addWidget(m_scroll, 1);
    m_pages->addWidget(content);

    SharedRefresh::attach(this, [this] { startTask(this, rebuild()); });
    // Comes last because the result is written to the pages, the cards and the error label made
    // above.
    startTask(this, rebuild());
}

QCoro::Task<> AnalysisScreen::rebuild() {
    // m_periodKey may change while the analysis runs; the copy keeps the result tied to the period
    // it was computed for.
    const QString key = m_periodKey;
    const AnalysisPeriod period = analysisPeriod(m_periodKey, Clock::now());
    // The loading function refers to this local service and to period. Both live in the
    // coroutine's frame, which lasts until the load has been awaited.
    BusinessAnalysisService service(AppDatabase::instance());
    QCoro::Task<std::optional<QList<BusinessInsight>>> latest =
        m_request->load([&service, &period] { return service.analyze(period.from, period.to); });
    QString failure;
    try {
        const std::optional<QList<BusinessInsight>> insights = co_await std::move(latest);
        // Without a value there is nothing to show, and the page stays as it is.
        if (insights) {
            showInsights(key, *insights);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!failure.isEmpty()) {
        showFailure(failure);
    }
}

void AnalysisScreen::showInsights(const QString& key, const QList<BusinessInsight>& insights) {
    const ListPlace place = m_listing.show(key);
    // The same cards computed again stay as they stand; another period's open at the column's top.
    if (place == ListPlace::Kept && m_shown == insights && m_error->isHidden() &&
        m_pages->currentIndex() == 1) {
        // Equal insights are not enough to stop here. m_shown is empty before the first result and
        // after a failure, so an empty result would equal it, and the waiting page or the old
        // error would stay up. isHidden() asks for the label's own flag, which holds even while
        // the whole screen is out of sight.
        return;
    }
    m_shown = insights;
    clearLayout(m_cards);
    for (const BusinessInsight& insight : insights) {
        m_cards->addWidget(insightCard(insight, m_cards->parentWidget()));
    }
    m_error->hide();
    m_pages->setCurrentIndex(1);
    if (place == ListPlace::Top) {
        // Reached for a listing that opens at the top; in other cases the scroll position is left
        // alone, so a refresh does not move the reader.
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void AnalysisScreen::showFailure(const QString& text) {
    // The chips stay, so another period or a new opening can try again.
    m_shown.clear();
    // The old cards go, so that no earlier figures stand under the error. With m_shown emptied
    // too, the next success is compared with nothing.
    clearLayout(m_cards);
    m_error->setMessage(withoutLeading(text, AppError::prefix(AppError::Kind::State)));
    m_error->show();
    // Needed when the very first run fails: the waiting page would otherwise stay with its
    // indicator.
    m_pages->setCurrentIndex(1);
}
