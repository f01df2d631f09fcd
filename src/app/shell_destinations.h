#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "ui/icons.h"

class QWidget;

// The sections of the shell's side panel, in panel order; the first is the home page.
enum class ShellSection {
    Home,
    Appointments,
    Customers,
    ReceivePayment,
    Calendar,
    Services,
    Staff,
    Accounting,
    Stock,
    Reports,
    OnlineBooking,
    Advisor,
    Backup,
    Settings,
};

// One entry of the shell's side panel: its section, its label (also its tooltip), its icon and the
// function that builds a fresh screen for it, as a child of parent (null: a window of its own).
struct ShellDestination {
    ShellSection section;
    QString label;
    AppIconName icon;
    std::function<QWidget*(QWidget* parent)> build;
};

// The fourteen destinations in panel order, one per section.
const QList<ShellDestination>& shellDestinations();
const ShellDestination& shellDestination(ShellSection section);
