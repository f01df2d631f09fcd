#include "screens/customers/crm_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/elapsed_days.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/customers.h"
#include "screens/customers/open_customer_profile.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/choice_chips.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// The number of completed visits in a round badge.
QLabel* visitBadge(qint64 visits) {
    auto* badge = new QLabel(QString::number(visits));
    badge->setObjectName(u"visitBadge"_s);
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    badge->setProperty("role", u"chip"_s);
    return badge;
}

}  // namespace

CrmScreen::CrmScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"CRM مشتریان"_s);

    auto* segments = new ChoiceChips(this);
    segments->setContentsMargins(16, 8, 16, 0);
    for (const auto& [key, label] : QList<std::pair<QString, QString>>{
             {u"all"_s, u"همه"_s}, {u"inactive"_s, u"نیازمند پیگیری"_s}, {u"loyal"_s, u"وفادار"_s}, {u"new"_s, u"جدید"_s}}) {
        segments->addChoice(key, label);
    }
    segments->setSelected(m_segment);
    connect(segments, &ChoiceChips::chosen, this, [this](const QString& key) {
        if (m_segment != key) {
            m_segment = key;
            startTask(this, reload());
        }
    });
    layout->addWidget(segments);

    m_list = new CardList(this);
    m_list->setObjectName(u"crmList"_s);
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString CrmScreen::emptySentence() {
    return u"مشتریای در این گروه نیست."_s;
}

QString CrmScreen::subtitle(const Row& row) {
    const qint64 visits = rowInt(row, CrmCustomerColumn::visits);
    QStringList lines = {
        rowText(row, CrmCustomerColumn::phone),
        QString::number(visits) + u" مراجعه • پرداخت "_s + toman(rowInt(row, CrmCustomerColumn::totalPaid))};
    const QString lastVisit = rowText(row, CrmCustomerColumn::lastVisit);
    if (lastVisit.isEmpty()) {
        lines << u"هنوز مراجعه تکمیلشده ندارد"_s;
    } else {
        try {
            const qint64 days = wholeDaysSince(parseIsoDateTime(lastVisit), Clock::now());
            lines << u"آخرین مراجعه "_s + QString::number(days) + u" روز پیش"_s;
            if (days >= rowInt(row, CrmCustomerColumn::followupDays, 45)) {
                lines << u"نیازمند پیگیری مجدد"_s;
            }
        } catch (const AppError&) {
            // a last visit that does not read gives no line
        }
    }
    const qint64 debt = rowInt(row, CrmCustomerColumn::debt);
    const qint64 credit = rowInt(row, CrmCustomerColumn::credit);
    if (debt > 0) {
        lines << u"بدهی "_s + toman(debt);
    }
    if (credit > 0) {
        lines << u"اعتبار "_s + toman(credit);
    }
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            kept << line;
        }
    }
    return kept.join(u'\n');
}

QCoro::Task<> CrmScreen::reload() {
    m_list->showProgress();
    const QString segment = m_segment;
    // A failed query shows the empty sentence.
    return loadLatestOrEmpty(
        m_request, [segment](AppDatabase& db) { return CustomerStore(db).crmCustomers(segment); },
        [this](const Rows& rows) { showCustomers(rows); });
}

void CrmScreen::showCustomers(const Rows& rows) {
    QList<QWidget*> cards;
    for (const Row& row : rows) {
        auto* tile = new ListTile;
        tile->setObjectName(u"crmTile"_s);
        tile->setLeading(visitBadge(rowInt(row, CrmCustomerColumn::visits)));
        tile->setTitle(rowText(row, CrmCustomerColumn::name));
        tile->setSubtitle(subtitle(row));
        auto* chevron = new QLabel;
        chevron->setPixmap(appIconPixmap(AppIconName::Forward, AppTheme::current().onSurfaceVariant, 20,
                                         devicePixelRatioF()));
        tile->setTrailing(chevron);
        const qint64 id = rowInt(row, CrmCustomerColumn::id);
        connect(tile, &ListTile::clicked, this, [this, id] { startTask(this, openCustomer(id)); });
        cards << tile;
    }
    m_list->setCards(cards, emptySentence());
}

QCoro::Task<> CrmScreen::openCustomer(qint64 id) {
    if (m_profileOpen) {
        co_return;
    }
    QPointer<CrmScreen> self(this);
    m_profileOpen = true;
    QCoro::Task<bool> opened = openCustomerProfile(this, id);
    const bool shown = co_await std::move(opened);
    if (self) {
        m_profileOpen = false;
        if (shown) {
            startTask(this, reload());
        }
    }
}
