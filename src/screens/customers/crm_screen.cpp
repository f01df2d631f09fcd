/*
 * Lists the customers of the segment chosen by the chips and opens a customer's profile on a
 * click. A new choice, a shared refresh and the return from a profile all lead to reload(), which
 * reads the rows and prepares the card texts away from the screen's thread. showCustomers() then
 * puts the result on the screen. m_segment is the segment chosen and m_listing follows the one
 * shown, so the two can differ while a read is under way.
 */
#include "screens/customers/crm_screen.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/elapsed_days.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/customers.h"
#include "screens/customers/open_customer_profile.h"
#include "ui/app_bar.h"
#include "ui/choice_chips.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

// A segment's customers as cards, with the customer each card opens and the most subtitle lines a
// card has.
struct CrmScreen::Cards {
    // Filled in step with rows: the customer at position i belongs to the card at position i.
    QList<qint64> ids;
    QList<TileRow> rows;
    // Starts at 1, so a segment without customers still gives the view a usable line count.
    int subtitleLines = 1;
};

CrmScreen::CrmScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"CRM مشتریان"_s);

    auto* segments = new ChoiceChips(this);
    segments->setContentsMargins(16, 8, 16, 0);
    // The key goes to the customer query as it stands, and only the label is shown. A key changed
    // here must be changed in the query too, and "all" also in m_segment's first value.
    for (const auto& [key, label] : QList<std::pair<QString, QString>>{{u"all"_s, u"همه"_s},
                                                                       {u"inactive"_s, u"نیازمند پیگیری"_s},
                                                                       {u"loyal"_s, u"وفادار"_s},
                                                                       {u"new"_s, u"جدید"_s}}) {
        segments->addChoice(key, label);
    }
    // Selected before the signal is connected, so this cannot start a read while m_list and
    // m_request are still unset.
    segments->setSelected(m_segment);
    connect(segments, &ChoiceChips::chosen, this, [this](const QString& key) {
        if (m_segment != key) {
            m_segment = key;
            startTask(this, reload());
        }
    });
    layout->addWidget(segments);

    m_list = new TileList(this);
    m_list->setObjectName(u"crmList"_s);
    layout->addWidget(m_list, 1);
    connect(m_list, &TileList::rowClicked, this, [this](int row) {
        // Until the first answer m_ids is empty, so a row number is checked before it is looked
        // up.
        if (row >= 0 && row < m_ids.size()) {
            startTask(this, openCustomer(m_ids.at(row)));
        }
    });
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString CrmScreen::emptySentence() {
    return u"مشتریای در این گروه نیست."_s;
}

// Static and without screen state, because reload() calls it away from the screen's thread.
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
            // The period's last day already counts: with 45 days, a visit 44 days ago gives no
            // follow-up line and one 45 days ago does. A row without a period is measured against
            // 45.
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
    // A customer without a phone starts with an empty line. Dropping it here leaves no gap in the
    // card and keeps the line count in reload() right.
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            kept << line;
        }
    }
    return kept.join(u'\n');
}

QCoro::Task<> CrmScreen::reload() {
    // Reading the same segment again leaves its cards up, so a refresh does not blank the list.
    if (m_listing.anew(m_segment)) {
        m_list->showProgress();
    }
    // Copied for the read, which runs on another thread while a chip may change m_segment.
    const QString segment = m_segment;
    // The cards' texts are made with the read, off the screen's thread: a segment may hold every
    // customer of the salon. A failed query shows the empty sentence.
    return loadLatestOrEmpty(
        m_request,
        [segment](AppDatabase& db) {
            const Rows rows = CustomerStore(db).crmCustomers(segment);
            Cards cards;
            cards.ids.reserve(rows.size());
            cards.rows.reserve(rows.size());
            for (const Row& row : rows) {
                cards.ids.append(rowInt(row, CrmCustomerColumn::id));
                cards.rows.append(TileRow{.title = rowText(row, CrmCustomerColumn::name),
                                          .subtitle = subtitle(row),
                                          .endIcon = AppIconName::Forward,
                                          .badge = QString::number(rowInt(row, CrmCustomerColumn::visits)),
                                          .key = rowText(row, CrmCustomerColumn::id)});
                // Line breaks plus one give the number of lines: phone, visits and last visit hold
                // two breaks, so three lines. The largest count of the segment is kept.
                cards.subtitleLines =
                    std::max(cards.subtitleLines, int(cards.rows.constLast().subtitle.count(u'\n')) + 1);
            }
            return cards;
        },
        [this](Cards cards) { showCustomers(std::move(cards)); });
}

void CrmScreen::showCustomers(Cards cards) {
    // The ids change in the same call as the cards, so a click cannot pair a new card with an old
    // customer.
    m_ids = std::move(cards.ids);
    m_list->view()->setSubtitleLines(cards.subtitleLines);
    // The same segment read again keeps its place; another segment opens at its top.
    m_list->setRows(std::move(cards.rows), emptySentence(), m_listing.show(m_segment));
}

QCoro::Task<> CrmScreen::openCustomer(qint64 id) {
    // A second click while a profile is opening or open is ignored; otherwise two profiles could
    // be stacked.
    if (m_profileOpen) {
        co_return;
    }
    QPointer<CrmScreen> self(this);
    m_profileOpen = true;
    QCoro::Task<bool> opened = openCustomerProfile(this, id);
    const bool shown = co_await std::move(opened);
    if (self) {
        m_profileOpen = false;
        // The profile may have changed what the cards tell, so the list is read again, but only if
        // a profile was really shown.
        if (shown) {
            startTask(this, reload());
        }
    }
}
