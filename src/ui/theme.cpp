/*
 * Turns one table of colours, paddings and fonts per mode into the look of the whole application.
 * The two themes are built once and live as long as the program; each derives a palette, a font
 * and a style sheet from its own fields, so a changed field shows in whichever of them reads it.
 * Applying a theme installs those parts in Qt in a fixed order and then records the theme as the
 * current one, which code that paints by hand reads back. Fonts can also be warmed in small steps
 * on the event loop, and a single widget can be made to match the style sheet again after its
 * properties change.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <iterator>
#include <memory>

#include "ui/keyboard_policy.h"
#include "ui/right_to_left.h"

using namespace Qt::StringLiterals;

namespace {

// Writes alpha as a whole number from 0 to 255, the scale of the other three channels: a colour at
// 8 % opacity ends in 20. Each arg() fills the lowest marker left, so the calls must stay in the
// order red, green, blue, alpha.
QString css(const QColor& color) {
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Works on its own copy, so the theme's role stays opaque. The opacity, from 0 to 1, replaces the
// alpha the colour had; it does not multiply it.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// The colours are shared by both modes; only the font families and the buttons' vertical padding
// differ. Asking for the system font needs the application object, so no theme may be requested
// before that exists.
AppTheme makeTheme(AppMode mode) {
    AppTheme theme;
    theme.mode = mode;
    // Seed 0xB63A72 with the fixed primary, secondary, tertiary and surface; the remaining roles
    // are the tones a light scheme of that seed gives.
    theme.primary = QColor(0xB6, 0x3A, 0x72);
    theme.onPrimary = Qt::white;
    theme.secondary = QColor(0x6F, 0x3C, 0x78);
    theme.onSecondary = Qt::white;
    theme.tertiary = QColor(0xFF, 0x8A, 0x76);
    theme.surface = Qt::white;
    theme.background = QColor(0xFF, 0xF8, 0xF6);
    theme.appBarText = QColor(0x3E, 0x29, 0x36);
    theme.onSurface = QColor(0x22, 0x19, 0x1C);
    theme.onSurfaceVariant = QColor(0x52, 0x43, 0x48);
    theme.outline = QColor(0x84, 0x73, 0x78);
    theme.outlineVariant = QColor(0xD6, 0xC2, 0xC7);
    theme.primaryContainer = QColor(0xFF, 0xD9, 0xE4);
    theme.onPrimaryContainer = QColor(0x3E, 0x00, 0x22);
    theme.secondaryContainer = QColor(0xFA, 0xDC, 0xE5);
    theme.onSecondaryContainer = QColor(0x2F, 0x15, 0x1E);
    theme.error = QColor(0xBA, 0x1A, 0x1A);
    theme.inverseSurface = QColor(0x37, 0x2E, 0x31);
    theme.onInverseSurface = QColor(0xFA, 0xEE, 0xF0);
    // Copied from onSurface, which therefore has to be set above; placed earlier, this would copy
    // an invalid colour. A later change to onSurface alone would not reach the ring.
    theme.focusRing = theme.onSurface;
    if (mode == AppMode::SharedAccount) {
        theme.fontFamilies = {u"Vazirmatn"_s};
        theme.buttonPaddingVertical = 10;
    } else {
        // The toolkit's own font; Vazirmatn only fills in glyphs that font lacks.
        theme.fontFamilies = {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), u"Vazirmatn"_s};
        // The style sheet subtracts the ring's border from this number, so it must stay at 2 or
        // more for the focused padding not to go negative.
        theme.buttonPaddingVertical = 14;
    }
    return theme;
}

// Not owned: it points at the very object apply() was called on, so that object must outlive its
// time as the current theme. Those light() returns do, being static.
const AppTheme* g_current = nullptr;

}  // namespace

// Both themes are made on the first call, whichever mode is asked for, and each keeps one address
// from then on. apply() relies on that address to recognise a theme already in force. A mode other
// than SharedAccount gets the local theme.
const AppTheme& AppTheme::light(AppMode mode) {
    static const AppTheme local = makeTheme(AppMode::Local);
    static const AppTheme shared = makeTheme(AppMode::SharedAccount);
    return mode == AppMode::SharedAccount ? shared : local;
}

const AppTheme& AppTheme::current() {
    return g_current ? *g_current : light(AppMode::Local);
}

// Serves what Qt draws from the palette rather than from the style sheet, so the two must agree on
// the roles they share.
QPalette AppTheme::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, background);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, onSurface);
    // The style sheet sets its own selection for list and table views and menus: the primary at 8
    // % opacity, with the text colour kept. Text fields select with this same solid pair.
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::ToolTipBase, inverseSurface);
    p.setColor(QPalette::ToolTipText, onInverseSurface);
    p.setColor(QPalette::PlaceholderText, onSurfaceVariant);
    p.setColor(QPalette::Link, primary);
    p.setColor(QPalette::BrightText, error);
    p.setColor(QPalette::Mid, outlineVariant);
    // The same 38 % as %DISABLED_TEXT% in the style sheet, so disabled text looks alike whichever
    // of the two colours it.
    const QColor disabledText = withAlpha(onSurface, 0.38);
    // Setting a role without a group writes it to the active, inactive and disabled groups at
    // once. The disabled colours must therefore come after the calls above, which would otherwise
    // overwrite them.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

// Sized in pixels, not points, to match the px sizes in the style sheet. warmFontsWhileIdle()
// starts from this font and changes only weight and size.
QFont AppTheme::font() const {
    QFont f;
    f.setFamilies(fontFamilies);
    f.setPixelSize(fontPixelSize);
    return f;
}

// Fills a template whose %NAME% markers stand for this theme's values. A new marker needs an entry
// in the list under the template, or it stays in the sheet as plain text and spoils its rule.
// Rules with [keyFocus="true"] for one button variant carry one more attribute than the general
// ring rule, which is how their own paddings win over it.
QString AppTheme::styleSheet() const {
    const QString primaryCss = css(primary);
    QString sheet =
        uR"(
QToolTip { background: %INVERSE%; color: %ON_INVERSE%; border: none; padding: 4px 8px; }
QDialog { background: %SURFACE%; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle { background: %SCROLL_HANDLE%; border-radius: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: %OUTLINE%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QPushButton {
    background: %PRIMARY%; color: %ON_PRIMARY%; border: none; border-radius: %BTN_RADIUS%px;
    padding: %BTN_PAD_V%px %BTN_PAD_H%px; font-weight: 600; text-align: center;
}
QPushButton:hover { background: %PRIMARY_HOVER%; }
QPushButton:pressed { background: %PRIMARY_PRESSED%; }
QPushButton:disabled { background: %DISABLED_FILL%; color: %DISABLED_TEXT%; }
QPushButton[variant="outlined"] { background: transparent; color: %PRIMARY%; border: 1px solid %OUTLINE%; }
QPushButton[variant="outlined"]:hover { background: %PRIMARY_TINT%; }
QPushButton[variant="outlined"]:disabled { color: %DISABLED_TEXT%; border-color: %DISABLED_FILL%; }
QPushButton[variant="outlined"][chosen="true"] { background: %PRIMARY_CONTAINER%; color: %ON_PRIMARY_CONTAINER%; }
QPushButton[variant="text"] { background: transparent; color: %PRIMARY%; padding: 8px 12px; }
QPushButton[variant="text"]:hover { background: %PRIMARY_TINT%; }
QPushButton[variant="text"]:disabled { color: %DISABLED_TEXT%; }
QPushButton[variant="fab"] {
    background: %PRIMARY%; color: %ON_PRIMARY%; border-radius: 16px; padding: 16px 20px; font-weight: 600;
}
QPushButton[variant="fab"]:hover { background: %PRIMARY_HOVER%; }
QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }
QToolButton:hover { background: %PRIMARY_TINT%; }

QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox {
    background: %SURFACE%; color: %ON_SURFACE%; border: 1px solid %OUTLINE_VARIANT%;
    border-radius: %FIELD_RADIUS%px; padding: 9px 12px; selection-background-color: %PRIMARY%;
    selection-color: %ON_PRIMARY%;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus { border: 2px solid %PRIMARY%; padding: 8px 11px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled, QSpinBox:disabled,
QDoubleSpinBox:disabled { border-color: transparent; color: %DISABLED_TEXT%; }
QComboBox { combobox-popup: 0; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(:/ui/drop_down_arrow.png); width: 12px; height: 12px; }
QComboBox::down-arrow:disabled { image: url(:/ui/drop_down_arrow_disabled.png); }
QComboBox QAbstractItemView {
    background: %SURFACE%; color: %ON_SURFACE%; border: 1px solid %OUTLINE_VARIANT%;
    selection-background-color: %PRIMARY_TINT%; selection-color: %ON_SURFACE%; outline: none;
    padding: 4px 0;
}
QComboBox QAbstractItemView::item { padding: 6px 12px; }

QFrame[role="card"] { background: %SURFACE%; border: none; border-radius: %CARD_RADIUS%px; }
QFrame[role="card"][clickable="true"], QFrame[role="card"][listEntry="true"] { border: 2px solid transparent; }
QFrame[role="card"][clickable="true"]:hover { background: %SURFACE_HOVER%; }
QLabel#tileTitle { color: %ON_SURFACE%; font-size: 15px; font-weight: 600; }
QLabel#tileSubtitle { color: %ON_SURFACE_VARIANT%; font-size: 13px; }

QMenu { background: %SURFACE%; color: %ON_SURFACE%; border: 1px solid %OUTLINE_VARIANT%; padding: 6px 0; }
QMenu::item { padding: 14px 24px; }
QMenu::item:selected { background: %PRIMARY_TINT%; }

QListView, QTableView {
    background: %SURFACE%; color: %ON_SURFACE%; border: none; border-radius: %CARD_RADIUS%px;
    selection-background-color: %PRIMARY_TINT%; selection-color: %ON_SURFACE%; outline: none;
    gridline-color: %DIVIDER%;
}
QListView[role="cards"], QListView[role="checkList"] { background: transparent; border-radius: 0; }
QHeaderView { background: transparent; border: none; }
QHeaderView::section {
    background: %SURFACE%; color: %ON_SURFACE_VARIANT%; border: none; border-bottom: 1px solid %DIVIDER%;
    padding: 12px 16px; font-weight: 600;
}
QFrame[role="divider"] { background: %DIVIDER%; border: none; }
[role="chip"] {
    background: %SURFACE%; color: %ON_SURFACE%; border: 1px solid %OUTLINE_VARIANT%;
    border-radius: %CHIP_RADIUS%px; padding: 6px 12px;
}
[role="chip"]:checked {
    background: %SECONDARY_CONTAINER%; color: %ON_SECONDARY_CONTAINER%; border-color: %SECONDARY_CONTAINER%;
}

QFrame#appBar { background: %BACKGROUND%; }
QLabel#appBarTitle { color: %APPBAR_TEXT%; font-size: 19px; font-weight: 800; }
QFrame#sidePanel { background: %SURFACE%; }
QLabel#brandName { color: %SECONDARY%; font-weight: bold; font-size: 18px; }
QLabel#shellFooter { color: %ON_SURFACE_VARIANT%; font-size: 11px; }
QFrame#reviewBanner { background: %SECONDARY_CONTAINER%; }
QFrame#reviewBanner QLabel { color: %ON_SECONDARY_CONTAINER%; }
QFrame#snackBar { background: %INVERSE%; border-radius: 6px; }
QFrame#snackBar QLabel { color: %ON_INVERSE%; }

QLabel#launcherTitle { color: %ON_SURFACE%; font-size: 24px; font-weight: bold; }
QLabel#dialogTitle { color: %ON_SURFACE%; font-size: 20px; font-weight: 600; }
QLabel#pageTitle { color: %APPBAR_TEXT%; font-size: 22px; font-weight: 800; }
QLabel[role="fieldLabel"] { color: %ON_SURFACE_VARIANT%; font-size: 12px; }
QLabel[role="note"] { color: %ON_SURFACE_VARIANT%; }
QLabel[role="smallNote"] { color: %ON_SURFACE_VARIANT%; font-size: 12px; }
QLabel[role="emptyText"] { color: %ON_SURFACE_VARIANT%; }
QLabel[role="error"] { color: %ERROR%; }
QLabel[role="sectionTitle"] { color: %ON_SURFACE%; font-size: 16px; font-weight: 600; }

QTabWidget::pane { border: none; }
QTabBar::tab {
    background: transparent; color: %ON_SURFACE_VARIANT%; border: none;
    border-bottom: 2px solid transparent; padding: 12px 20px; font-weight: 600;
}
QTabBar::tab:selected { color: %PRIMARY%; border-bottom: 2px solid %PRIMARY%; }
QTabBar::tab:hover { background: %PRIMARY_TINT%; }

/* The keyboard's mark: a ring in the place of the border, the size kept, and no dotted rectangle
   inside it. */
QPushButton, QTabBar, QCheckBox, QRadioButton { outline: none; }
QPushButton[keyFocus="true"]:focus {
    border: 2px solid %FOCUS_RING%; padding: %RING_PAD_V%px %RING_PAD_H%px;
}
QPushButton[variant="outlined"][keyFocus="true"]:focus {
    border: 2px solid %FOCUS_RING%; padding: %RING_PAD_V_OUTLINED%px %RING_PAD_H_OUTLINED%px;
}
QPushButton[variant="text"][keyFocus="true"]:focus { padding: 6px 10px; }
QPushButton[variant="fab"][keyFocus="true"]:focus { padding: 14px 18px; }
QToolButton[keyFocus="true"]:focus { border: 2px solid %FOCUS_RING%; padding: 6px; }
[role="chip"][keyFocus="true"]:focus { border: 2px solid %FOCUS_RING%; padding: 5px 11px; }
QFrame[role="card"][keyFocus="true"]:focus { border: 2px solid %FOCUS_RING%; }
QTabBar::tab:selected:focus { border: 2px solid %FOCUS_RING%; }
QLabel#placeholderMessage { border: 2px solid transparent; border-radius: 8px; padding: 8px; }
QLabel#placeholderMessage[keyFocus="true"]:focus { border-color: %FOCUS_RING%; }
QCheckBox, QRadioButton { border: 2px solid transparent; border-radius: 8px; padding: 2px 4px; }
QCheckBox[keyFocus="true"]:focus, QRadioButton[keyFocus="true"]:focus { border-color: %FOCUS_RING%; }
)"_s;
    // Both percent signs belong to the key, so %PRIMARY% matches neither %PRIMARY_HOVER% nor
    // %ON_PRIMARY% and the order of entries is free. With a vertical padding of 14, a plain
    // focused button gets a 2 px border and 12 px of padding, again 14; an outlined one goes from
    // 1 + 14 to 2 + 13, again 15.
    const QList<std::pair<QString, QString>> values = {
        {u"%PRIMARY_HOVER%"_s, css(primary.lighter(108))},
        {u"%PRIMARY_PRESSED%"_s, css(primary.darker(110))},
        {u"%PRIMARY_TINT%"_s, css(withAlpha(primary, 0.08))},
        {u"%SURFACE_HOVER%"_s, css(QColor(0xFC, 0xF7, 0xF9))},  // the primary at 4 % over the surface
        {u"%PRIMARY%"_s, primaryCss},
        {u"%ON_PRIMARY%"_s, css(onPrimary)},
        {u"%PRIMARY_CONTAINER%"_s, css(primaryContainer)},
        {u"%ON_PRIMARY_CONTAINER%"_s, css(onPrimaryContainer)},
        {u"%SECONDARY_CONTAINER%"_s, css(secondaryContainer)},
        {u"%ON_SECONDARY_CONTAINER%"_s, css(onSecondaryContainer)},
        {u"%SECONDARY%"_s, css(secondary)},
        {u"%SURFACE%"_s, css(surface)},
        {u"%BACKGROUND%"_s, css(background)},
        {u"%APPBAR_TEXT%"_s, css(appBarText)},
        {u"%ON_SURFACE_VARIANT%"_s, css(onSurfaceVariant)},
        {u"%ON_SURFACE%"_s, css(onSurface)},
        {u"%OUTLINE_VARIANT%"_s, css(outlineVariant)},
        {u"%OUTLINE%"_s, css(outline)},
        {u"%SCROLL_HANDLE%"_s, css(withAlpha(onSurface, 0.25))},
        {u"%DIVIDER%"_s, css(withAlpha(outlineVariant, 0.65))},
        {u"%DISABLED_FILL%"_s, css(withAlpha(onSurface, 0.12))},
        {u"%DISABLED_TEXT%"_s, css(withAlpha(onSurface, 0.38))},
        {u"%ERROR%"_s, css(error)},
        {u"%INVERSE%"_s, css(inverseSurface)},
        {u"%ON_INVERSE%"_s, css(onInverseSurface)},
        {u"%BTN_RADIUS%"_s, QString::number(buttonRadius)},
        {u"%BTN_PAD_V%"_s, QString::number(buttonPaddingVertical)},
        {u"%BTN_PAD_H%"_s, QString::number(buttonPaddingHorizontal)},
        // The focus ring takes the room of the border it replaces: the button keeps its size.
        {u"%RING_PAD_V%"_s, QString::number(buttonPaddingVertical - 2)},
        {u"%RING_PAD_H%"_s, QString::number(buttonPaddingHorizontal - 2)},
        {u"%RING_PAD_V_OUTLINED%"_s, QString::number(buttonPaddingVertical - 1)},
        {u"%RING_PAD_H_OUTLINED%"_s, QString::number(buttonPaddingHorizontal - 1)},
        {u"%FOCUS_RING%"_s, css(focusRing)},
        {u"%FIELD_RADIUS%"_s, QString::number(fieldRadius)},
        {u"%CARD_RADIUS%"_s, QString::number(cardRadius)},
        {u"%CHIP_RADIUS%"_s, QString::number(chipRadius)},
    };
    // Each pass replaces every occurrence of its key. The values hold no percent sign, so text
    // already filled in cannot be taken for a marker by a later pass.
    for (const auto& [key, value] : values) {
        sheet.replace(key, value);
    }
    return sheet;
}

// The proxy takes ownership of the Fusion style it wraps and passes on to it whatever this class
// does not override.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(u"Fusion"_s)) {}

// The base style goes first, so the alignment is applied to a widget it has already prepared. One
// widget can come through here more than once, since repolish() asks for polishing again.
void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    alignTextToStart(widget);
}

void AppTheme::apply() const {
    // Stands before the early return, so it runs on each call, also for a theme already in force.
    installKeyboardPolicy();
    // The local app root applies the theme the launcher already runs under: nothing to redo.
    if (g_current == this) {
        return;
    }
    // Before the font is set, so that the Vazirmatn family it names can be found in the font
    // database by the time widgets resolve it.
    loadBundledFonts();
    if (!qobject_cast<AppStyle*>(QApplication::style())) {
        // QApplication takes ownership of the style, so nothing here deletes it.
        QApplication::setStyle(new AppStyle);
    }
    // Applies to both modes. Widgets that set no direction of their own follow it, and painting
    // code that places things from the start edge then counts from the right.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setPalette(palette());
    QApplication::setFont(font());
    // Setting the sheet polishes the widgets that already exist, a costly step in a large window.
    // Coming after the palette and the font, it finds both in place.
    qApp->setStyleSheet(styleSheet());
    // Recorded once everything is installed. Until this line current() still answers the former
    // theme, also to code that runs while widgets are being polished.
    g_current = this;
}

// The initialiser of a function's static runs once, so later calls cost nothing and no face is
// registered twice.
void loadBundledFonts() {
    static const bool loaded = [] {
        // Each name completes a resource path, such as :/fonts/Vazirmatn-Bold.ttf, so a face added
        // here needs a file of that name among the resources.
        for (const auto* face : {"Regular", "Medium", "Bold", "ExtraBold"}) {
            QFontDatabase::addApplicationFont(u":/fonts/Vazirmatn-%1.ttf"_s.arg(QLatin1String(face)));
        }
        // The value says nothing about success; it only gives the static something to hold.
        return true;
    }();
    Q_UNUSED(loaded);
}

// Returns at once; the work happens later in the event loop of context's thread. The drawn images
// are thrown away: what stays is the glyphs Qt has cached.
void warmFontsWhileIdle(QObject* context) {
    // Each letter alone and joined (its four forms), both kinds of digit, Latin letters and the signs
    // the texts use.
    static const QString sample =
        u"ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیآئؤءأۀ ا ب پ ت ث ج چ ح خ د ذ ر ز ژ س ش ص ض ط "
        u"ظ ع غ ف ق ک گ ل م ن و ه ی ۰۱۲۳۴۵۶۷۸۹ 0123456789 ABCXYZabcxyz ،؛٪•—:()/+-"_s;
    // The weights and pixel sizes the style sheet and the screens set.
    static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold,
                                                QFont::ExtraBold};
    // Covers the font sizes named in the style sheet plus the theme's own 14. A size missing here
    // still works, but its glyphs are made when first shown.
    static constexpr int sizes[] = {11, 12, 13, 14, 15, 16, 18, 19, 20, 22, 24};
    // 5 weights by 11 sizes make 55 steps. Taken from the arrays, it follows when either one
    // grows.
    constexpr int steps = int(std::size(weights) * std::size(sizes));
    // Owned by context: if that is destroyed midway, the timer goes with it and the remaining
    // steps are dropped.
    auto* timer = new QTimer(context);
    // Shared because this function has returned before the first step runs; the copy held by the
    // connected lambda keeps the counter alive between steps.
    auto next = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, next] {
        const int step = (*next)++;
        if (step >= steps) {
            // Not deleted directly, because this code runs inside the timer's own signal. Should
            // it fire once more first, the counter is already past the end and this branch is
            // taken again.
            timer->deleteLater();
            return;
        }
        // Read anew at each step, so a theme applied midway is the one the remaining steps warm.
        QFont font = AppTheme::current().font();
        // The quotient picks the weight and the remainder the size, so the sizes of one weight are
        // done before the next weight begins. Step 25 gives 25 / 11 = 2, DemiBold, and 25 % 11 =
        // 3, 14 px.
        font.setWeight(weights[step / int(std::size(sizes))]);
        font.setPixelSize(sizes[step % int(std::size(sizes))]);
        // Drawn, so that the glyphs are rasterised as well as shaped.
        QImage image(1200, 40, QImage::Format_ARGB32_Premultiplied);
        // Declared after the image, so it is destroyed first; a painter must end before the image
        // it draws on goes.
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, sample);
    });
    // An interval of zero fires once the pending events have been handled, so input and painting
    // get their turn between two steps.
    timer->start(0);
}

// Changing a property alone does not make Qt match selectors such as [keyFocus="true"] again;
// taking the style off and putting it back does. The widget must not be null, and only it is
// passed to the style, not its children.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Asks for a repaint on a later turn of the event loop, so several calls in a row are painted
    // together.
    widget->update();
}
