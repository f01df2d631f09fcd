#pragma once

#include <QString>
#include <optional>

#include "core/json.h"

// An appointment's invoice as the shared account's server keeps it (SharedCommands::invoice): what
// a status change and a settlement are prepared against. The etag and epoch go back with the
// command, so the server refuses it when the invoice changed meanwhile.
struct SharedInvoice {
    QString status;    // the appointment's status now
    QString workType;  // its staff member's pay model
    qint64 paid = 0;
    qint64 debt = 0;
    qint64 points = 0;      // the customer's club points
    qint64 pointValue = 0;  // toman a point
    QString etag;
    // None when the read names none: the command then goes with the session's epoch.
    std::optional<QString> epoch;

    // The invoice read's result; amounts as whole numbers (a fraction cut off), absent members empty.
    static SharedInvoice of(const Json& result);
};
