#include "screens/finance/receive_payment_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/customers.h"
#include "screens/finance/debt_payment_dialog.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ReceivePaymentScreen::ReceivePaymentScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"دریافت وجه"_s);
    m_list = new CardList(this);
    m_list->setObjectName(u"receivablesList"_s);
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString ReceivePaymentScreen::emptySentence() {
    return u"در حال حاضر مبلغی برای دریافت از مشتریان وجود ندارد."_s;
}

QCoro::Task<> ReceivePaymentScreen::reload() {
    m_list->showProgress();
    // A failed read shows the empty sentence.
    return loadLatestOrEmpty(
        m_request, [](AppDatabase& db) { return CustomerStore(db).receivables(); },
        [this](const Rows& rows) { showReceivables(rows); });
}

void ReceivePaymentScreen::showReceivables(const Rows& rows) {
    QList<QWidget*> cards;
    if (!rows.isEmpty()) {
        QLabel* heading = plainLabel(u"مبالغ قابل دریافت"_s);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPixelSize(17);
        heading->setFont(bold);
        cards << heading;
        QLabel* line = plainLabel(u"مشتری را انتخاب کنید و مبلغ دریافتی را ثبت کنید."_s);
        line->setProperty("role", u"note"_s);
        cards << line;
    }
    for (const Row& row : rows) {
        auto* tile = new ListTile;
        tile->setObjectName(u"receivableTile"_s);
        tile->setTitle(rowText(row, ReceivableColumn::customerName));
        QString subtitle = rowText(row, ReceivableColumn::serviceTitle);
        try {
            subtitle += u" • "_s + jalaliDate(parseIsoDateTime(rowText(row, ReceivableColumn::startAt)));
        } catch (const AppError&) {
            // a start that does not read leaves the date out
        }
        tile->setSubtitle(subtitle);
        auto* end = new QWidget(tile);
        auto* endLayout = new QVBoxLayout(end);
        endLayout->setContentsMargins(0, 0, 0, 0);
        endLayout->setSpacing(2);
        QLabel* amount = plainLabel(toman(remainingDebtOf(row)), end);
        amount->setObjectName(u"remainingAmount"_s);
        amount->setWordWrap(false);
        QFont bold = amount->font();
        bold.setBold(true);
        amount->setFont(bold);
        endLayout->addWidget(amount);
        QLabel* hint = plainLabel(u"لمس برای دریافت"_s, end);
        hint->setProperty("role", u"smallNote"_s);
        hint->setWordWrap(false);
        endLayout->addWidget(hint);
        tile->setTrailing(end);
        connect(tile, &ListTile::clicked, this, [this, row] { startTask(this, receive(row)); });
        cards << tile;
    }
    m_list->setCards(cards, emptySentence());
}

QCoro::Task<> ReceivePaymentScreen::receive(Row row) {
    const DebtPayment item = debtItemOf(row, rowInt(row, ReceivableColumn::customerId));
    const DebtPaymentTexts texts{.title = u"دریافت از "_s + rowText(row, ReceivableColumn::customerName),
                                 .remainingLead = u"مانده قابل دریافت: "_s,
                                 .amountCaption = u"مبلغ دریافت (تومان)"_s,
                                 .acceptText = u"ثبت دریافت"_s};
    auto* dialog = new DebtPaymentDialog(texts, remainingDebtOf(row), item, this);
    QCoro::Task<bool> received = accepted(this, dialog);
    if (!co_await std::move(received)) {
        co_return;
    }
    showSnackBar(this, toman(dialog->paidAmount()) + u" دریافت و ثبت شد."_s);
    startTask(this, reload());
}
