/*
 * Shows one appointment's invoice as a card and copies its text to the clipboard. The constructor
 * puts up the frame with a progress indicator and starts load(), whose row goes to show(). An
 * empty row gives the not-found sentence; any other row is kept in m_invoice, turns the share
 * action on and is built into a scrolling page. The app bar action and the button under the card
 * both end in share(), which builds its text from m_invoice, so the card and the copied text come
 * from the same row.
 */
#include "screens/front_desk/invoice_screen.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "screens/front_desk/bill_lines.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// The debt is derived here for both the card and the shared text, so the two can't differ. A total
// of 500000 with 200000 paid gives 300000; a payment above the total gives a negative amount,
// which is not clamped.
qint64 debtOf(const Row& invoice) {
    return rowInt(invoice, AppointmentInvoiceColumn::totalAmount) -
           rowInt(invoice, AppointmentInvoiceColumn::paid);
}

// The start is stored as ISO text; the card takes both its date and its time from this one value.
QDateTime startOf(const Row& invoice) {
    return parseIsoDateTime(rowText(invoice, AppointmentInvoiceColumn::startAt));
}

// A money line with a thin rule under it.
void addMoneyLine(QVBoxLayout* column, const QString& label, qint64 amount, bool emphasis = false) {
    column->addWidget(billLine(label, toman(amount), emphasis ? BillEmphasis::Value : BillEmphasis::None));
    column->addWidget(billRule());
}

}  // namespace

InvoiceScreen::InvoiceScreen(qint64 appointmentId, QWidget* parent)
    : QWidget(parent), m_appointmentId(appointmentId) {
    // The frame comes first: the findChild() below looks for the app bar among this page's
    // children and uses the result without a null check.
    QVBoxLayout* layout = addPageFrame(this, u"صورتحساب"_s);
    m_shareAction = new QToolButton(this);
    m_shareAction->setObjectName(u"shareAction"_s);
    m_shareAction->setIcon(appIcon(AppIconName::Share, AppTheme::current().onSurface));
    m_shareAction->setIconSize(QSize(24, 24));
    m_shareAction->setToolTip(u"اشتراک صورتحساب"_s);
    // Off until show() receives a row, since there is nothing to share before that.
    m_shareAction->setEnabled(false);
    findChild<AppBar*>()->addAction(m_shareAction);
    connect(m_shareAction, &QToolButton::clicked, this, &InvoiceScreen::share);

    m_body = new PlaceholderView(this);
    m_body->setObjectName(u"invoiceBody"_s);
    // A read that fails leaves the progress indicator in place.
    m_body->showProgress();
    layout->addWidget(m_body, 1);
    m_request = new LatestRequest(this);
    startTask(this, load());
}

QString InvoiceScreen::notFoundSentence() {
    return u"صورتحساب پیدا نشد."_s;
}

QString InvoiceScreen::copiedSentence() {
    return u"متن صورتحساب کپی شد؛ آن را در پیامرسان یا پیامک بچسبانید."_s;
}

// Depends on the row alone, not on a loaded screen, so it is static and can be called for any
// invoice row. One line per field, joined by line breaks with none at the end.
QString InvoiceScreen::shareText(const Row& invoice) {
    return QStringList{
        u"صورتحساب ژوک"_s,
        u"مشتری: "_s + rowText(invoice, AppointmentInvoiceColumn::customerName),
        u"تاریخ: "_s + jalaliDate(startOf(invoice)),
        u"خدمت: "_s + rowText(invoice, AppointmentInvoiceColumn::serviceTitle),
        u"پرسنل: "_s + rowText(invoice, AppointmentInvoiceColumn::staffName),
        u"مبلغ کل: "_s + tomanText(rowInt(invoice, AppointmentInvoiceColumn::totalAmount)),
        u"پرداختشده: "_s + tomanText(rowInt(invoice, AppointmentInvoiceColumn::paid)),
        u"بدهی: "_s + tomanText(debtOf(invoice)),
    }
        .join(u'\n');
}

QString InvoiceScreen::shareSubject(const Row& invoice) {
    return u"صورتحساب "_s + rowText(invoice, AppointmentInvoiceColumn::customerName);
}

QCoro::Task<> InvoiceScreen::load() {
    // The answer shows on a turn of its own: it often comes while the page is still being put up.
    // A read that fails shows no message: the progress indicator stays and sharing stays off.
    return loadLatest(
        m_request,
        [id = m_appointmentId](AppDatabase& db) { return AppointmentBook(db).appointmentInvoice(id); },
        [this](const Row& invoice) { show(invoice); }, [](const QString&) {});
}

// Runs on the answer to load(). Because it takes a Row, this name hides QWidget::show() for calls
// made through an InvoiceScreen; showing the widget itself needs a QWidget pointer or a qualified
// call.
void InvoiceScreen::show(const Row& invoice) {
    m_invoice = invoice;
    // An empty row stands for an appointment that was not found. The share action then stays
    // disabled, and share() has nothing to copy.
    if (invoice.isEmpty()) {
        m_body->showEmpty(notFoundSentence());
        return;
    }
    m_shareAction->setEnabled(true);
    // Made where it will stand, the page's widgets are styled once: each move of a styled widget
    // into another parent styles everything under it again.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"invoiceScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body->setContent(scroll);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    scroll->setWidget(page);
    column->addWidget(card(invoice, page));
    auto* shareButton = new QPushButton(u"اشتراک صورتحساب"_s, page);
    shareButton->setObjectName(u"shareButton"_s);
    shareButton->setIcon(appIcon(AppIconName::Share, AppTheme::current().onPrimary, 18));
    connect(shareButton, &QPushButton::clicked, this, &InvoiceScreen::share);
    column->addWidget(shareButton);
    auto* printing = new QLabel(u"چاپ مستقیم در مرحله چاپ و گزارشهای نهایی اضافه میشود."_s, page);
    printing->setObjectName(u"printingNote"_s);
    printing->setProperty("role", u"note"_s);
    printing->setAlignment(Qt::AlignCenter);
    printing->setWordWrap(true);
    column->addWidget(printing);
    // The stretch takes the spare height, so a short invoice stays at the top of the page instead
    // of spreading over it.
    column->addStretch();
    m_body->showContent();
}

// Builds the whole card from the row, apart from the invoice number, which is the appointment's id
// held by the screen. The parent owns the card, and the caller places it in a layout.
QWidget* InvoiceScreen::card(const Row& invoice, QWidget* parent) {
    const AppTheme& theme = AppTheme::current();
    auto* card = new QFrame(parent);
    card->setObjectName(u"invoiceCard"_s);
    // The selectors go by object name, so the border and backgrounds reach only these two frames
    // and not the labels, which are frames too. The header's corners use 11px because it sits
    // inside the 1px border of a 12px corner.
    card->setStyleSheet(
        u"QFrame#invoiceCard { background: %1; border: 1px solid %2; border-radius: 12px; }"
        u"QFrame#invoiceHeader { background: %3; border-top-left-radius: 11px;"
        u" border-top-right-radius: 11px; }"
        u"QFrame#invoiceHeader QLabel { color: %4; }"_s.arg(theme.surface.name(), theme.outlineVariant.name(),
                                                            theme.primary.name(), theme.onPrimary.name()));
    auto* outer = new QVBoxLayout(card);
    // The 1px margin keeps the header from painting over the card's border.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto* header = new QFrame(card);
    header->setObjectName(u"invoiceHeader"_s);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 16, 20, 16);
    auto* brand = new QLabel(u"ژوک"_s, header);
    QFont large = brand->font();
    large.setPixelSize(28);
    large.setBold(true);
    brand->setFont(large);
    auto* number = new QLabel(u"صورتحساب شماره "_s + QString::number(m_appointmentId), header);
    number->setObjectName(u"invoiceNumber"_s);
    headerColumn->addWidget(brand);
    headerColumn->addWidget(number);
    outer->addWidget(header);

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(20, 12, 20, 16);
    lines->setSpacing(6);
    const QString phone = rowText(invoice, AppointmentInvoiceColumn::customerPhone);
    const QDateTime start = startOf(invoice);
    lines->addWidget(billLine(u"مشتری"_s, rowText(invoice, AppointmentInvoiceColumn::customerName)));
    // A missing phone number shows a dash, so the line is not left without a value.
    lines->addWidget(billLine(u"شماره تماس"_s, phone.isEmpty() ? u"—"_s : phone));
    lines->addWidget(billLine(u"تاریخ"_s, jalaliDate(start)));
    lines->addWidget(billLine(u"ساعت"_s, timeOfDay(start)));
    lines->addWidget(billLine(u"خدمت"_s, rowText(invoice, AppointmentInvoiceColumn::serviceTitle)));
    lines->addWidget(billLine(u"پرسنل"_s, rowText(invoice, AppointmentInvoiceColumn::staffName)));
    lines->addWidget(billRule());
    const qint64 debt = debtOf(invoice);
    addMoneyLine(lines, u"مبلغ کل"_s, rowInt(invoice, AppointmentInvoiceColumn::totalAmount));
    addMoneyLine(lines, u"پرداختشده"_s, rowInt(invoice, AppointmentInvoiceColumn::paid));
    // The debt stands out only while something is owed: 300000 is emphasised, while 0 or an
    // overpayment of -50000 looks like the other money lines.
    addMoneyLine(lines, u"بدهی"_s, debt, debt > 0);

    auto* statusLine = new QHBoxLayout;
    auto* statusLabel = new QLabel(u"وضعیت"_s, card);
    auto* chip = new QLabel(appointmentStatusLabel(rowText(invoice, AppointmentInvoiceColumn::status)), card);
    chip->setObjectName(u"statusChip"_s);
    chip->setProperty("role", u"chip"_s);
    statusLine->addWidget(statusLabel);
    statusLine->addStretch();
    statusLine->addWidget(chip);
    lines->addLayout(statusLine);
    outer->addLayout(lines);
    return card;
}

// Reached from the app bar action and from the button under the card. The text is made from the
// stored row at each click, so nothing has to be kept in step with it.
void InvoiceScreen::share() {
    // Without a row, shareText() would give labels with no values behind them, and that would
    // replace what the clipboard holds.
    if (m_invoice.isEmpty()) {
        return;
    }
    // No share sheet on this system: the text goes to the clipboard, and the desk is told so.
    QGuiApplication::clipboard()->setText(shareText(m_invoice));
    showSnackBar(this, copiedSentence());
}
