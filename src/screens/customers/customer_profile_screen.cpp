/*
 * Shows one customer as a long page of cards and lists, and runs the actions on that customer. The
 * constructor builds the widgets once; reload() then starts one read per section, and each answer
 * goes to its show method whenever it arrives. The CRM, care notes and packages cards are rebuilt
 * only when their content differs from what they show. The actions are coroutines started with
 * startTask(), and those that change data end in reload(). Actions that wait on the database hold
 * a QPointer and check it before they touch the screen again.
 */
#include "screens/customers/customer_profile_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/elapsed_days.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "data/customers.h"
#include "data/payments.h"
#include "data/settings.h"
#include "screens/customers/crm_notes_dialog.h"
#include "screens/customers/debt_chooser_dialog.h"
#include "screens/customers/edit_customer_dialog.h"
#include "screens/customers/sell_package_dialog.h"
#include "screens/customers/shared_customer_editor.h"
#include "screens/finance/debt_payment_dialog.h"
#include "screens/front_desk/invoice_screen.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/dialogs.h"
#include "ui/edit_icon.h"
#include "ui/label_tables.h"
#include "ui/latest_request.h"
#include "ui/long_page.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Indexes m_requests, so a newer read of one section takes the place of that section's older read
// and of no other. SectionCount must stay last, as the constructor makes that many requests.
enum Section { Crm, CareNotes, Financial, Points, Packages, History, Payments, SectionCount };

// The stored moment, or nothing when it is empty or does not read.
std::optional<QDateTime> momentOf(const Row& row, QStringView key) {
    const QString text = rowText(row, key);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Text that does not parse counts as no date, so one bad row cannot fail the read of the whole
    // list it stands in. Only AppError is caught; other exceptions go on.
    try {
        return parseIsoDateTime(text);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

QString jalaliDateOf(const Row& row, QStringView key) {
    const std::optional<QDateTime> moment = momentOf(row, key);
    // An empty text stands for a missing moment, and the callers join it into their lines as it
    // is.
    return moment ? jalaliDate(*moment) : QString();
}

// One equal-width tile of the financial row: a label over the value.
QFrame* financialTile(const QString& label, QLabel* value, QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* tile = makeCard(parent, &body);
    body->addWidget(textLabel(label, tile, "note"));
    // The value label is made by the caller, which keeps a pointer to it for later updates; from
    // here on the tile owns it.
    value->setParent(tile);
    body->addWidget(value);
    return tile;
}

// A visit's card: the service and the staff member, the date, the status and whether it was booked
// online; at its end the total and, when not all of it is paid, what is owed.
TileRow visitCard(const Row& visit) {
    QString subtitle = jalaliDateOf(visit, CustomerHistoryColumn::startAt) + u" • "_s +
                       appointmentStatusLabel(rowText(visit, CustomerHistoryColumn::status));
    // The flag is stored as a number, and only 1 counts as online.
    if (rowInt(visit, CustomerHistoryColumn::isOnline) == 1) {
        subtitle += u" • رزرو آنلاین"_s;
    }
    // The debt is worked out per visit: a total of 500000 with 200000 paid gives a note of 300000
    // owed. A visit paid in full, or beyond its total, gets an empty note.
    const qint64 total = rowInt(visit, CustomerHistoryColumn::totalAmount);
    const qint64 paid = rowInt(visit, CustomerHistoryColumn::paid);
    return {.title = rowText(visit, CustomerHistoryColumn::serviceTitle) + u" • "_s +
                     rowText(visit, CustomerHistoryColumn::staffName),
            .subtitle = subtitle,
            .trailing = toman(total),
            .trailingNote = paid < total ? u"بدهی "_s + toman(total - paid) : QString(),
            .trailingNoteAlert = true,
            .key = rowText(visit, CustomerHistoryColumn::id)};
}

TileRow paymentCard(const Row& payment) {
    // The amount is the title here, with the service and the day it was paid under it.
    return {.title = toman(rowInt(payment, CustomerPaymentColumn::amount)),
            .subtitle = rowText(payment, CustomerPaymentColumn::serviceTitle) + u" • "_s +
                        jalaliDateOf(payment, CustomerPaymentColumn::paidAt),
            .avatar = AppIconName::Payments,
            .key = rowText(payment, CustomerPaymentColumn::id)};
}

// A list's centred sentence for when it has no rows.
QLabel* emptySentence(const QString& sentence, const QString& name) {
    // Made without a parent, as the caller hands it to the page; showHistory() and showPayments()
    // only switch its visibility.
    QLabel* empty = textLabel(sentence, nullptr, "emptyText");
    empty->setObjectName(name);
    empty->setAlignment(Qt::AlignCenter);
    return empty;
}

}  // namespace

// Parts stand on the page in the order they are added. The widgets and m_requests must all exist
// before reload() at the end, which hands each request out by its index and whose answers write
// into the widgets.
CustomerProfileScreen::CustomerProfileScreen(const Customer& customer, QWidget* parent)
    : QWidget(parent), m_customer(customer) {
    QVBoxLayout* frame = addPageFrame(this, customer.name());
    // The bar comes from addPageFrame(), so it can be looked up only after that call. It is kept
    // because showContact() changes its title after an edit.
    m_appBar = findChild<AppBar*>();
    auto* editButton = new QToolButton(this);
    editButton->setObjectName(u"editCustomerButton"_s);
    editButton->setToolTip(u"ویرایش مشتری"_s);
    editButton->setIcon(editIcon(AppTheme::current().appBarText));
    editButton->setAutoRaise(true);
    m_appBar->addAction(editButton);
    connect(editButton, &QToolButton::clicked, this, [this] { startTask(this, edit()); });

    // The page's parts, its visits and payments drawn as they come into view however long the
    // customer's history.
    auto* page = new LongPage(this);
    page->setObjectName(u"profilePage"_s);
    frame->addWidget(page, 1);

    // Contact card.
    QVBoxLayout* contact = nullptr;
    QFrame* contactCard = makeCard(nullptr, &contact);
    // The labels start empty and are filled by showContact(), which runs at the end of the
    // constructor and again after each edit, so the widgets themselves are never replaced.
    m_name = textLabel({}, contactCard);
    m_name->setObjectName(u"profileName"_s);
    QFont large = m_name->font();
    large.setPixelSize(20);
    large.setBold(true);
    m_name->setFont(large);
    m_phone = textLabel({}, contactCard, "note");
    m_phone->setObjectName(u"profilePhone"_s);
    m_note = textLabel({}, contactCard, "note");
    m_note->setObjectName(u"profileNote"_s);
    contact->addWidget(m_name);
    contact->addWidget(m_phone);
    contact->addWidget(m_note);
    page->addPart(contactCard);

    // The CRM card's heading and its edit button stay through every reload (the keyboard may be on
    // the button); the figures under them are made anew only when they read otherwise.
    QVBoxLayout* crm = nullptr;
    m_crmCard = makeCard(nullptr, &crm);
    m_crmCard->setObjectName(u"crmCard"_s);
    auto* crmHeader = new QHBoxLayout;
    crmHeader->addWidget(boldLabel(u"پرونده مشتری"_s, m_crmCard), 1);
    auto* editCrmButton = new QToolButton(m_crmCard);
    editCrmButton->setObjectName(u"editCrmButton"_s);
    editCrmButton->setIcon(editIcon(AppTheme::current().primary));
    editCrmButton->setToolTip(u"ویرایش CRM"_s);
    editCrmButton->setAutoRaise(true);
    connect(editCrmButton, &QToolButton::clicked, this, [this] { startTask(this, editCrm()); });
    crmHeader->addWidget(editCrmButton);
    crm->addLayout(crmHeader);
    // The figures have a widget and a layout of their own, so clearing m_crmBody cannot reach the
    // heading and its button.
    m_crmFigures = new QWidget(m_crmCard);
    m_crmBody = new QVBoxLayout(m_crmFigures);
    m_crmBody->setContentsMargins(0, 0, 0, 0);
    crm->addWidget(m_crmFigures);
    page->addPart(m_crmCard);
    // Hidden until showCrm() has figures for it, so no empty card shows while the first read runs.
    m_crmCard->hide();
    // Unlike the CRM card this one has no lasting heading: m_careBody is the card's whole content,
    // and showCareNotes() empties and refills all of it.
    m_careCard = makeCard(nullptr, &m_careBody);
    m_careCard->setObjectName(u"careNotesCard"_s);
    page->addPart(m_careCard);
    m_careCard->hide();

    page->addPart(boldLabel(u"وضعیت مالی"_s, nullptr));
    auto* tilesRow = new QWidget;
    auto* tiles = new QHBoxLayout(tilesRow);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    // The three value labels have no parent yet; financialTile() gives each one its tile.
    m_total = boldLabel({}, nullptr);
    m_total->setObjectName(u"totalTile"_s);
    m_paid = boldLabel({}, nullptr);
    m_paid->setObjectName(u"paidTile"_s);
    m_debt = boldLabel({}, nullptr);
    m_debt->setObjectName(u"debtTile"_s);
    // The same stretch of 1 on each tile keeps the three equally wide whatever the length of their
    // amounts.
    tiles->addWidget(financialTile(u"جمع خدمات"_s, m_total, tilesRow), 1);
    tiles->addWidget(financialTile(u"پرداخت"_s, m_paid, tilesRow), 1);
    tiles->addWidget(financialTile(u"بدهی"_s, m_debt, tilesRow), 1);
    page->addPart(tilesRow);

    auto* actionsRow = new QWidget;
    auto* actions = new QHBoxLayout(actionsRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    const QColor iconColour = AppTheme::current().primary;
    // Each entry joins a button's look to the member coroutine it starts, so another action needs
    // only a line here and its method. The name is also the widget's object name.
    const struct {
        QString text;
        QIcon icon;
        const char* name;
        QCoro::Task<> (CustomerProfileScreen::*action)();
    } buttons[] = {
        {u"تسویه بدهی"_s, appIcon(AppIconName::Payments, iconColour), "settleDebtButton",
         &CustomerProfileScreen::settleDebt},
        {u"فروش پکیج"_s, appIcon(AppIconName::Add, iconColour), "sellPackageButton",
         &CustomerProfileScreen::sellPackage},
        {u"باشگاه مشتریان"_s, appIcon(AppIconName::Sparkles, iconColour), "loyaltyButton",
         &CustomerProfileScreen::loyalty},
    };
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(entry.icon, entry.text, actionsRow);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setProperty("variant", u"outlined"_s);
        // The member pointer is copied into the handler, because the table is gone when the
        // constructor returns and the click comes later.
        connect(button, &QPushButton::clicked, this,
                [this, action = entry.action] { startTask(this, (this->*action)()); });
        actions->addWidget(button);
    }
    actions->addStretch();
    page->addPart(actionsRow);

    // Points card.
    QVBoxLayout* pointsBody = nullptr;
    QFrame* pointsCard = makeCard(nullptr, &pointsBody);
    auto* pointsRow = new QHBoxLayout;
    auto* star = new QLabel(pointsCard);
    // Drawn for the screen's pixel ratio, so the icon stays sharp on a scaled display.
    star->setPixmap(appIconPixmap(AppIconName::Sparkles, iconColour, 24, devicePixelRatioF()));
    pointsRow->addWidget(star);
    pointsRow->addWidget(boldLabel(u"امتیاز باشگاه مشتریان"_s, pointsCard), 1);
    m_points = boldLabel({}, pointsCard);
    m_points->setObjectName(u"pointsValue"_s);
    pointsRow->addWidget(m_points);
    pointsBody->addLayout(pointsRow);
    page->addPart(pointsCard);

    // The packages' toggle stays through every reload: the keyboard may be on it, and the card the
    // user opened stays open.
    QVBoxLayout* packagesBody = nullptr;
    m_packagesCard = makeCard(nullptr, &packagesBody);
    m_packagesCard->setObjectName(u"packagesCard"_s);
    m_packagesToggle = new QToolButton(m_packagesCard);
    m_packagesToggle->setObjectName(u"packagesToggle"_s);
    m_packagesToggle->setCheckable(true);
    m_packagesToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_packagesToggle->setArrowType(Qt::DownArrow);
    m_packagesToggle->setAutoRaise(true);
    m_packagesToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    packagesBody->addWidget(m_packagesToggle);
    m_packageRows = new QWidget(m_packagesCard);
    m_packageRows->setObjectName(u"packageRows"_s);
    auto* packageRows = new QVBoxLayout(m_packageRows);
    packageRows->setContentsMargins(0, 0, 0, 0);
    m_packageRows->hide();  // the card starts collapsed
    packagesBody->addWidget(m_packageRows);
    // An empty layout tells that the rows are still to be made, either because the card was never
    // opened or because showPackages() cleared them while it was closed. Opening it again with
    // unchanged packages reuses the rows already there.
    connect(m_packagesToggle, &QToolButton::toggled, this, [this](bool open) {
        // The rows are made once the card is first opened.
        if (open && m_packageRows->layout()->isEmpty()) {
            fillPackageRows();
        }
        m_packageRows->setVisible(open);
        m_packagesToggle->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    });
    page->addPart(m_packagesCard);
    // showPackages() brings the card up once there is at least one package.
    m_packagesCard->hide();

    page->addPart(boldLabel(u"سوابق مراجعه"_s, nullptr));
    m_historyEmpty = emptySentence(historyEmptySentence(), u"historyEmpty"_s);
    page->addPart(m_historyEmpty);
    m_visits = page->addRows(1);
    m_visits->setObjectName(u"visitList"_s);
    // The row number is looked up in m_visitAppointments, which must therefore hold the same
    // visits in the same order as the list.
    connect(m_visits, &TileListView::rowClicked, this,
            [this](int row) { startTask(this, openInvoice(m_visitAppointments.at(row))); });
    page->addPart(boldLabel(u"تاریخچه پرداختها"_s, nullptr));
    m_paymentsEmpty = emptySentence(paymentsEmptySentence(), u"paymentsEmpty"_s);
    page->addPart(m_paymentsEmpty);
    m_payments = page->addRows(1);
    m_payments->setObjectName(u"paymentList"_s);

    // One request per section, in the order of Section. This has to come before reload(), which
    // indexes the list.
    for (int i = 0; i < SectionCount; ++i) {
        m_requests.append(new LatestRequest(this));
    }
    showContact();
    // Until their answers arrive the sections show their empty presentation.
    showFinancial({});
    showPoints(0);
    reload();
    // A shared change reads every section again, just as an action on this screen does.
    SharedRefresh::attach(this, [this] { reload(); });
}

QString CustomerProfileScreen::historyEmptySentence() {
    return u"هنوز سابقه مراجعهای ثبت نشده است."_s;
}

QString CustomerProfileScreen::paymentsEmptySentence() {
    return u"هنوز پرداختی ثبت نشده است."_s;
}

QString CustomerProfileScreen::followupLine(qint64 days, qint64 followupDays) {
    // The day the period is reached already counts: with a period of 45, 44 days give no line,
    // while 45 and 50 do. Callers take the empty text as no reminder.
    if (days < followupDays) {
        return {};
    }
    return u"یادآوری: "_s + QString::number(days) + u" روز از آخرین مراجعه گذشته (دوره پیگیری "_s +
           QString::number(followupDays) + u" روز)."_s;
}

// Starts seven separate reads, so a slow one does not hold up the others and the sections may fill
// in any order. The id is copied into each read, which keeps the work off the window's thread from
// reaching into the screen. The contact card is not among them: it shows m_customer, which changes
// only after an edit.
void CustomerProfileScreen::reload() {
    const qint64 id = customerId();
    startTask(this,
              loadLatestOrEmpty(
                  m_requests[Crm], [id](AppDatabase& db) { return CustomerStore(db).customerCrmSummary(id); },
                  [this](const CustomerCrmSummary& summary) { showCrm(summary); }));
    startTask(this, loadLatestOrEmpty(
                        m_requests[CareNotes],
                        [id](AppDatabase& db) { return CustomerStore(db).customerCrmProfile(id); },
                        [this](const Row& profile) { showCareNotes(profile); }));
    startTask(this, loadLatestOrEmpty(
                        m_requests[Financial],
                        [id](AppDatabase& db) { return CustomerStore(db).customerFinancialSummary(id); },
                        [this](const Row& summary) { showFinancial(summary); }));
    startTask(this,
              loadLatestOrEmpty(
                  m_requests[Points], [id](AppDatabase& db) { return PaymentLedger(db).loyaltyPoints(id); },
                  [this](qint64 points) { showPoints(points); }));
    startTask(this, loadLatestOrEmpty(
                        m_requests[Packages],
                        [id](AppDatabase& db) { return CustomerStore(db).customerPackages(id); },
                        [this](const Rows& packages) { showPackages(packages); }));
    // The cards' texts are made with the reads, off the window's thread.
    startTask(this, loadLatestOrEmpty(
                        m_requests[History],
                        [id](AppDatabase& db) {
                            // Cards and appointment ids are added in the same pass, so entry n of
                            // one list belongs to entry n of the other. The click on a visit
                            // relies on this.
                            Visits visits;
                            for (const Row& visit : CustomerStore(db).customerHistory(id)) {
                                visits.cards.append(visitCard(visit));
                                visits.appointments.append(rowInt(visit, CustomerHistoryColumn::id));
                            }
                            return visits;
                        },
                        [this](Visits visits) { showHistory(std::move(visits)); }));
    startTask(this, loadLatestOrEmpty(
                        m_requests[Payments],
                        [id](AppDatabase& db) {
                            // Only the cards are needed here, as the payment rows have no click
                            // handler that would look up an id.
                            QList<TileRow> cards;
                            for (const Row& payment : CustomerStore(db).customerPayments(id)) {
                                cards.append(paymentCard(payment));
                            }
                            return cards;
                        },
                        [this](QList<TileRow> payments) { showPayments(std::move(payments)); }));
}

void CustomerProfileScreen::showContact() {
    // The name stands in two places, the bar and the contact card, and both are set here so that
    // they agree after an edit.
    m_appBar->setTitle(m_customer.name());
    // Typed texts may start with a Latin word ("VIP - ..."): they still read right to left.
    m_name->setText(rightToLeftText(m_customer.name()));
    m_phone->setText(m_customer.phone().isEmpty() ? u"شماره تماس ثبت نشده"_s : m_customer.phone());
    m_note->setText(rightToLeftText(m_customer.note()));
    // Without a note the label is hidden, so it leaves no gap in the card.
    m_note->setVisible(!m_customer.note().isEmpty());
}

// Makes only texts and no widgets. That lets showCrm() compare the new lines with those on the
// card and leave the card alone when nothing reads differently.
CustomerProfileScreen::CrmLines CustomerProfileScreen::crmLinesOf(const CustomerCrmSummary& summary) {
    const Row& figures = summary.figures;
    CrmLines lines;
    const qint64 debt = rowInt(figures, CustomerFiguresColumn::debt);
    const qint64 credit = rowInt(figures, CustomerFiguresColumn::credit);
    // The visits and the amount paid have a chip even at zero; debt and credit get one only when
    // they are above zero.
    lines.chips = QStringList{QString::number(rowInt(figures, CustomerFiguresColumn::visits)) + u" مراجعه"_s,
                              u"پرداخت "_s + toman(rowInt(figures, CustomerFiguresColumn::totalPaid))};
    if (debt > 0) {
        lines.chips << u"بدهی "_s + toman(debt);
    }
    if (credit > 0) {
        lines.chips << u"اعتبار "_s + toman(credit);
    }
    const std::optional<QDateTime> lastVisit = momentOf(figures, CustomerFiguresColumn::lastVisit);
    if (lastVisit) {
        // One day count feeds both the last visit line and the reminder, so the two cannot
        // disagree.
        const qint64 days = wholeDaysSince(*lastVisit, Clock::now());
        lines.lastVisit =
            u"آخرین مراجعه: "_s + jalaliDate(*lastVisit) + u" • "_s + QString::number(days) + u" روز پیش"_s;
        // The 45 is the period used when the figures hold none.
        lines.followup = followupLine(days, rowInt(figures, CustomerFiguresColumn::followupDays, 45));
    } else {
        // Without a readable last visit there is nothing to count from, so the reminder stays
        // empty as well.
        lines.lastVisit = u"آخرین مراجعه: هنوز مراجعه تکمیلشده ندارد"_s;
    }
    if (!summary.favorites.isEmpty()) {
        QStringList favourites;
        // At most the first three, in the order the summary gives them; mid() returns what there
        // is when the list is shorter. Each reads as its title with the count in brackets.
        for (const Row& favourite : summary.favorites.mid(0, 3)) {
            favourites << rowText(favourite, FavoriteServiceColumn::title) + u" ("_s +
                              rowText(favourite, FavoriteServiceColumn::cnt) + u")"_s;
        }
        lines.favourites = u"خدمات پرتکرار: "_s + favourites.join(u"، "_s);
    }
    return lines;
}

void CustomerProfileScreen::showCrm(const CustomerCrmSummary& summary) {
    // A failed read shows nothing, as before the first answer.
    if (summary.figures.isEmpty()) {
        m_crmCard->hide();
        // Forgetting the lines matters: if the next read brings the same figures as before, they
        // must not compare equal, or the card would stay hidden.
        m_crmLines.reset();
        return;
    }
    CrmLines lines = crmLinesOf(summary);
    // The comparison is on the finished texts, and the day count is one of them, so a reload on a
    // later day can rebuild the card though the stored figures are the same. Lines are held only
    // while the card is shown, so returning here never leaves it hidden.
    if (lines == m_crmLines) {
        return;
    }
    // Shown once filled, so its new lines show with it (it holds no Tab stop).
    m_crmFigures->hide();
    clearLayout(m_crmBody);
    m_crmLines = lines;
    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(6);
    for (const QString& chip : std::as_const(lines.chips)) {
        QLabel* label = textLabel(chip, m_crmCard, "chip");
        label->setObjectName(u"crmChip"_s);
        // A chip keeps to one line instead of breaking its short text in a narrow row.
        label->setWordWrap(false);
        chipRow->addWidget(label);
    }
    chipRow->addStretch();
    m_crmBody->addLayout(chipRow);
    QLabel* lastLine = textLabel(lines.lastVisit, m_crmCard);
    lastLine->setObjectName(u"lastVisitLine"_s);
    m_crmBody->addWidget(lastLine);
    // An empty text means no reminder is due, and then no label is made, so the card keeps no
    // blank line.
    if (!lines.followup.isEmpty()) {
        QLabel* line = boldLabel(lines.followup, m_crmCard, "error");
        line->setObjectName(u"followupLine"_s);
        m_crmBody->addWidget(line);
    }
    if (!lines.favourites.isEmpty()) {
        QLabel* line = textLabel(lines.favourites, m_crmCard, "note");
        line->setObjectName(u"favoritesLine"_s);
        m_crmBody->addWidget(line);
    }
    m_crmFigures->show();
    m_crmCard->show();
}

void CustomerProfileScreen::showCareNotes(const Row& profile) {
    const QString allergy = rowText(profile, CustomerCrmColumn::allergyNotes);
    const QString service = rowText(profile, CustomerCrmColumn::serviceNotes);
    // The stored texts are compared, not the labels. Equal notes leave the card standing, so a
    // reload does not make it flicker.
    if (m_careNotes == std::pair(allergy, service)) {
        return;
    }
    m_careNotes = std::pair(allergy, service);
    clearLayout(m_careBody);
    // Hidden while it is refilled; the last line shows it again only if one of the two notes has
    // text.
    m_careCard->hide();
    if (!allergy.isEmpty()) {
        m_careBody->addWidget(boldLabel(u"حساسیتها / موارد احتیاط"_s, m_careCard));
        m_careBody->addWidget(textLabel(rightToLeftText(allergy), m_careCard));
    }
    // The divider belongs between two blocks, so it is left out when only one of them is there.
    if (!allergy.isEmpty() && !service.isEmpty()) {
        auto* divider = new QFrame(m_careCard);
        divider->setProperty("role", u"divider"_s);
        divider->setFixedHeight(1);
        m_careBody->addWidget(divider);
    }
    if (!service.isEmpty()) {
        m_careBody->addWidget(boldLabel(u"نکات خدمات"_s, m_careCard));
        m_careBody->addWidget(textLabel(rightToLeftText(service), m_careCard));
    }
    m_careCard->setVisible(!allergy.isEmpty() || !service.isEmpty());
}

// The debt is a figure of its own in the summary and is not worked out here from the total and the
// amount paid.
void CustomerProfileScreen::showFinancial(const Row& summary) {
    m_total->setText(toman(rowInt(summary, BalanceColumn::total)));
    m_paid->setText(toman(rowInt(summary, BalanceColumn::paid)));
    m_debt->setText(toman(rowInt(summary, BalanceColumn::debt)));
}

void CustomerProfileScreen::showPoints(qint64 points) {
    m_points->setText(QString::number(points) + u" امتیاز"_s);
}

void CustomerProfileScreen::showPackages(const Rows& packages) {
    // Read again after every action and shared change: the same packages leave the card as it is.
    if (packages == m_packages) {
        return;
    }
    // Stored before the rows are made, because fillPackageRows() reads m_packages and takes no
    // argument.
    m_packages = packages;
    m_packagesToggle->setText(u"پکیجهای مشتری ("_s + QString::number(packages.size()) + u")"_s);
    // Cleared even when the card is closed: the empty layout is what tells the toggle to make new
    // rows at the next opening. Rows left here would show the old packages.
    clearLayout(m_packageRows->layout());
    if (m_packagesToggle->isChecked()) {
        fillPackageRows();
    }
    // A customer without packages has no card at all. The toggle keeps its state meanwhile, so a
    // card that was open comes back open.
    m_packagesCard->setVisible(!packages.isEmpty());
}

void CustomerProfileScreen::fillPackageRows() {
    // Shown once filled, so its rows show with it (it holds no Tab stop).
    const bool shown = m_packageRows->isVisibleTo(m_packagesCard);
    m_packageRows->hide();
    // Makes the method repeatable: called on a filled layout it replaces the rows and does not add
    // them twice.
    clearLayout(m_packageRows->layout());
    for (const Row& package : std::as_const(m_packages)) {
        m_packageRows->layout()->addWidget(
            boldLabel(rowText(package, CustomerPackageColumn::title), m_packageRows));
        QLabel* line = textLabel(u"اعتبار تا "_s + jalaliDateOf(package, CustomerPackageColumn::expiresAt) +
                                     u" • پرداخت "_s + toman(rowInt(package, CustomerPackageColumn::paid)) +
                                     u" از "_s + toman(rowInt(package, CustomerPackageColumn::price)),
                                 m_packageRows, "note");
        line->setObjectName(u"packageLine"_s);
        m_packageRows->layout()->addWidget(line);
    }
    // Puts back the state found at the start. When the toggle calls this the rows are still
    // hidden, and its handler shows them afterwards.
    m_packageRows->setVisible(shown);
}

void CustomerProfileScreen::showHistory(Visits visits) {
    // Must be asked before the cards are moved away below.
    m_historyEmpty->setVisible(visits.cards.isEmpty());
    // The ids change in the same call as the rows. Were only one of them replaced, a click would
    // open the invoice of another visit.
    m_visitAppointments = std::move(visits.appointments);
    m_visits->tileModel()->setRows(std::move(visits.cards));
}

void CustomerProfileScreen::showPayments(QList<TileRow> payments) {
    // Asked first, since the list is moved into the model on the next line.
    m_paymentsEmpty->setVisible(payments.isEmpty());
    m_payments->tileModel()->setRows(std::move(payments));
}

// Sells a package in one of two ways. Outside the shared account the dialog is told to write the
// sale itself, and only the reload is left to do. In the shared account the dialog just collects
// the sale, and this method sends it and reports how that went.
QCoro::Task<> CustomerProfileScreen::sellPackage() {
    if (AppDatabase::instance().mode() != AppMode::SharedAccount) {
        QCoro::Task<std::optional<PackageSale>> asked = askPackageSale(true);
        const std::optional<PackageSale> sold = co_await std::move(asked);
        if (sold) {
            reload();
        }
        co_return;
    }
    // One sale at a time while the server is asked; the button stays enabled and a tap meanwhile
    // does nothing.
    if (m_selling) {
        co_return;
    }
    QPointer<CustomerProfileScreen> self(this);
    // Set before the dialog opens, so it covers the choice as well as the sending, and a second
    // tap cannot open another dialog.
    m_selling = true;
    bool sold = false;
    std::optional<QString> failure;
    // A failure is kept as text and shown after the block, so that every way out first passes the
    // check of self and the reset of m_selling. Skipping that reset would block further sales on
    // this screen.
    try {
        QCoro::Task<std::optional<PackageSale>> asked = askPackageSale(false);
        const std::optional<PackageSale> sale = co_await std::move(asked);
        if (sale) {
            // The server records the sale and the amount paid now together.
            QFuture<qint64> sending = AppDatabase::instance().run(
                [sale = *sale](AppDatabase& db) { return Catalogue(db).sellPackage(sale); });
            co_await std::move(sending);
            sold = true;
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The screen may have been closed during the wait, and then neither its flag nor a snack bar
    // can be touched.
    if (!self) {
        co_return;
    }
    m_selling = false;
    // Every failure as its own text: a sale the server may have recorded must not read as unsaved.
    if (failure) {
        showSnackBar(this, *failure);
    } else if (sold) {
        // A cancelled dialog leaves both failure and sold unset, so it brings neither a message
        // nor a reload.
        reload();
    }
}

// Gives the sale the user accepted, or nothing when the screen is gone, no package is active or
// the dialog is dismissed. The caller need not tell these apart, as the one case that needs
// explaining shows its own message here.
QCoro::Task<std::optional<PackageSale>> CustomerProfileScreen::askPackageSale(bool writes) {
    QPointer<CustomerProfileScreen> self(this);
    QFuture<Rows> reading =
        AppDatabase::instance().run([](AppDatabase& db) { return Catalogue(db).packages(); });
    const Rows packages = co_await std::move(reading);
    if (!self) {
        co_return std::nullopt;
    }
    // Inactive packages are left out, so they cannot be sold. If that leaves none, the user is
    // told to make one instead of being shown an empty dialog.
    Rows active;
    for (const Row& package : packages) {
        if (rowInt(package, PackageColumn::active) == 1) {
            active.append(package);
        }
    }
    if (active.isEmpty()) {
        showSnackBar(this, u"ابتدا یک پکیج خدمات بسازید."_s);
        co_return std::nullopt;
    }
    auto* dialog = new SellPackageDialog(customerId(), active, writes, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    // On a refusal the method returns without touching the dialog or the screen again.
    if (!co_await std::move(asked)) {
        co_return std::nullopt;
    }
    co_return dialog->sale();
}

// Goes through three steps, each of which can end it: read the debts, choose one, enter the
// payment. The debts are read afresh on each call, so the chooser does not depend on what the page
// shows.
QCoro::Task<> CustomerProfileScreen::settleDebt() {
    QPointer<CustomerProfileScreen> self(this);
    const qint64 id = customerId();
    QFuture<Rows> reading =
        AppDatabase::instance().run([id](AppDatabase& db) { return CustomerStore(db).customerDebts(id); });
    const Rows debts = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (debts.isEmpty()) {
        showSnackBar(this, u"این مشتری بدهی ندارد."_s);
        co_return;
    }
    auto* chooser = new DebtChooserDialog(debts, this);
    QCoro::Task<bool> chosen = accepted(this, chooser);
    if (!co_await std::move(chosen)) {
        co_return;
    }
    // The index counts within the same list the chooser was given, so debts must not be changed or
    // sorted in between.
    const Row debt = debts.at(chooser->chosenIndex());
    // What is still owed on the chosen debt alone: a total of 800000 with 300000 paid leaves
    // 500000. The customer's other debts are not part of it.
    const qint64 remaining =
        rowInt(debt, CustomerDebtColumn::totalAmount) - rowInt(debt, CustomerDebtColumn::paid);
    const DebtPayment item = debtItemOf(debt, id);
    const DebtPaymentTexts texts{.title = u"تسویه "_s + rowText(debt, CustomerDebtColumn::title),
                                 .remainingLead = u"مانده: "_s,
                                 .amountCaption = u"مبلغ پرداخت"_s,
                                 .acceptText = u"ثبت پرداخت"_s};
    QCoro::Task<bool> paid = accepted(this, new DebtPaymentDialog(texts, remaining, item, this));
    if (co_await std::move(paid)) {
        // A payment touches several sections at once, such as the balance, the visit's debt note
        // and the payments list, so the whole profile is read again.
        reload();
    }
}

QCoro::Task<> CustomerProfileScreen::editCrm() {
    QPointer<CustomerProfileScreen> self(this);
    const qint64 id = customerId();
    QFuture<Row> reading = AppDatabase::instance().run(
        [id](AppDatabase& db) { return CustomerStore(db).customerCrmProfile(id); });
    // The profile is read anew because the screen keeps only the two note texts and not the
    // record. A failed read throws from here, so the dialog never opens on an empty profile in
    // place of the real one.
    const Row profile = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    QCoro::Task<bool> saved = accepted(this, new CrmNotesDialog(id, profile, this));
    if (co_await std::move(saved)) {
        reload();
    }
}

QCoro::Task<> CustomerProfileScreen::edit() {
    // In the shared account the record held here may be out of date, so that mode has its own
    // editor; otherwise the dialog starts from m_customer.
    if (AppDatabase::instance().mode() == AppMode::SharedAccount) {
        QCoro::Task<> editing = editShared();
        co_await std::move(editing);
        co_return;
    }
    auto* dialog = new EditCustomerDialog(m_customer, this);
    QCoro::Task<bool> saved = accepted(this, dialog);
    // The dialog closes as accepted only once the record is written, so the profile never shows
    // a name the store does not hold.
    if (!co_await std::move(saved)) {
        co_return;
    }
    // Taken from the dialog, so a further edit starts from the new values. showContact() is called
    // here because reload() does not refresh the contact card.
    m_customer = dialog->saved();
    showContact();
    reload();
}

QCoro::Task<> CustomerProfileScreen::editShared() {
    // Another device may edit the same customer: the editor saves against the record it read.
    auto* editor = new SharedCustomerEditor(customerId(), this);
    QCoro::Task<bool> saved = accepted(this, editor);
    // Both conditions are needed: the dialog can be accepted without holding a saved customer, and
    // the value is dereferenced just below. In either case the profile stays as it is.
    if (!co_await std::move(saved) || !editor->savedCustomer()) {
        co_return;
    }
    m_customer = *editor->savedCustomer();
    showContact();
    reload();
}

// Shows the points and the rules for earning and using them. The rules and the points are read in
// one database call, and the text is made there too, so a single wait covers everything.
QCoro::Task<> CustomerProfileScreen::loyalty() {
    QPointer<CustomerProfileScreen> self(this);
    const qint64 id = customerId();
    std::optional<QString> text;
    try {
        QFuture<QString> reading = AppDatabase::instance().run([id](AppDatabase& db) {
            const Row settings = SalonSettings(db).loyaltySettings();
            const qint64 points = PaymentLedger(db).loyaltyPoints(id);
            // With 12 points, a spend of 100000 and a value of 1000, the text says that the
            // customer has 12 points, that each 100000 paid earns one more, and that a point is
            // worth 1000 when used.
            return u"امتیاز فعلی: "_s + QString::number(points) + u"\n\nبه ازای هر "_s +
                   toman(rowInt(settings, LoyaltySettingsColumn::spend)) +
                   u" پرداخت، ۱ امتیاز بهصورت خودکار ثبت میشود.\nارزش هر امتیاز هنگام استفاده: "_s +
                   toman(rowInt(settings, LoyaltySettingsColumn::value));
        });
        text = co_await std::move(reading);
    } catch (const std::exception&) {
        // A failed read shows nothing.
    }
    // An unset text means the read failed; an unset self means the screen was closed while it ran.
    // Either way there is nothing to open.
    if (!text || !self) {
        co_return;
    }
    QCoro::Task<bool> closed = confirmAction(this, u"باشگاه مشتریان"_s, *text, u"متوجه شدم"_s, {});
    // The dialog only informs, so its answer is not looked at.
    co_await std::move(closed);
}

QCoro::Task<> CustomerProfileScreen::openInvoice(qint64 appointmentId) {
    // The invoice only shows the visit: returning from it reloads nothing.
    if (Navigator* navigator = Navigator::of(this)) {
        QCoro::Task<QVariant> closed = navigator->push(new InvoiceScreen(appointmentId));
        co_await std::move(closed);
    }
}
