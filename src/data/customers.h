#pragma once

#include <QString>

#include "core/row.h"

// The CRM notes of one customer as the profile's edit dialog hands them over.
struct CustomerCrmNotes {
    QString allergyNotes{};
    qint64 followupDays = 45;
    QString serviceNotes{};
};

// One customer's CRM figures: figures holds visits, last_visit, total_paid, service_total, debt,
// credit and followup_days; favorites up to three rows of title and cnt, most frequent first.
struct CustomerCrmSummary {
    Row figures{};
    Rows favorites{};
};
