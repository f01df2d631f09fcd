/*
 * Lays out the shell as a side panel of self-painted entries beside a content column with a banner
 * above the inner navigator. A click on an entry or on the banner's button ends in select(), which
 * moves the highlight and replaces the navigator's page. The shell's own width picks the compact
 * or the wide look, applied by setCompact(). The banner follows a stored setting, which
 * refreshInbox() reads once at the start and again at each change of the booking sync revision.
 * The constructor's order matters: the panel and its entries must exist before the highlight and
 * the look are set, and the request object before the first read.
 */
#include "app/desktop_shell.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell_destinations.h"
#include "data/app_database.h"
#include "data/booking_import.h"
#include "data/settings.h"
#include "services/automatic_booking_sync_service.h"
#include "services/change_counter.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_policy.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/tab_order.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Fourteen entries fit under the brand at the default 700 pixels of height.
constexpr int kEntryHeight = 38;
// Logical pixels; the entry's icon and text positions are worked out from it too.
constexpr int kIconSize = 24;

// Only the thickness is fixed; the length comes from the layout the line is put in.
QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("role", u"divider"_s);
    if (orientation == Qt::Vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

// The pixmap is made once, with the colour and pixel ratio of this moment, unlike a ShellNavEntry,
// which asks for its icon at each paint.
QLabel* iconLabel(AppIconName icon, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(appIconPixmap(icon, color, kIconSize, parent->devicePixelRatioF()));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

}  // namespace

ShellNavEntry::ShellNavEntry(const QString& label, AppIconName icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setText(label);
    // The tooltip still names the destination in the compact look, where the label is not painted.
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Touches this entry alone; select() goes through the whole list so that the former entry loses
// its highlight.
void ShellNavEntry::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void ShellNavEntry::setWide(bool wide) {
    m_wide = wide;
    // The size hint depends on m_wide, so the layout has to ask for it again; update() then
    // repaints the icon and label in their new places.
    updateGeometry();
    update();
}

QSize ShellNavEntry::sizeHint() const {
    // Wide, 200 is the 224 pixel panel less the list's two margins of 12. Compact, the 76 pixel
    // panel less two margins of 8 leaves 60, and the expanding policy stretches the entry beyond
    // its 52.
    return {m_wide ? 200 : 52, kEntryHeight};
}

void ShellNavEntry::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ShellNavEntry::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Paints the whole entry, from back to front: fill, focus ring, icon, label. The base class draws
// nothing of its own.
void ShellNavEntry::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected || m_hovered) {
        QColor fill = theme.primary;
        // Selection wins over hovering: a selected entry keeps the stronger tint under the
        // pointer.
        fill.setAlphaF(m_selected ? 0.09f : 0.05f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        // Two pixels off the top and bottom make a 34 pixel fill in a 38 pixel entry; with the
        // list's spacing of 2, neighbouring fills stand 6 apart.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 2, -0.5, -2), 12, 12);
    }
    if (hasFocus() && keyboardMarkShown(this)) {
        paintFocusRing(p, rect().adjusted(0, 2, 0, -2), 12);
    }
    const QColor color = m_selected ? theme.primary : theme.onSurfaceVariant;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconTop = (height() - kIconSize) / 2;
    // Counted from the leading edge, whichever side that is. Compact, the icon is centred: in 60
    // pixels it starts at (60 - 24) / 2 = 18.
    int iconStart = m_wide ? 14 : (width() - kIconSize) / 2;
    // Mirrors the start for right to left: in a wide entry of 200 the icon's left edge is 200 - 14
    // - 24 = 162.
    const int iconX = rtl ? width() - iconStart - kIconSize : iconStart;
    p.drawPixmap(iconX, iconTop, appIconPixmap(m_icon, color, kIconSize, devicePixelRatioF()));
    if (m_wide) {
        QFont f = font();
        f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(color);
        const int textStart = iconStart + kIconSize + 14;
        // The text starts 14 + 24 + 14 = 52 from the leading edge and stops 8 short of the other.
        // At 200 wide it gets 140 pixels: from 8 to 148 in right to left, 14 clear of the icon at
        // 162.
        const QRect textRect = rtl ? QRect(8, 0, width() - textStart - 8, height())
                                   : QRect(textStart, 0, width() - textStart - 8, height());
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    }
}

DesktopShell::DesktopShell(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidePanel());
    row->addWidget(divider(Qt::Vertical, this));

    auto* content = new QWidget(this);
    setSnackBarHost(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildReviewBanner());
    m_navigator = new Navigator(content);
    // The stretch gives the navigator all the height the banner leaves; a hidden banner takes
    // none.
    column->addWidget(m_navigator, 1);
    row->addWidget(content, 1);

    // The inner navigator starts on the home page.
    m_navigator->replaceAll(shellDestination(ShellSection::Home).build(m_navigator));
    // m_selected already starts as Home, so only the highlight is missing.
    m_entries.constFirst()->setSelected(true);
    // resizeEvent() acts only when the look changes, and m_compact starts as false: without this
    // call a shell that opens wide would never get its panel width and list margins.
    setCompact(false);

    // Made before anything can call refreshInbox(), which passes it on.
    m_inboxRequest = new LatestRequest(this);
    connect(&bookingSyncRevision(), &ChangeCounter::changed, this,
            [this] { startTask(this, refreshInbox()); });
    // The shell is the context object, so the connection ends with it even though the lambda
    // captures nothing.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            AutomaticBookingSyncService::instance().syncNow();
        }
    });
    // The counter reports later changes only; this read brings in the count already stored.
    startTask(this, refreshInbox());
    AutomaticBookingSyncService::instance().start();
}

DesktopShell::~DesktopShell() {
    // The service is a shared instance that does not end with the shell. This body runs before the
    // child widgets are deleted.
    AutomaticBookingSyncService::instance().stop();
}

QWidget* DesktopShell::buildSidePanel() {
    const AppTheme& theme = AppTheme::current();
    m_sidePanel = new QFrame(this);
    m_sidePanel->setObjectName(u"sidePanel"_s);
    auto* column = new QVBoxLayout(m_sidePanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* brand = new QWidget(m_sidePanel);
    brand->setFixedHeight(72);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(12, 0, 12, 0);
    brandRow->setSpacing(10);
    // The stretches on both sides keep the icon and name centred together, and the icon alone once
    // setCompact() hides the name.
    brandRow->addStretch();
    brandRow->addWidget(iconLabel(AppIconName::Spa, theme.primary, brand));
    m_brandName = new QLabel(u"ژوک"_s, brand);
    m_brandName->setObjectName(u"brandName"_s);
    brandRow->addWidget(m_brandName);
    brandRow->addStretch();
    column->addWidget(brand);
    column->addWidget(divider(Qt::Horizontal, m_sidePanel));

    auto* scroll = new QScrollArea(m_sidePanel);
    m_entryScroll = scroll;
    // The list takes the viewport's width, so the entries widen and narrow with the panel.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    // The destinations are one Tab stop, the arrows moving between them.
    markList(list);
    m_entryList = new QVBoxLayout(list);
    m_entryList->setSpacing(2);
    const QList<ShellDestination>& destinations = shellDestinations();
    for (const ShellDestination& destination : destinations) {
        auto* entry = new ShellNavEntry(destination.label, destination.icon, list);
        markListEntry(entry);
        connect(entry, &ShellNavEntry::clicked, this,
                [this, section = destination.section] { select(section); });
        m_entryList->addWidget(entry);
        // Appended in the order of the destinations, which is that of ShellSection: select() uses
        // the section's value as the index here.
        m_entries.append(entry);
    }
    // Takes up the spare height, keeping the entries together at the top.
    m_entryList->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_footer = new QLabel(u"مدیریت سالن زیبایی • دوموار"_s, m_sidePanel);
    m_footer->setObjectName(u"shellFooter"_s);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setContentsMargins(12, 10, 12, 14);
    column->addWidget(m_footer);
    return m_sidePanel;
}

QWidget* DesktopShell::buildReviewBanner() {
    const AppTheme& theme = AppTheme::current();
    auto* banner = new QFrame(this);
    banner->setObjectName(u"reviewBanner"_s);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(iconLabel(AppIconName::Notification, theme.onSecondaryContainer, banner));
    m_bannerText = new QLabel(banner);
    m_bannerText->setObjectName(u"reviewBannerText"_s);
    m_bannerText->setTextFormat(Qt::PlainText);
    row->addWidget(m_bannerText, 1);
    auto* button = new QPushButton(u"بررسی درخواستها"_s, banner);
    button->setObjectName(u"reviewBannerButton"_s);
    button->setProperty("variant", u"text"_s);
    connect(button, &QPushButton::clicked, this, [this] { select(ShellSection::OnlineBooking); });
    row->addWidget(button);
    // Stays hidden until setInboxCount() is given a count above zero.
    banner->hide();
    m_banner = banner;
    return banner;
}

void DesktopShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The limit itself is wide: 999 is compact, 1000 is not. Comparing with m_compact keeps a
    // window being dragged from laying out the panel anew at each step.
    const bool compact = event->size().width() < kWideFrom;
    if (compact != m_compact) {
        setCompact(compact);
    }
}

// Needs the finished side panel, since it reaches into the brand, the footer, the entries and the
// list's layout.
void DesktopShell::setCompact(bool compact) {
    m_compact = compact;
    m_sidePanel->setFixedWidth(compact ? kCompactPanelWidth : kWidePanelWidth);
    m_brandName->setVisible(!compact);
    m_footer->setVisible(!compact);
    for (ShellNavEntry* entry : std::as_const(m_entries)) {
        entry->setWide(!compact);
    }
    // Compact entries are narrower than the list's margins would leave room for.
    const int side = compact ? 8 : 12;
    m_entryList->setContentsMargins(side, 8, side, 8);
}

// Choosing the section already shown is not skipped: its screen is built afresh as well.
void DesktopShell::select(ShellSection section) {
    m_selected = section;
    for (int i = 0; i < m_entries.size(); ++i) {
        m_entries.at(i)->setSelected(i == int(section));
    }
    // On a short window the list scrolls: the chosen entry is brought into view.
    m_entryScroll->ensureWidgetVisible(m_entries.at(int(section)), 0, 8);
    // A fresh screen, alone on the navigator: whatever was pushed above the old one goes. It is made
    // where the navigator keeps it: moved there from elsewhere, each of its widgets would be styled
    // afresh.
    m_navigator->replaceAll(shellDestination(section).build(m_navigator));
}

QCoro::Task<> DesktopShell::refreshInbox() {
    // A failed read or a broken value (not JSON, not a list) keeps the last count.
    return loadLatest(
        m_inboxRequest,
        [](AppDatabase& db) { return SalonSettings(db).setting(u"booking_payment_reviews"_s); },
        [this](const std::optional<QString>& stored) {
            // Tests whether there is a count, not whether it is above zero: a stored count of 0
            // gets through and hides the banner.
            if (const std::optional<int> count = reviewCountOf(stored)) {
                setInboxCount(*count);
            }
            emit inboxRefreshed();
        },
        [this](const QString&) { emit inboxRefreshed(); });
}

// The text is set for zero too, but the banner is then hidden.
void DesktopShell::setInboxCount(int count) {
    m_inboxCount = count;
    m_bannerText->setText(QString::number(count) + u" درخواست رزرو یا پرداخت نیازمند بررسی است"_s);
    m_banner->setVisible(count > 0);
}
