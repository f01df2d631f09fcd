#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "ui/icons.h"

class QWidget;

// One tile of the home page's module grid: its title, its icon and the function that builds the
// screen it opens.
struct HomeModule {
    QString title;
    AppIconName icon;
    std::function<QWidget*()> build;
};

// The module grid's tiles in grid order.
const QList<HomeModule>& homeModules();

// The tile titled title (the debt card opens the accounting tile's screen).
const HomeModule& homeModuleTitled(const QString& title);
