#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QString>
#include <QStringList>

#include "core/app_mode.h"

// The application's style: Fusion, with every widget's text aligned to the start (right) edge
// whatever its first letter.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
};

// The light theme of one mode: colours, radii, paddings and fonts. Applied once for the whole
// application (style sheet, palette, font, right to left); screens set no colours of their own and
// mark their widgets with object names or the "role" property that the style sheet knows.
struct AppTheme {
    AppMode mode = AppMode::Local;

    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor tertiary;
    QColor surface;
    QColor background;  // pages and app bars
    QColor appBarText;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor error;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor focusRing;  // the keyboard's mark

    int cardRadius = 18;
    int buttonRadius = 14;
    int fieldRadius = 14;
    int chipRadius = 12;
    int buttonPaddingHorizontal = 18;
    int buttonPaddingVertical = 14;
    QStringList fontFamilies;  // first family wins; later ones cover missing glyphs
    int fontPixelSize = 14;

    // The light theme of a mode.
    static const AppTheme& light(AppMode mode);
    // The theme applied last (the local one before any is applied).
    static const AppTheme& current();

    QString styleSheet() const;
    QPalette palette() const;
    QFont font() const;

    // Makes this the application's theme: bundled fonts loaded, Fusion style, palette, font, style
    // sheet, right-to-left layout.
    void apply() const;
};

// Loads the bundled Vazirmatn faces into the font database (once).
void loadBundledFonts();

// Shapes and draws a line of every letter and digit in the theme's font at each weight and size the
// screens use, one a turn of the event loop until all are done or context goes: the first screen
// then finds the faces loaded and their glyphs made, a cost of milliseconds a face it would pay at
// once.
class QObject;
void warmFontsWhileIdle(QObject* context);

// Asks the style to re-read the style sheet after a dynamic property of the widget changed.
class QWidget;
void repolish(QWidget* widget);
