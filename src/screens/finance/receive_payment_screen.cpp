/*
 * Lists what customers still owe as cards and takes a payment against the one clicked. The
 * database read builds a card for each receivable in the same order, so a click's row number also
 * finds the receivable in m_rows. A click opens the payment dialog; once it is accepted, the
 * amount is announced and the list is read again. The opening read, the shared refresh and the
 * read after a payment all go through reload and the one m_request.
 */
#include "screens/finance/receive_payment_screen.h"

#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "screens/finance/debt_payment_dialog.h"
#include "ui/app_bar.h"
#include "ui/latest_request.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    // Names and titles come from stored data; left to detect the format itself, QLabel would
    // render text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Runs inside the database read, so it works from the row alone and must touch no widget.
TileRow cardOf(const Row& row) {
    TileRow card{.title = rowText(row, ReceivableColumn::customerName),
                 .subtitle = rowText(row, ReceivableColumn::serviceTitle),
                 .trailing = toman(remainingDebtOf(row)),
                 .trailingNote = u"لمس برای دریافت"_s,
                 .key = receivableKey(row)};
    // The right-hand side is evaluated before the append, so a throw while parsing leaves the
    // subtitle as the service title alone, without a dangling separator.
    try {
        card.subtitle += u" • "_s + jalaliDate(parseIsoDateTime(rowText(row, ReceivableColumn::startAt)));
    } catch (const AppError&) {
        // a start that does not read leaves the date out
    }
    return card;
}

}  // namespace

ReceivePaymentScreen::ReceivePaymentScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"دریافت وجه"_s);
    m_heading = new QWidget(this);
    auto* headingLayout = new QVBoxLayout(m_heading);
    headingLayout->setContentsMargins(16, 16, 16, 0);
    headingLayout->setSpacing(4);
    QLabel* heading = plainLabel(u"مبالغ قابل دریافت"_s, m_heading);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    heading->setFont(bold);
    headingLayout->addWidget(heading);
    QLabel* line = plainLabel(u"مشتری را انتخاب کنید و مبلغ دریافتی را ثبت کنید."_s, m_heading);
    line->setProperty("role", u"note"_s);
    headingLayout->addWidget(line);
    // Stays hidden until showReceivables has rows, so the request to pick a customer never stands
    // over a list that is loading or empty.
    m_heading->hide();
    layout->addWidget(m_heading);
    m_list = new TileList(this);
    m_list->setObjectName(u"receivablesList"_s);
    layout->addWidget(m_list, 1);
    connect(m_list, &TileList::rowClicked, this, [this](int row) {
        // Guards the lookup, as at() must not be given an index outside the list.
        if (row >= 0 && row < m_rows.size()) {
            startTask(this, receive(m_rows.at(row)));
        }
    });
    // Must exist before the first reload, which hands it to the loader.
    m_request = new LatestRequest(this);
    // Only the first read shows the progress: a list read again stays in the user's hands.
    m_list->showProgress();
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString ReceivePaymentScreen::emptySentence() {
    return u"در حال حاضر مبلغی برای دریافت از مشتریان وجود ندارد."_s;
}

QCoro::Task<> ReceivePaymentScreen::reload() {
    // The cards' texts are made with the read, off the screen's thread: a salon may be owed by
    // thousands. A failed read shows the empty sentence.
    return loadLatestOrEmpty(
        m_request,
        [](AppDatabase& db) {
            // Rows and cards travel as one pair, so the screen cannot end up with the cards of one
            // read and the rows of another.
            std::pair<Rows, QList<TileRow>> read{CustomerStore(db).receivables(), {}};
            read.second.reserve(read.first.size());
            for (const Row& row : read.first) {
                read.second.append(cardOf(row));
            }
            return read;
        },
        [this](std::pair<Rows, QList<TileRow>> read) {
            showReceivables(std::move(read.first), std::move(read.second));
        });
}

void ReceivePaymentScreen::showReceivables(Rows rows, QList<TileRow> cards) {
    // Replaced together with the cards below: card 2 must stand for m_rows.at(2), or a click would
    // open the dialog for another customer's debt.
    m_rows = std::move(rows);
    m_heading->setVisible(!m_rows.isEmpty());
    m_list->setRows(std::move(cards), emptySentence());
}

// Takes the row by value: a refresh may replace m_rows while the dialog is open, and a reference
// into it would then dangle.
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
    // Announces the amount the dialog reports, not the remaining debt it was opened with.
    showSnackBar(this, toman(dialog->paidAmount()) + u" دریافت و ثبت شد."_s);
    startTask(this, reload());
}
