/*
 * Builds and runs the page where a salon sets up online booking, saves its edits and shows
 * customers' payment reports. The widgets are made one part a turn while the stored settings are
 * read, and showLoaded fills them once both are done. After that an edit arms a timer whose save
 * goes through a job chain and then requests a background sync, while the button's save-and-sync
 * writes first and waits for the sync. m_state holds the choices that are not text, m_stored the
 * form as last read or written; m_filling marks changes the code makes itself and m_busy a running
 * save-and-sync, payment refresh or decision.
 */
#include "screens/booking/online_booking_screen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "data/booking_import.h"
#include "data/catalogue.h"
#include "data/iran_locations.h"
#include "data/settings.h"
#include "screens/booking/booking_review_list.h"
#include "services/automatic_booking_sync_service.h"
#include "services/booking_job_chain.h"
#include "services/change_counter.h"
#include "services/mode_context.h"
#include "services/online_booking_service.h"
#include "ui/app_bar.h"
#include "ui/card_parts.h"
#include "ui/check_list.h"
#include "ui/dialogs.h"
#include "ui/drop_down_list.h"
#include "ui/field_text.h"
#include "ui/figure_cards.h"
#include "ui/icons.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/number_fields.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/turn_timer.h"

using namespace Qt::StringLiterals;

namespace {

// The fourteen text fields, in the order the form lists them.
enum Field {
    Slug,
    SalonName,
    Address,
    PublicPhone,
    Instagram,
    Telegram,
    WhatsApp,
    Website,
    SiteLink,
    CardNumber,
    AccountNumber,
    Iban,
    AccountHolder,
    Deposit,
    // Must stay last: it sizes m_fields, and the enumerators above it are used directly as indexes
    // into that list.
    FieldCount
};

// Minutes before the appointment paired with the label shown: 120 reads as two hours, 1440 as 24.
// The combo box keeps the minutes as item data, so lookups go by value; only the starting choice
// in makeLinksAndServices goes by position.
const QList<std::pair<qint64, QString>>& cancelChoices() {
    static const QList<std::pair<qint64, QString>> choices = {
        {60, u"تا ۱ ساعت قبل"_s},  {120, u"تا ۲ ساعت قبل"_s},  {180, u"تا ۳ ساعت قبل"_s},
        {360, u"تا ۶ ساعت قبل"_s}, {720, u"تا ۱۲ ساعت قبل"_s}, {1440, u"تا ۲۴ ساعت قبل"_s},
    };
    return choices;
}

// The shared-account text adds that checking pauses when Android stops the app in the background
// and resumes on return. What both texts say about automatic saving has to agree with mayAutoSave:
// a first connection or a changed link id needs the button.
QString closingNote() {
    const QString local =
        u"تا وقتی ژوک باز و اینترنت وصل است، اطلاعات خدمات، زمانهای آزاد، درخواستهای رزرو و اعلام واریز هر ۳۰ ثانیه بررسی میشوند. بعد از اتصال اولیه، تغییرات این صفحه خودکار ذخیره میشوند؛ برای اتصال اولیه یا تغییر شناسه لینک، دکمه ذخیره را بزنید. واریز مشتری تا تأیید شما قطعی نیست."_s;
    const QString shared =
        u"تا وقتی ژوک در حال اجرا و اینترنت وصل است، اطلاعات خدمات، زمانهای آزاد، درخواستهای رزرو و اعلام واریز هر ۳۰ ثانیه بررسی میشوند. بعد از اتصال اولیه، تغییرات این صفحه خودکار ذخیره میشوند؛ برای اتصال اولیه یا تغییر شناسه لینک، دکمه ذخیره را بزنید. واریز مشتری تا تأیید شما قطعی نیست. وقتی اندروید برنامه را در پسزمینه متوقف کند، بررسی خودکار ادامه ندارد؛ با بازگشت به برنامه دوباره بررسی میشود."_s;
    return ModeContext::current().mode() == AppMode::SharedAccount ? shared : local;
}

// Writes the settings behind every earlier save of the same chain; a failed save does not stop later ones.
QCoro::Task<> saveOnChain(std::shared_ptr<BookingJobChain> chain,
                          QList<std::pair<QString, QString>> entries) {
    // The queued job ends when the database write has ended, not when it was handed over. That is
    // what keeps two saves of one chain in the order they were asked for, so older values cannot
    // land on top of newer ones.
    QCoro::Task<> queued = chain->enqueue<void>([entries]() -> QCoro::Task<> {
        QFuture<void> written = AppDatabase::instance().run(
            [entries](AppDatabase& db) { SalonSettings(db).saveSettings(entries); });
        co_await std::move(written);
    });
    co_await std::move(queued);
}

// An automatic save, and the save on closing: a failure is ignored, the next save writes every
// value again.
int g_savesUnderWay = 0;

// Takes the chain as a shared pointer and the entries by value, so a save started while the screen
// closes has what it needs after the screen is gone. The optional callback runs after a successful
// write and before the sync is requested; a failed write skips both.
QCoro::Task<> saveThenRequestSync(std::shared_ptr<BookingJobChain> chain,
                                  QList<std::pair<QString, QString>> entries,
                                  std::function<void()> saved = {}) {
    // Counted from here to the end of the task, the wait behind earlier saves included, so
    // savesUnderWay() does not drop to zero while a write is still queued.
    ++g_savesUnderWay;
    bool written = true;
    try {
        QCoro::Task<> saving = saveOnChain(std::move(chain), std::move(entries));
        co_await std::move(saving);
    } catch (const std::exception&) {
        written = false;
    }
    if (written) {
        if (saved) {
            saved();
        }
        AutomaticBookingSyncService::instance().requestSoon();
    }
    --g_savesUnderWay;
}

// The buddy ties the caption to its field for the keyboard and for assistive tools, which read the
// caption as the field's name.
QLabel* fieldCaption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", u"fieldLabel"_s);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Makes the frame, the timers and the first form part, then starts the read. The remaining parts
// wait for showEvent, so code that runs before they exist must test formMade() or leave their
// widgets alone.
OnlineBookingScreen::OnlineBookingScreen(QWidget* parent)
    : QWidget(parent), m_saves(std::make_shared<BookingJobChain>()) {
    QVBoxLayout* layout = addPageFrame(this, u"رزرو آنلاین و اتصال سایت"_s);
    m_scroll = scrollingColumn(this, &m_form, 12);
    layout->addWidget(m_scroll, 1);
    // The stretch goes in first and stays last: makeFormPart inserts the parts in front of it by
    // index.
    m_form->addStretch(1);
    // Gives each text field its slot now; a slot has no usable field until the part that makes it
    // has run.
    m_fields.resize(FieldCount);

    m_saveTimer = new QTimer(this);
    m_saveTimer->setObjectName(u"autoSave"_s);
    // Single shot and started again by each edit, so a run of typing ends in one save, kSaveDelay
    // after the last change.
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(kSaveDelay);
    connect(m_saveTimer, &QTimer::timeout, this, &OnlineBookingScreen::saveWhenDue);
    m_makeFormPart = turnTimer(this, [this] { makeFormPart(); });
    // A sync that ends elsewhere in the program moves this counter, and the status card and the
    // review list are then read again. The form's own fields are not touched by it.
    connect(&bookingSyncRevision(), &ChangeCounter::changed, this,
            [this] { startTask(this, refreshStatus()); });
    SharedRefresh::attach(this, [this] { sharedChanged(); });
    // Its first stop is there as it comes on top, where the keyboard goes.
    makeFormPart();
    // Made a part a turn and then filled: over another page it comes on top whole and filled.
    Navigator::holdUntilWhole(this);
    startTask(this, load());
}

// Saves on closing when the form was loaded, nothing is running and mayAutoSave() agrees. The text
// fields can still be read here because Qt deletes child widgets later, in QWidget's destructor.
// The task gets no owner, so it goes on after the screen is gone.
OnlineBookingScreen::~OnlineBookingScreen() {
    m_saveTimer->stop();
    disconnect(&bookingSyncRevision(), nullptr, this, nullptr);
    if (m_loaded && !m_busy && mayAutoSave()) {
        startTask(nullptr, saveThenRequestSync(m_saves, form().entries()));
    }
}

void OnlineBookingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The rest of the form is made a part a turn once the screen is in its window, the first on a
    // timer after the window has painted it: made with the screen, every widget of it was styled
    // once more as the screen went into its window, and the whole held the window for more than a
    // frame.
    if (!formMade()) {
        m_makeFormPart->start();
    }
}

// Makes the next part of the form and, unless it was the last, starts the timer for the one after
// it. The last part also brings the widgets up to the state gathered meanwhile, since setBusy,
// showLinks and showStatus leave them alone until the form is made.
void OnlineBookingScreen::makeFormPart() {
    if (formMade()) {
        return;
    }
    // Made hidden and shown whole: styled at once, its stops take their Tab places together.
    auto* part = new QWidget(m_form->parentWidget());
    part->hide();
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_form->spacing());
    switch (m_formParts) {
        case 0:
            makeSwitch(column);
            break;
        case 1:
            makeHead(column);
            break;
        case 2:
            makeLinksAndServices(column);
            break;
        default:
            makeReviewsAndPayments(column);
            break;
    }
    // The count of parts made is also the place in the column: with parts at 0 and 1, the third
    // goes to 2 and pushes the stretch to 3.
    m_form->insertWidget(m_formParts++, part);
    part->show();
    if (isVisible()) {
        // Laid out now, the page's height with it: painted before the page had room for it, the
        // part would show squeezed.
        QEvent layOut(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(m_scroll, &layOut);
    }
    if (!formMade()) {
        // A hidden screen stops here, as after the first part made by the constructor; showEvent
        // picks the work up again.
        if (isVisible()) {
            m_makeFormPart->start();
        }
        return;
    }
    // Applies a busy state that was set while the button and lists did not exist yet, and gives
    // the sync button its first caption and icon.
    setBusy(m_busy);
    showPaymentFields();
    showLinks();
    showStatus();
    // An answer read meanwhile shows on a turn of its own.
    if (m_waitingAnswer) {
        // The exchange empties m_waitingAnswer before the answer is shown. Left full, it would
        // make standWholeOnceRead hold the page back for good.
        QTimer::singleShot(0, this, [this] {
            if (std::optional<Loaded> loaded = std::exchange(m_waitingAnswer, std::nullopt)) {
                showLoaded(*loaded);
            }
            standWholeOnceRead();
        });
    } else {
        standWholeOnceRead();
    }
}

// Called both when the form is finished and when a read ends, because either may come last. The
// call that finds the form made, the first read over and no answer waiting lets the page be shown.
void OnlineBookingScreen::standWholeOnceRead() {
    if (formMade() && m_firstReadEnded && !m_waitingAnswer) {
        Navigator::pageWhole(this);
    }
}

void OnlineBookingScreen::makeSwitch(QVBoxLayout* column) {
    m_enabled = addSwitch(column, u"bookingEnabled"_s, u"رزرو آنلاین فعال باشد"_s,
                          u"فقط وقتی این گزینه روشن است، سایت رزرو تازه میپذیرد."_s);
    // Needs no m_filling test of its own: showForm sets m_state before it sets the box, so the
    // value written here is the one already there, and changed() ignores a fill.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_state.enabled = on;
        changed();
    });
}

void OnlineBookingScreen::makeHead(QVBoxLayout* column) {
    m_fields[SalonName] = addLine(column, u"salonName"_s, u"نام سالن در صفحه رزرو"_s, {});
    connect(m_fields[SalonName], &QLineEdit::textChanged, this, &OnlineBookingScreen::showLinks);
    column->addWidget(profileCard(column->parentWidget()));
}

void OnlineBookingScreen::makeLinksAndServices(QVBoxLayout* column) {
    QWidget* part = column->parentWidget();
    m_fields[Slug] = addLine(column, u"slug"_s, u"شناسه لینک (انگلیسی)"_s, u"rose-salon"_s, true);
    column->addWidget(linkCard(part));
    m_fields[SiteLink] = addLine(column, u"siteLink"_s, u"لینک رزرو در سایت سالن (اختیاری)"_s,
                                 u"https://example.com/reserve"_s, true);
    column->addWidget(textLabel(
        u"اگر سایت خودتان صفحه رزرو دارد، آدرس آن را اینجا ثبت کنید. همگامسازی همچنان از سرور امن ژوک انجام میشود."_s,
        part, "note"));
    m_customerCard = customerLinkCard(part);
    column->addWidget(m_customerCard);
    connect(m_fields[Slug], &QLineEdit::textChanged, this, &OnlineBookingScreen::showLinks);
    connect(m_fields[SiteLink], &QLineEdit::textChanged, this, &OnlineBookingScreen::showLinks);

    m_cancel = new QComboBox(part);
    m_cancel->setObjectName(u"cancelMinutes"_s);
    for (const auto& [minutes, label] : cancelChoices()) {
        m_cancel->addItem(label, minutes);
    }
    // Position 1 is the 120-minute choice, the same as the form's default. It is set before the
    // handler is connected, so it does not count as an edit.
    m_cancel->setCurrentIndex(1);
    connect(m_cancel, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Keeps a stored deadline that is not on the list. For 90 minutes showForm finds no item
        // and sets index -1; without this test the handler would turn the stored 90 into 120, and
        // the next save would write that.
        if (m_filling) {
            return;
        }
        m_state.cancelMinutes = index < 0 ? 120 : m_cancel->itemData(index).toLongLong();
        changed();
    });
    column->addWidget(fieldCaption(u"مهلت لغو/تغییر نوبت توسط مشتری"_s, m_cancel, part));
    column->addWidget(m_cancel);
    column->addWidget(servicesSection(part));
}

void OnlineBookingScreen::makeReviewsAndPayments(QVBoxLayout* column) {
    QWidget* part = column->parentWidget();
    // Made without a caption: setBusy gives it the idle or the running text.
    m_syncButton = new QPushButton(part);
    m_syncButton->setObjectName(u"syncButton"_s);
    connect(m_syncButton, &QPushButton::clicked, this, [this] { startTask(this, sync()); });
    column->addWidget(m_syncButton);
    m_message = new MessageLabel(part);
    m_message->setObjectName(u"syncMessage"_s);
    m_message->hide();
    column->addWidget(m_message);

    column->addWidget(reviewCard(part));
    column->addWidget(paymentCard(part));
    column->addWidget(statusCard(part));
    column->addWidget(textLabel(closingNote(), part, "note"));
}

// Makes a captioned line and adds both to the column, which must already belong to a widget, as
// that widget becomes their parent. Text set by code also reaches changed(), so filling a field
// after loading has to happen under m_filling.
QLineEdit* OnlineBookingScreen::addLine(QVBoxLayout* column, const QString& name, const QString& label,
                                        const QString& hint, bool leftToRight) {
    QWidget* parent = column->parentWidget();
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    // For links, numbers and account names that read from the left. The direction is set along
    // with the alignment because Qt mirrors AlignLeft in a right-to-left widget.
    if (leftToRight) {
        field->setLayoutDirection(Qt::LeftToRight);
        field->setAlignment(Qt::AlignLeft);
    }
    column->addWidget(fieldCaption(label, field, parent));
    column->addWidget(field);
    connect(field, &QLineEdit::textChanged, this, &OnlineBookingScreen::changed);
    return field;
}

// Makes the box and its optional note but connects nothing: the caller decides what a toggle
// writes to m_state and whether it arms a save.
QCheckBox* OnlineBookingScreen::addSwitch(QVBoxLayout* column, const QString& name, const QString& label,
                                          const QString& subtitle) {
    QWidget* parent = column->parentWidget();
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    column->addWidget(box);
    if (!subtitle.isEmpty()) {
        column->addWidget(textLabel(subtitle, parent, "note"));
    }
    return box;
}

QWidget* OnlineBookingScreen::profileCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    body->addWidget(boldLabel(u"اطلاعات عمومی سالن"_s, card));
    body->addWidget(textLabel(
        u"این اطلاعات در سایت برای مشتریان نمایش داده میشود. استان و شهر برای حضور در فهرست سالنها لازم است؛ آدرس، تماس و شبکههای اجتماعی اختیاریاند."_s,
        card, "note"));
    m_province = new QComboBox(card);
    m_province->setObjectName(u"province"_s);
    for (const IranProvince& province : iranLocations()) {
        m_province->addItem(province.name, province.code);
    }
    // A combo box selects the first item it is given, so without this the first province would
    // look chosen. Done before the handler is connected, it leaves m_state untouched.
    m_province->setCurrentIndex(-1);
    // A city belongs to its province, so choosing another province drops the city before the new
    // list is filled. With booking enabled, placed() is then false and automatic saves wait until
    // a city is chosen.
    connect(m_province, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling) {
            return;
        }
        m_state.provinceCode = index < 0 ? QString() : m_province->itemData(index).toString();
        m_state.cityCode.clear();
        fillCities();
        changed();
    });
    body->addWidget(fieldCaption(u"استان"_s, m_province, card));
    body->addWidget(m_province);
    m_city = new QComboBox(card);
    m_city->setObjectName(u"city"_s);
    m_city->setPlaceholderText(u"ابتدا استان را انتخاب کنید"_s);
    connect(m_city, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling) {
            return;
        }
        m_state.cityCode = index < 0 ? QString() : m_city->itemData(index).toString();
        changed();
    });
    body->addWidget(fieldCaption(u"شهر"_s, m_city, card));
    body->addWidget(m_city);
    m_fields[Address] = addLine(body, u"address"_s, u"آدرس سالن (اختیاری)"_s, u"خیابان، کوچه، پلاک و طبقه"_s);
    m_fields[Address]->setMaxLength(600);
    m_fields[PublicPhone] = addLine(body, u"publicPhone"_s, u"شماره تماس عمومی (اختیاری)"_s,
                                    u"02112345678 / 09123456789"_s, true);
    m_fields[Instagram] = addLine(body, u"instagram"_s, u"اینستاگرام (اختیاری)"_s, u"@rose.salon"_s, true);
    m_fields[Telegram] = addLine(body, u"telegram"_s, u"تلگرام (اختیاری)"_s, u"@rose_salon"_s, true);
    m_fields[WhatsApp] = addLine(body, u"whatsapp"_s, u"شماره واتساپ (اختیاری)"_s, u"09123456789"_s, true);
    m_fields[Website] =
        addLine(body, u"website"_s, u"وبسایت عمومی سالن (اختیاری)"_s, u"https://example.com"_s, true);
    // With no province known yet, this leaves the city list empty and disabled, so the placeholder
    // asks for the province first.
    fillCities();
    return card;
}

QWidget* OnlineBookingScreen::linkCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    body->addWidget(boldLabel(u"لینک رزرو مستقیم ژوک"_s, card));
    m_workerLink = textLabel({}, card);
    m_workerLink->setObjectName(u"workerLink"_s);
    m_workerLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_workerLink->setLayoutDirection(Qt::LeftToRight);
    body->addWidget(m_workerLink);
    auto* row = new QHBoxLayout;
    m_openLink =
        new QPushButton(appIcon(AppIconName::Globe, AppTheme::current().primary, 18), u"باز کردن"_s, card);
    m_openLink->setObjectName(u"openWorkerLink"_s);
    m_openLink->setProperty("variant", u"outlined"_s);
    // The link is worked out from the field at the time of the click, so it follows edits that
    // have not been saved yet.
    connect(m_openLink, &QPushButton::clicked, this,
            [this] { openLink(workerLink(m_fields[Slug]->text())); });
    m_shareLink =
        new QPushButton(appIcon(AppIconName::Share, AppTheme::current().primary, 18), u"اشتراک لینک"_s, card);
    m_shareLink->setObjectName(u"shareWorkerLink"_s);
    m_shareLink->setProperty("variant", u"outlined"_s);
    connect(m_shareLink, &QPushButton::clicked, this, &OnlineBookingScreen::shareLink);
    row->addWidget(m_openLink);
    row->addWidget(m_shareLink);
    row->addStretch(1);
    body->addLayout(row);
    return card;
}

QWidget* OnlineBookingScreen::customerLinkCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    card->setObjectName(u"customerLinkCard"_s);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(appIconPixmap(AppIconName::Globe, AppTheme::current().primary, 22, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(u"لینک مشتری از سایت"_s, card));
    m_customerLink = textLabel({}, card);
    m_customerLink->setObjectName(u"customerLink"_s);
    m_customerLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_customerLink->setLayoutDirection(Qt::LeftToRight);
    texts->addWidget(m_customerLink);
    row->addLayout(texts, 1);
    auto* open = new QPushButton(u"باز کردن"_s, card);
    open->setObjectName(u"openCustomerLink"_s);
    open->setProperty("variant", u"outlined"_s);
    connect(open, &QPushButton::clicked, this,
            [this] { openLink(customerLink(m_fields[SiteLink]->text(), m_fields[Slug]->text())); });
    row->addWidget(open, 0, Qt::AlignVCenter);
    body->addLayout(row);
    return card;
}

QWidget* OnlineBookingScreen::servicesSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* heading = sectionTitle(u"خدمات قابل رزرو آنلاین"_s, section);
    column->addWidget(heading);
    m_allServices = addSwitch(column, u"allServices"_s, u"همه خدمات فعال قابل رزرو باشند"_s,
                              u"با روشن بودن این گزینه، خدمات جدید هم خودکار به سایت اضافه میشوند."_s);
    // Switching on ticks the active services in their listed order. Switching off leaves those
    // ticks in place, so the user starts from the full list and removes what is not offered.
    connect(m_allServices, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling) {
            return;
        }
        m_state.allServices = on;
        if (on) {
            m_state.selectedIds.clear();
            for (const CheckChoice& service : m_activeServices) {
                m_state.selectedIds.append(service.key);
            }
        }
        m_services->checkModel()->setTicked(m_state.selectedIds);
        changed();
    });
    // A salon may offer hundreds of services: one list draws their boxes, those in view only.
    m_services = new CheckList(section);
    m_services->setObjectName(u"onlineServices"_s);
    m_services->setLines(2);
    // Named by its heading, as a field by its caption.
    heading->setBuddy(m_services);
    // Touching a single box ends "all services", even when the result has them all ticked. Taking
    // the id out before appending it keeps it in the list once: with 3, 5, 8, unticking and
    // ticking 5 gives 3, 8, 5. The order is part of the form's comparison, so that list differs
    // from the one read.
    connect(m_services, &CheckList::toggled, this, [this](qint64 id, bool on) {
        m_state.allServices = false;
        m_state.selectedIds.removeAll(id);
        if (on) {
            m_state.selectedIds.append(id);
        }
        // Without the flag the switch's own handler would run in the middle of this one and set
        // the list's ticks again while the list is still reporting a change.
        m_filling = true;
        m_allServices->setChecked(false);
        m_filling = false;
        changed();
    });
    column->addWidget(m_services);
    return section;
}

QWidget* OnlineBookingScreen::reviewCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    auto* header = new QHBoxLayout;
    header->addWidget(boldLabel(u"بررسی پرداختهای مشتریان"_s, card), 1);
    m_refreshReviews = new QToolButton(card);
    m_refreshReviews->setObjectName(u"refreshReviews"_s);
    m_refreshReviews->setIcon(appIcon(AppIconName::CloudDone, AppTheme::current().primary, 22));
    m_refreshReviews->setToolTip(u"بهروزرسانی پرداختها"_s);
    m_refreshReviews->setAutoRaise(true);
    // Local mode has no inbox of its own: the save-and-sync brings the reports.
    connect(m_refreshReviews, &QToolButton::clicked, this, [this] {
        startTask(this, ModeContext::current().mode() == AppMode::SharedAccount ? refreshPayments() : sync());
    });
    header->addWidget(m_refreshReviews);
    body->addLayout(header);
    body->addWidget(
        textLabel(u"شماره پیگیری کارتبهکارت و انتقال بانکی در این قسمت نمایش داده میشود."_s, card, "note"));
    m_reviews = new BookingReviewList(card);
    m_reviews->setObjectName(u"reviewList"_s);
    // Queued, so the decision starts after the list has finished handling the click. decideBooking
    // disables the list and may replace its entries, which should not happen inside the list's own
    // signal.
    connect(
        m_reviews, &BookingReviewList::decisionAsked, this,
        [this](const Json& entry, bool approve) { startTask(this, decideBooking(entry, approve)); },
        Qt::QueuedConnection);
    body->addWidget(m_reviews);
    return card;
}

QWidget* OnlineBookingScreen::paymentCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    body->addWidget(boldLabel(u"بیعانه و روشهای پرداخت"_s, card));
    m_fields[Deposit] = addLine(body, u"deposit"_s, u"مبلغ بیعانه (تومان)"_s, u"مثلاً 300000"_s);
    markNumberField(m_fields[Deposit]);
    // One handler for the three payment switches: the member pointer names the flag of m_state
    // that the box writes. The code's own changes are skipped, as showForm sets the state and
    // refreshes the fields itself.
    const auto toggles = [this](QCheckBox* box, bool BookingSettingsForm::*flag) {
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
            if (m_filling) {
                return;
            }
            m_state.*flag = on;
            showPaymentFields();
            changed();
        });
    };
    m_payCard = addSwitch(body, u"payCard"_s, u"کارتبهکارت"_s, {});
    toggles(m_payCard, &BookingSettingsForm::payCard);
    m_cardFields = new QWidget(card);
    auto* cardColumn = new QVBoxLayout(m_cardFields);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    m_fields[CardNumber] = addLine(cardColumn, u"cardNumber"_s, u"شماره کارت"_s, {}, true);
    m_fields[AccountHolder] = addLine(cardColumn, u"accountHolder"_s, u"نام صاحب حساب"_s, {});
    body->addWidget(m_cardFields);
    m_payBank = addSwitch(body, u"payBank"_s, u"انتقال بانکی"_s, {});
    toggles(m_payBank, &BookingSettingsForm::payBank);
    m_bankFields = new QWidget(card);
    auto* bankColumn = new QVBoxLayout(m_bankFields);
    bankColumn->setContentsMargins(0, 0, 0, 0);
    m_fields[AccountNumber] = addLine(bankColumn, u"accountNumber"_s, u"شماره حساب"_s, {}, true);
    m_fields[Iban] = addLine(bankColumn, u"iban"_s, u"شماره شبا"_s, {}, true);
    body->addWidget(m_bankFields);
    m_payGateway =
        addSwitch(body, u"payGateway"_s, u"درگاه آنلاین"_s, u"اتصال درگاه واقعی در مرحله بعد انجام میشود."_s);
    toggles(m_payGateway, &BookingSettingsForm::payGateway);
    body->addWidget(textLabel(u"کارتبهکارت/انتقال بانکی پس از ثبت شماره پیگیری، تا تأیید سالن قطعی نمیشود."_s,
                              card, "note"));
    // New boxes start unticked while card and bank payment default to true in the form, so those
    // two are brought in line here without counting as edits. The gateway defaults to false and
    // needs nothing.
    m_filling = true;
    m_payCard->setChecked(m_state.payCard);
    m_payBank->setChecked(m_state.payBank);
    m_filling = false;
    showPaymentFields();
    return card;
}

QWidget* OnlineBookingScreen::statusCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = makeCard(parent, &body);
    card->setObjectName(u"statusCard"_s);
    auto* row = new QHBoxLayout;
    m_statusIcon = new QLabel(card);
    row->addWidget(m_statusIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_statusTitle = boldLabel({}, card);
    m_statusText = new MessageLabel(card);
    m_statusText->setObjectName(u"statusText"_s);
    texts->addWidget(m_statusTitle);
    texts->addWidget(m_statusText);
    row->addLayout(texts, 1);
    body->addLayout(row);
    return card;
}

// One count for the whole program, because a save started on closing outlives its screen.
int OnlineBookingScreen::savesUnderWay() {
    return g_savesUnderWay;
}

// Joins the two halves of the form: switches, places and services come from m_state, the fourteen
// texts from the fields. The texts inside m_state are those of the last fill and go stale with
// typing, so current values must be read through here. The whole form has to be made first, or a
// field would be missing.
BookingSettingsForm OnlineBookingScreen::form() const {
    BookingSettingsForm form = m_state;
    form.slug = m_fields[Slug]->text();
    form.salonName = m_fields[SalonName]->text();
    form.address = m_fields[Address]->text();
    form.phone = m_fields[PublicPhone]->text();
    form.instagram = m_fields[Instagram]->text();
    form.telegram = m_fields[Telegram]->text();
    form.whatsapp = m_fields[WhatsApp]->text();
    form.website = m_fields[Website]->text();
    form.siteLink = m_fields[SiteLink]->text();
    form.cardNumber = m_fields[CardNumber]->text();
    form.accountNumber = m_fields[AccountNumber]->text();
    form.iban = m_fields[Iban]->text();
    form.accountHolder = m_fields[AccountHolder]->text();
    form.deposit = m_fields[Deposit]->text();
    return form;
}

QString OnlineBookingScreen::message() const {
    // Asks whether the label was hidden on purpose rather than whether it is visible, so the
    // message can be read while the screen itself is not shown. Before the last form part is made
    // there is no label and the answer is empty.
    return !m_message || m_message->isHidden() ? QString() : m_message->message();
}

QString OnlineBookingScreen::statusTitle() const {
    return m_statusTitle ? m_statusTitle->text() : QString();
}

QString OnlineBookingScreen::statusText() const {
    return m_statusText ? m_statusText->message() : QString();
}

// Reads the services and settings in one database job and shows them, or leaves them in
// m_waitingAnswer for makeFormPart when the form is not finished. It runs at the start and again
// from sharedChanged.
QCoro::Task<> OnlineBookingScreen::load() {
    QPointer<OnlineBookingScreen> self(this);
    QFuture<Loaded> loading = AppDatabase::instance().run([](AppDatabase& db) {
        return Loaded{Catalogue(db).services(), BookingImport(db).bookingSettings()};
    });
    std::optional<Loaded> loaded;
    try {
        loaded = co_await std::move(loading);
    } catch (const std::exception&) {
        // An unreadable store leaves the form as it is and automatic saving off.
    }
    // The screen may have been closed during the read; past this point members are used, so the
    // task has to stop here if it is gone.
    if (!self) {
        co_return;
    }
    // Set for a failed read too, or an unreadable store would keep the page from being shown.
    m_firstReadEnded = true;
    if (!loaded) {
        standWholeOnceRead();
        co_return;
    }
    if (!formMade()) {
        // Shown on a turn after the form is made: both in one turn held the window too long.
        m_waitingAnswer = std::move(loaded);
        co_return;
    }
    showLoaded(*loaded);
    standWholeOnceRead();
}

// Fills the form and takes the result as the new base for comparison. A repeated read is dropped
// while work is running or an edit is unsaved, and settings that cannot be read as a form change
// nothing, not even the list of services.
void OnlineBookingScreen::showLoaded(const Loaded& loaded) {
    if (m_loaded && (m_busy || isEditPending())) {
        return;  // edited while it was read again: the edit stays
    }
    std::optional<BookingSettingsForm> filled;
    QList<qint64> activeIds;
    // Taken only with a form that fills, as the boxes shown are.
    QList<CheckChoice> activeServices;
    for (const SalonService& service : loaded.first) {
        // Inactive services and those without an id are left out. The label has two lines, title
        // over duration, to match the two lines the list is set to draw.
        if (service.active() && service.id()) {
            activeIds.append(*service.id());
            activeServices.append(
                {*service.id(),
                 service.title() + u'\n' + QString::number(service.durationMinutes()) + u" دقیقه"_s});
        }
    }
    const BookingSettings& settings = loaded.second;
    try {
        filled = BookingSettingsForm::fromSettings(settings, activeIds);
    } catch (const std::exception&) {
        // Service ids written elsewhere in another form: the form stays as it is.
    }
    if (!filled) {
        return;
    }
    m_activeServices = std::move(activeServices);
    // An absent setting and an empty one are kept apart: a missing key becomes no value, while a
    // stored empty text stays a value.
    m_lastSync = settings.contains(BookingSettingKey::lastAutoSync)
                     ? std::optional<QString>(settings.value(BookingSettingKey::lastAutoSync))
                     : std::nullopt;
    m_lastResult = settings.contains(BookingSettingKey::lastAutoSyncResult)
                       ? std::optional<QString>(settings.value(BookingSettingKey::lastAutoSyncResult))
                       : std::nullopt;
    m_lastError = settings.contains(BookingSettingKey::lastAutoSyncError)
                      ? std::optional<QString>(settings.value(BookingSettingKey::lastAutoSyncError))
                      : std::nullopt;
    const QString reviews = settings.value(BookingSettingKey::paymentReviews);
    // An absent or empty review list leaves the reviews shown as they are; refreshStatus, by
    // contrast, replaces them in either case.
    if (!reviews.isEmpty()) {
        m_reviewList = reviewList(reviews);
    }
    showForm(*filled);
    // Read back from the widgets, not copied from the filled form, because a field may hold less
    // than was stored. An address of 700 characters is cut to 600 by the field's limit; compared
    // with the longer text, an untouched form would look edited.
    m_stored = form();
    m_savedSlug = m_fields[Slug]->text();
    // Set last, when the comparison base and the saved link id are in place, since from here edits
    // arm the save timer. It also tells other methods that the form is made and its fields can be
    // read.
    m_loaded = true;
}

void OnlineBookingScreen::sharedChanged() {
    if (m_loaded && (m_busy || isEditPending())) {
        return;  // the pending edit is saved with the whole form; reading now would undo it
    }
    startTask(this, load());
}

// Compares values instead of asking the timer, so a letter typed and erased again is no edit, and
// an edit whose save failed or was not allowed remains one. Before the first fill there is nothing
// to compare with.
bool OnlineBookingScreen::isEditPending() const {
    return m_loaded && form() != m_stored;
}

// Puts a whole form into the widgets under m_filling, so the handlers neither arm a save nor alter
// m_state. m_state is set first because fillCities takes the province and city from it.
void OnlineBookingScreen::showForm(const BookingSettingsForm& form) {
    m_filling = true;
    m_state = form;
    showFieldText(m_fields[Slug], form.slug);
    showFieldText(m_fields[SalonName], form.salonName);
    showFieldText(m_fields[Address], form.address);
    showFieldText(m_fields[PublicPhone], form.phone);
    showFieldText(m_fields[Instagram], form.instagram);
    showFieldText(m_fields[Telegram], form.telegram);
    showFieldText(m_fields[WhatsApp], form.whatsapp);
    showFieldText(m_fields[Website], form.website);
    showFieldText(m_fields[SiteLink], form.siteLink);
    showFieldText(m_fields[CardNumber], form.cardNumber);
    showFieldText(m_fields[AccountNumber], form.accountNumber);
    showFieldText(m_fields[Iban], form.iban);
    showFieldText(m_fields[AccountHolder], form.accountHolder);
    showFieldText(m_fields[Deposit], form.deposit);
    m_enabled->setChecked(form.enabled);
    m_allServices->setChecked(form.allServices);
    m_payCard->setChecked(form.payCard);
    m_payBank->setChecked(form.payBank);
    m_payGateway->setChecked(form.payGateway);
    m_province->setCurrentIndex(m_province->findData(form.provinceCode));
    // Has to come between the province and the city: the code looked up on the next line is found
    // only once the right cities are listed.
    fillCities();
    m_city->setCurrentIndex(m_city->findData(form.cityCode));
    // A stored deadline that is none of the choices shows no choice and is written back as it is.
    m_cancel->setCurrentIndex(m_cancel->findData(form.cancelMinutes));
    m_filling = false;
    showServices();
    showPaymentFields();
    showLinks();
    showStatus();
}

// Lists the cities of the province in m_state and selects the stored one. The earlier m_filling is
// put back at the end instead of being cleared, because showForm calls this in the middle of its
// own fill while the province handler calls it outside one.
void OnlineBookingScreen::fillCities() {
    const bool filling = m_filling;
    m_filling = true;
    // The same cities read again leave the list as it is, open or not.
    QList<DropDownEntry> cities;
    if (const IranProvince* province = findIranProvince(m_state.provinceCode)) {
        for (const IranCity& city : province->cities) {
            cities.append({city.name, city.code});
        }
    }
    setDropDownEntries(m_city, cities);
    // A city code that is not in the list gives -1 and shows no choice; the code in m_state stays
    // as it is.
    if (const int chosen = m_city->findData(m_state.cityCode); m_city->currentIndex() != chosen) {
        m_city->setCurrentIndex(chosen);
    }
    m_city->setEnabled(!m_busy && !m_state.provinceCode.isEmpty());
    m_filling = filling;
}

void OnlineBookingScreen::showServices() {
    m_filling = true;
    m_allServices->setChecked(m_state.allServices);
    m_filling = false;
    // Offers the services of the last successful fill, so m_activeServices must be up to date
    // before showForm is called.
    m_services->checkModel()->setChoices(m_activeServices, m_state.selectedIds);
}

void OnlineBookingScreen::showLinks() {
    if (!formMade()) {
        return;  // shown once the form is made
    }
    const QString slug = m_fields[Slug]->text();
    m_workerLink->setText(workerLink(slug));
    // Measured on the cleaned id, not on what was typed: "Rose Salon!" becomes "rosesalon" with
    // nine characters and turns the buttons on, while "a b!" leaves two and keeps them off.
    const bool usable = cleanSlug(slug).size() >= 3;
    m_openLink->setEnabled(usable);
    m_shareLink->setEnabled(usable);
    const bool hasSite = !m_fields[SiteLink]->text().trimmed().isEmpty();
    m_customerCard->setVisible(hasSite);
    m_customerLink->setText(customerLink(m_fields[SiteLink]->text(), slug));
}

// Hides the fields without clearing them. form() reads hidden fields too, so switching a payment
// method off and saving does not lose its numbers.
void OnlineBookingScreen::showPaymentFields() {
    m_cardFields->setVisible(m_state.payCard);
    m_bankFields->setVisible(m_state.payBank);
}

void OnlineBookingScreen::showStatus() {
    if (!formMade()) {
        return;  // shown once the form is made
    }
    // A non-empty error takes the place of the last sync's time and result; an empty error counts
    // as none.
    const bool failed = m_lastError && !m_lastError->isEmpty();
    const AppTheme& theme = AppTheme::current();
    m_statusIcon->setPixmap(appIconPixmap(failed ? AppIconName::CloudOff : AppIconName::CloudDone,
                                          failed ? theme.error : theme.primary, 24, devicePixelRatioF()));
    m_statusTitle->setText(failed ? u"آخرین خطای اتصال"_s : u"وضعیت اتصال"_s);
    m_statusText->setMessage(failed ? *m_lastError : syncStatusText(m_lastSync, m_lastResult));
    m_reviews->showEntries(m_reviewList);
}

// Blocks the controls that would start a second run or change the place, and the review decisions.
// Text fields, switches and service boxes stay open, which is why saveWhenDue has to deal with
// edits made while work is running.
void OnlineBookingScreen::setBusy(bool busy) {
    m_busy = busy;
    if (!formMade()) {
        return;  // the form takes it once it is made
    }
    m_province->setEnabled(!busy);
    m_city->setEnabled(!busy && !m_state.provinceCode.isEmpty());
    m_syncButton->setEnabled(!busy);
    m_syncButton->setText(busy ? u"در حال همگامسازی..."_s : u"ذخیره، تست اتصال و همگامسازی"_s);
    m_syncButton->setIcon(appIcon(AppIconName::CloudDone, AppTheme::current().onPrimary, 18));
    m_refreshReviews->setEnabled(!busy);
    m_reviews->setBusy(busy);
}

// Arms the automatic save for an edit by the user. Changes made while the form is filled, or
// before the stored settings have been shown, are ignored; otherwise default values could be
// written over stored ones.
void OnlineBookingScreen::changed() {
    if (!m_loaded || m_filling) {
        return;
    }
    m_saveTimer->start();
}

// Decides whether the form may be written without the button. It needs a province and city when
// booking is on, and a link id that was saved before and is unchanged once cleaned: with
// "rose-salon" saved, "Rose-Salon " passes and "rose-salon2" waits for the button. It reads the
// fields, so callers must know the form is loaded.
bool OnlineBookingScreen::mayAutoSave() const {
    const BookingSettingsForm current = form();
    // In shared-account mode another device may have changed the settings since this screen read
    // them: an unedited form written back would put the stale values over theirs.
    if (ModeContext::current().mode() == AppMode::SharedAccount && current == m_stored) {
        return false;
    }
    return current.placed() && !m_savedSlug.isEmpty() && cleanSlug(current.slug) == m_savedSlug;
}

void OnlineBookingScreen::saveWhenDue() {
    if (m_busy) {
        // No automatic save writes during a save-and-sync: wait once more.
        changed();
        return;
    }
    if (!mayAutoSave()) {
        return;
    }
    const BookingSettingsForm saving = form();
    QPointer<OnlineBookingScreen> self(this);
    // Writes the copy taken above and, on success, makes that copy the comparison base. Text typed
    // during the write is not in it, so it still counts as an unsaved edit. The task has no owner
    // and may finish after the screen, hence the check before m_stored is set.
    startTask(nullptr, saveThenRequestSync(m_saves, saving.entries(), [self, saving] {
                  if (self) {
                      self->m_stored = saving;
                  }
              }));
}

// Uses the same chain as the automatic saves, so a save already queued is written before this one
// and cannot overwrite it afterwards. Here a failure is passed on to the caller.
QCoro::Task<> OnlineBookingScreen::saveLocalSettings(BookingSettingsForm form) {
    QCoro::Task<> saving = saveOnChain(m_saves, form.entries());
    co_await std::move(saving);
}

// Checks the form, saves it, syncs and reports the outcome. It does not test m_busy, because
// decideBooking calls it while already busy. A refused form returns before the busy state is
// touched, so such a caller has to clear it itself.
QCoro::Task<> OnlineBookingScreen::sync() {
    const BookingSettingsForm current = form();
    const std::optional<QString> refusal = current.syncRefusal();
    const auto say = [this](const QString& text) {
        m_message->setMessage(text);
        m_message->setVisible(!text.isEmpty());
    };
    if (refusal) {
        say(*refusal);
        co_return;
    }
    // The save below writes the whole form, so an automatic save still waiting has nothing left to
    // add.
    m_saveTimer->stop();
    setBusy(true);
    QPointer<OnlineBookingScreen> self(this);
    bool failed = false;
    try {
        QCoro::Task<> saving = saveLocalSettings(current);
        co_await std::move(saving);
        if (self) {
            // A new or changed link id is accepted here, and this is what opens automatic saving
            // for it. It is set after the write but before the sync, so a sync that fails does not
            // undo what has been stored.
            m_savedSlug = cleanSlug(current.slug);
            m_stored = current;
        }
        QFuture<void> syncing = AutomaticBookingSyncService::instance().syncNow(true);
        co_await std::move(syncing);
        if (self) {
            // Brings in the error, count and reviews the sync has stored; the message chosen below
            // depends on them.
            QCoro::Task<> refreshing = refreshStatus();
            co_await std::move(refreshing);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        say(u"ذخیره تغییرات انجام نشد؛ دوباره تلاش کنید."_s);
    } else if (m_lastError && !m_lastError->isEmpty()) {
        say(*m_lastError);
    } else {
        say(u"اطلاعات سالن و سایت بهروز شد؛ "_s + m_lastResult.value_or(u"0"_s) + u" نوبت جدید دریافت شد."_s);
    }
    setBusy(false);
}

// Reads the stored outcome of the last sync and shows it. A failed read is not caught here: inside
// sync() it ends up in that method's own handler.
QCoro::Task<> OnlineBookingScreen::refreshStatus() {
    QPointer<OnlineBookingScreen> self(this);
    // One query: in shared-account mode every read is a request to the server.
    QFuture<QHash<QString, QString>> reading = AppDatabase::instance().run([](AppDatabase& db) {
        return SalonSettings(db).settingsFor(
            {BookingSettingKey::lastAutoSync, BookingSettingKey::lastAutoSyncResult,
             BookingSettingKey::lastAutoSyncError, BookingSettingKey::paymentReviews});
    });
    const QHash<QString, QString> status = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    const auto stored = [&status](const QString& key) {
        const auto found = status.constFind(key);
        return found == status.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    m_lastSync = stored(BookingSettingKey::lastAutoSync);
    m_lastResult = stored(BookingSettingKey::lastAutoSyncResult);
    m_lastError = stored(BookingSettingKey::lastAutoSyncError);
    // A missing list clears the reviews shown, as reviewList gives an empty list for it.
    m_reviewList = reviewList(stored(BookingSettingKey::paymentReviews));
    showStatus();
}

// Fetches the payment reports directly, without saving the form or running a sync. If that fails,
// the reports already shown stay and the reason appears in the snack bar.
QCoro::Task<> OnlineBookingScreen::refreshPayments() {
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    QPointer<OnlineBookingScreen> self(this);
    std::optional<Json> fetched;
    QString failure;
    try {
        OnlineBookingService service(ModeContext::current());
        QCoro::Task<Json> fetching = service.paymentInbox();
        fetched = co_await std::move(fetching);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (fetched) {
        m_reviewList = *fetched;
        m_reviews->showEntries(m_reviewList);
    } else {
        showSnackBar(this, failure);
    }
    setBusy(false);
}

// Sends the salon's decision on one booking, takes it off the list and then runs a full
// save-and-sync. The entry is taken by value because it must last through several waits, during
// which the list it came from may be replaced.
QCoro::Task<> OnlineBookingScreen::decideBooking(Json entry, bool approve) {
    if (m_busy) {
        co_return;
    }
    QPointer<OnlineBookingScreen> self(this);
    if (!approve) {
        QCoro::Task<bool> asking = confirmAction(
            this, u"رد درخواست نوبت"_s,
            u"درخواست در سایت نیز رد و از فهرست انتظار حذف میشود. اگر مشتری مبلغی واریز کرده، بازپرداخت آن باید جداگانه پیگیری شود."_s,
            u"رد درخواست"_s, u"انصراف"_s, Consequence::Irreversible);
        const bool rejected = co_await std::move(asking);
        // Tested again after the dialog: while it was open the screen may have been closed or
        // another run may have begun.
        if (!rejected || !self || m_busy) {
            co_return;
        }
    }
    setBusy(true);
    std::optional<QString> failure;
    try {
        OnlineBookingService service(ModeContext::current());
        QCoro::Task<> deciding = service.reviewBooking(entry, approve);
        co_await std::move(deciding);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, *failure);
    } else {
        // Builds the list anew without the decided entry, matching by id. The list may have been
        // replaced while the request ran, so a position remembered from before could point at
        // another booking.
        Json kept = Json::array();
        for (const Json& item : m_reviewList) {
            if (BookingReviewList::entryId(item) != BookingReviewList::entryId(entry)) {
                kept.push_back(item);
            }
        }
        m_reviewList = kept;
        m_reviews->showEntries(m_reviewList);
    }
    // Follows a failed decision as well as a successful one. It writes the form with whatever has
    // been edited so far, unless syncRefusal stops it.
    QCoro::Task<> syncing = sync();
    co_await std::move(syncing);
    // sync() clears the busy state on its normal way out but not when it refuses the form; without
    // this line a refusal would leave the page locked.
    if (self) {
        setBusy(false);
    }
}

void OnlineBookingScreen::openLink(const QString& link) {
    // Only a web page goes to the browser; any other scheme could start another program.
    if (isWebLink(link)) {
        QDesktopServices::openUrl(QUrl(link));
    }
}

void OnlineBookingScreen::shareLink() {
    const QString name = m_fields[SalonName]->text().trimmed();
    const QString text =
        u"رزرو آنلاین "_s + (name.isEmpty() ? u"ژوک"_s : name) + u'\n' + workerLink(m_fields[Slug]->text());
    // No share sheet on this system: the text goes to the clipboard, and the desk is told so.
    QGuiApplication::clipboard()->setText(text);
    showSnackBar(this, u"متن لینک رزرو کپی شد؛ آن را در پیامرسان بچسبانید."_s);
}
