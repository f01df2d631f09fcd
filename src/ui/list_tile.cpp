/*
 * Builds a list row as a card, and the round icon and menu button that can go with one. A row is
 * one horizontal layout: leading widgets, a stretching column of title and subtitle, then trailing
 * widgets. It becomes a keyboard stop when something connects to its clicked signal, in which
 * mouse and keys both end. The menu button opens its entries under itself and reports the chosen
 * one by its value.
 */
#include "ui/list_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/focus_keeper.h"
#include "ui/right_to_left.h"
#include "ui/tab_order.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

using namespace Qt::StringLiterals;

ListTile::ListTile(QWidget* parent) : QFrame(parent) {
    setProperty("role", u"card"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 10, 8, 10);
    m_row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new WrappingLabel({}, this);
    m_title->setObjectName(u"tileTitle"_s);
    m_subtitle = new WrappingLabel({}, this);
    m_subtitle->setObjectName(u"tileSubtitle"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Hidden until setSubtitle brings a text, so a row with a title alone keeps no empty second
    // line.
    m_subtitle->hide();
    m_row->addLayout(texts, 1);
}

// The tile takes ownership. Nothing is replaced: a second leading widget goes in front of the
// first, while trailing ones line up in the order they are added.
void ListTile::setLeading(QWidget* widget) {
    widget->setParent(this);
    m_row->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

void ListTile::setTrailing(QWidget* widget) {
    widget->setParent(this);
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

QLabel* ListTile::setTrailingIcon(AppIconName icon, int size) {
    auto* label = new QLabel;
    label->setPixmap(appIconPixmap(icon, AppTheme::current().onSurfaceVariant, size, devicePixelRatioF()));
    setTrailing(label);
    return label;
}

void ListTile::setChevron() {
    setTrailingIcon(AppIconName::Forward, 20)->setObjectName(u"chevron"_s);
}

void ListTile::setTitle(const QString& text) {
    // Kept apart from the label, which holds the text as rightToLeftText returns it; title() gives
    // back exactly what was set.
    m_titleText = text;
    m_title->setText(rightToLeftText(text));
}

void ListTile::setSubtitle(const QString& text) {
    m_subtitleText = text;
    m_subtitle->setText(rightToLeftText(text));
    m_subtitle->setVisible(!text.isEmpty());
}

QString ListTile::title() const {
    return m_titleText;
}

QString ListTile::subtitle() const {
    return m_subtitleText;
}

// Qt calls this for each new connection to a signal of the tile. The property doubles as the mark
// that the work is done, so a second connection to clicked changes nothing.
void ListTile::connectNotify(const QMetaMethod& signal) {
    QFrame::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&ListTile::clicked) && !property("clickable").toBool()) {
        setProperty("clickable", true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Made to act after it was styled: it takes its Tab place, and its turn in its list, now.
        if (testAttribute(Qt::WA_WState_Polished)) {
            repolish(this);
            placeByTree(this);
            tab_order_detail::entryPolished(this);
        }
    }
}

// Each press sets the flag anew: a right press while the left button is held clears it, and the
// left release then clicks nothing.
void ListTile::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void ListTile::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    if (click) {
        // Comes last, after the base class has had the event, so nothing of the tile is used here
        // once the slots have run.
        emit clicked();
    }
}

void ListTile::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A card that only shows something leaves the keys to what holds it (a dialog's Enter).
    if (property("clickable").toBool() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit clicked();
        // Returning without the base class keeps the key here; the base class would ignore it and
        // so pass it on to the parent.
        return;
    }
    QFrame::keyPressEvent(event);
}

Avatar::Avatar(AppIconName icon, QWidget* parent, int diameter)
    : QWidget(parent), m_icon(icon), m_diameter(diameter) {
    setFixedSize(diameter, diameter);
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintAvatar(p, rect(), m_icon, devicePixelRatioF());
}

void paintAvatar(QPainter& painter, const QRect& circle, AppIconName icon, qreal devicePixelRatio) {
    const AppTheme& theme = AppTheme::current();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.secondaryContainer);
    painter.drawEllipse(circle);
    // Three fifths of the circle in whole pixels, centred: a circle 44 wide gets an icon of 26,
    // set in by 9. The painter keeps the brush and the absent pen set above.
    const int side = circle.width() * 3 / 5;
    painter.drawPixmap(circle.x() + (circle.width() - side) / 2, circle.y() + (circle.height() - side) / 2,
                       appIconPixmap(icon, theme.onSecondaryContainer, side, devicePixelRatio));
}

PopupMenuButton::PopupMenuButton(QWidget* parent) : QToolButton(parent), m_menu(new QMenu(this)) {
    setObjectName(u"rowMenuButton"_s);
    setIcon(appIcon(AppIconName::MoreVertical, AppTheme::current().onSurfaceVariant));
    setIconSize(QSize(24, 24));
    setToolTip(u"گزینههای بیشتر"_s);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &PopupMenuButton::showMenu);
}

void PopupMenuButton::addEntry(const QString& value, const QString& label) {
    QAction* action = m_menu->addAction(label);
    action->setObjectName(value);
    action->setData(value);
    // Captures a copy of value, as the reference ends with this call while the entry can be chosen
    // much later.
    connect(action, &QAction::triggered, this, [this, value] { emit chosen(value); });
}

QStringList PopupMenuButton::values() const {
    QStringList list;
    for (const QAction* action : m_menu->actions()) {
        list.append(action->data().toString());
    }
    return list;
}

void PopupMenuButton::showMenu() {
    // Under the button, its end edges lined up with the button's.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The size hint stands in for the width, as a menu not yet shown has no final size.
    const QSize size = m_menu->sizeHint();
    // Left to right, a button 32 wide with a menu 180 wide gives x = -148, so the right edges
    // meet; right to left, x = 0 makes the left edges meet.
    const QPoint corner = rtl ? QPoint(0, height()) : QPoint(width() - size.width(), height());
    // Returns at once; the choice arrives later through the entry's triggered signal.
    m_menu->popup(mapToGlobal(corner));
}
