#include "screens/customers/crm_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/elapsed_days.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/customers.h"
#include "screens/customers/customer_profile_screen.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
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

    auto* segmentBar = new QWidget(this);
    auto* segmentRow = new QHBoxLayout(segmentBar);
    segmentRow->setContentsMargins(16, 8, 16, 0);
    segmentRow->setSpacing(6);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    const QList<std::pair<QString, QString>> segments = {{u"all"_s, u"همه"_s},
                                                         {u"inactive"_s, u"نیازمند پیگیری"_s},
                                                         {u"loyal"_s, u"وفادار"_s},
                                                         {u"new"_s, u"جدید"_s}};
    for (const auto& [segmentKey, label] : segments) {
        const QString key = segmentKey;
        auto* button = new QPushButton(label, segmentBar);
        button->setObjectName(u"segment_"_s + key);
        button->setCheckable(true);
        button->setChecked(key == m_segment);
        m_segments->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (m_segment != key) {
                m_segment = key;
                markSegments();
                startTask(this, reload());
            }
        });
        segmentRow->addWidget(button);
    }
    segmentRow->addStretch();
    markSegments();
    // Scrolls sideways when the window is too narrow for the four segments.
    auto* segmentScroll = new QScrollArea(this);
    segmentScroll->setWidget(segmentBar);
    segmentScroll->setWidgetResizable(true);
    segmentScroll->setFrameShape(QFrame::NoFrame);
    segmentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    segmentScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    segmentScroll->setFixedHeight(segmentBar->sizeHint().height() + 8);
    layout->addWidget(segmentScroll);

    m_list = new CardList(this);
    m_list->setObjectName(u"crmList"_s);
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

void CrmScreen::markSegments() {
    // The chosen segment is filled, the others outlined.
    for (QAbstractButton* button : m_segments->buttons()) {
        button->setProperty("variant", button->isChecked() ? QVariant() : QVariant(u"outlined"_s));
        repolish(button);
    }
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
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_profileOpen) {
        co_return;
    }
    QPointer<CrmScreen> self(this);
    m_profileOpen = true;
    QFuture<std::optional<Customer>> reading =
        AppDatabase::instance().run([id](AppDatabase& db) { return CustomerStore(db).customerById(id); });
    std::optional<Customer> customer;
    try {
        customer = co_await std::move(reading);
    } catch (const std::exception&) {
        customer.reset();
    }
    if (!self) {
        co_return;
    }
    // A customer deleted meanwhile opens nothing.
    if (!customer) {
        m_profileOpen = false;
        co_return;
    }
    QCoro::Task<QVariant> closed = navigator->push(new CustomerProfileScreen(*customer));
    co_await std::move(closed);
    if (self) {
        m_profileOpen = false;
        startTask(this, reload());
    }
}
