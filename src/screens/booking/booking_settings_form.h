#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "core/json.h"
#include "services/booking_sync_settings.h"

// What the online-booking page edits: the sixteen booking_* settings as the form holds them, how
// stored settings fill it, and the entries a save writes.
struct BookingSettingsForm {
    // The fourteen text fields as typed.
    QString slug;
    QString salonName;
    QString address;
    QString phone;
    QString instagram;
    QString telegram;
    QString whatsapp;
    QString website;
    QString siteLink;
    QString cardNumber;
    QString accountNumber;
    QString iban;
    QString accountHolder;
    QString deposit;

    QString provinceCode;  // empty: none chosen
    QString cityCode;
    bool enabled = false;
    bool allServices = false;
    bool payCard = true;
    bool payBank = true;
    bool payGateway = false;
    QList<qint64> selectedIds;  // insertion order, each once
    qint64 cancelMinutes = 120;

    bool operator==(const BookingSettingsForm&) const = default;

    // The form as the stored settings fill it, given the active services' ids in their order. A
    // stored service list with a part that is not a whole number fails with AppError::format.
    static BookingSettingsForm fromSettings(const BookingSettings& settings, const QList<qint64>& activeIds);

    // The sixteen settings a save writes, booking_public_profile first.
    QList<std::pair<QString, QString>> entries() const;

    // Whether the province and city the booking site lists the salon under are set, or not needed.
    bool placed() const { return !enabled || (!provinceCode.isEmpty() && !cityCode.isEmpty()); }
    // The sentence that stops the save-and-sync, or nothing when the form may be sent.
    std::optional<QString> syncRefusal() const;
};

// The link id the form stores: trimmed, in small letters, everything outside a-z, 0-9 and "-" deleted.
QString cleanSlug(const QString& typed);

// The deposit a save stores: the typed number in ASCII digits ("0" when empty), or the text as
// typed when it does not read as a whole toman amount (the save-and-sync refuses it).
QString storedDeposit(const QString& typed);

// The salon's booking page on the booking pages' origin (empty when the installation has none).
QString workerLink(const QString& typedSlug);
// The page customers reach from the salon's own site: that link when it is a web address, else the
// direct link. Another scheme is never offered to a browser.
QString customerLink(const QString& siteLink, const QString& typedSlug);
// Whether text is an http or https address with a host.
bool isWebLink(const QString& text);

// The status line of the last successful sync.
QString syncStatusText(const std::optional<QString>& lastSync, const std::optional<QString>& lastResult);
// The stored review list: a JSON list, empty when absent or unreadable.
Json reviewList(const std::optional<QString>& stored);
