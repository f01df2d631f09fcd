#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "ui/icons.h"

class QWidget;

// One entry of the shell's side panel: its label (also its tooltip), its icon and the function
// that builds a fresh screen for it.
struct ShellDestination {
    QString label;
    AppIconName icon;
    std::function<QWidget*()> build;
};

// The fourteen destinations in panel order; the first is the home page.
const QList<ShellDestination>& shellDestinations();

// Index of the online-booking destination (the review banner opens it).
inline constexpr int kOnlineBookingDestination = 10;
