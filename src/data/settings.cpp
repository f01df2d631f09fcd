// The settings store: one text value per key in app_settings.
#include <QStringList>
#include <algorithm>

#include "core/app_error.h"
#include "core/money_limit.h"
#include "data/app_database.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"

namespace {

// A stored whole number, or the fallback when it is absent or unreadable.
qint64 wholeNumber(const std::optional<QString>& stored, qint64 fallback) {
    if (!stored) {
        return fallback;
    }
    bool ok = false;
    const qint64 parsed = stored->toLongLong(&ok);
    // The ok flag tells a stored "0" from a failed parse, which also returns 0: "0" stays 0, while
    // "12a" gives the fallback.
    return ok ? parsed : fallback;
}

Row settingRow(const QString& key, const QString& value) {
    return Row::of({{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
}

}  // namespace

std::optional<QString> SalonSettings::setting(const QString& key) {
    const Rows rows =
        database()->rawQuery(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"), {key});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rowText(rows.first(), u"value");
}

QHash<QString, QString> SalonSettings::settingsFor(const QStringList& keys) {
    QHash<QString, QString> found;
    // No keys means no query at all; the list would otherwise come out as IN ().
    if (keys.isEmpty()) {
        return found;
    }
    QStringList marks;
    QVariantList arguments;
    for (const QString& key : keys) {
        // One mark goes with one argument, so the two lists stay in step: three keys give IN
        // (?,?,?) and three bound values. The keys themselves are never part of the SQL text.
        marks << QStringLiteral("?");
        arguments << key;
    }
    const Rows rows =
        database()->rawQuery(QStringLiteral("SELECT key, value FROM app_settings WHERE key IN (") +
                                 marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                             arguments);
    for (const Row& row : rows) {
        found.insert(rowText(row, u"key"), rowText(row, u"value"));
    }
    return found;
}

void SalonSettings::saveSetting(const QString& key, const QString& value) {
    // In shared-account mode a single value takes the upsert of saveSettings(), which leaves an
    // equal value alone. The Replace insert below writes the row again even when the text is the
    // same.
    if (mode() == AppMode::SharedAccount) {
        saveSettings({{key, value}});
        return;
    }
    database()->insert(QStringLiteral("app_settings"), settingRow(key, value), ConflictAlgorithm::Replace);
}

// A new key is inserted and an existing one goes to DO UPDATE. Its IS NOT also compares nulls, so
// a stored null is still replaced by a text, where <> would skip it.
void SalonSettings::saveSettings(const QList<std::pair<QString, QString>>& entries) {
    // An empty list would leave VALUES without a row, which is not valid SQL.
    if (entries.isEmpty()) {
        return;
    }
    QStringList rows;
    QVariantList arguments;
    for (const auto& [key, value] : entries) {
        // Each entry adds one (?,?) and two arguments, key before value: two entries give VALUES
        // (?,?),(?,?) with four bound values.
        rows << QStringLiteral("(?,?)");
        arguments << key << value;
    }
    // Unchanged values are not written, so the shared server sees no change for them.
    database()->rawInsert(QStringLiteral("INSERT INTO app_settings(key,value) VALUES ") +
                              rows.join(QLatin1Char(',')) +
                              QStringLiteral(" ON CONFLICT(key) DO UPDATE SET value=excluded.value "
                                             "WHERE app_settings.value IS NOT excluded.value"),
                          arguments);
}

Row SalonSettings::businessHours() {
    // The defaults go in first and the stored rows are laid over them by key, so a key without a
    // row keeps its default. Stored texts pass through unparsed; openingHoursOf() handles the ones
    // that are not numbers.
    Row hours = Row::of({{QStringLiteral("opening_hour"), QStringLiteral("9")},
                         {QStringLiteral("closing_hour"), QStringLiteral("21")},
                         {QStringLiteral("closed_weekdays"), QString()}});
    const Rows stored = database()->rawQuery(
        QStringLiteral("SELECT key, value FROM app_settings "
                       "WHERE key IN ('opening_hour','closing_hour','closed_weekdays')"));
    for (const Row& row : stored) {
        hours.insert(rowText(row, u"key"), rowText(row, u"value"));
    }
    return hours;
}

// Each hour falls back on its own: "10" beside an unreadable closing text gives 10 and 21. The
// order of the two is not checked here, only when they are saved.
std::pair<int, int> openingHoursOf(const Row& hours) {
    const auto wholeHour = [&hours](QStringView key, int fallback) {
        bool ok = false;
        const int hour = rowText(hours, key).toInt(&ok);
        return ok ? hour : fallback;
    };
    return {wholeHour(BusinessHoursColumn::openingHour, 9), wholeHour(BusinessHoursColumn::closingHour, 21)};
}

void checkBusinessHours(int openingHour, int closingHour) {
    checkBound(kOpeningHour, qint64(openingHour));
    checkBound(kClosingHour, qint64(closingHour));
    // Each hour has passed its own bound by now, so only the order is left to check. Equal hours
    // are refused as well: 9 to 9 fails just as 21 to 9 does.
    if (closingHour <= openingHour) {
        throw AppError::argument(QString::fromUtf16(kOpeningHour.refusal));
    }
}

void SalonSettings::saveBusinessHours(int openingHour, int closingHour, const QSet<int>& closedWeekdays) {
    checkBusinessHours(openingHour, closingHour);
    // A QSet has no fixed order, so the days are sorted to make the stored text depend only on the
    // chosen days: 5 and 1 are stored as "1,5". An empty set gives an empty text.
    QList<int> days = closedWeekdays.values();
    std::sort(days.begin(), days.end());
    QStringList dayTexts;
    for (const int day : days) {
        dayTexts << QString::number(day);
    }
    // The three rows share one transaction, so a failure cannot leave a new opening hour beside an
    // old closing hour.
    database()->transaction([&](SqlExecutor& txn) {
        const QString table = QStringLiteral("app_settings");
        txn.insert(table, settingRow(QStringLiteral("opening_hour"), QString::number(openingHour)),
                   ConflictAlgorithm::Replace);
        txn.insert(table, settingRow(QStringLiteral("closing_hour"), QString::number(closingHour)),
                   ConflictAlgorithm::Replace);
        txn.insert(table, settingRow(QStringLiteral("closed_weekdays"), dayTexts.join(QLatin1Char(','))),
                   ConflictAlgorithm::Replace);
    });
}

// Reads through the executor it is given, so code inside a transaction can pass its own; a
// statement on the database itself would be refused there. loyaltySettings() passes the database.
Row loyaltySettingsOn(SqlExecutor& db) {
    const auto stored = [&db](const QString& key) -> std::optional<QString> {
        const Rows rows =
            db.rawQuery(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"), {key});
        return rows.isEmpty() ? std::nullopt : std::optional(rowText(rows.first(), u"value"));
    };
    // Unlike businessHours(), this row holds whole numbers, not texts. Nothing is checked here: a
    // stored point value of "0" comes out as 0, and it takes checkLoyaltyPointValue() to refuse
    // it.
    return Row::of(
        {{QStringLiteral("spend"), wholeNumber(stored(QStringLiteral("loyalty_spend_per_point")), 100000)},
         {QStringLiteral("value"), wholeNumber(stored(QStringLiteral("loyalty_point_value")), 1000)}});
}

Row SalonSettings::loyaltySettings() {
    const auto db = database();
    return loyaltySettingsOn(*db);
}

QString pointValueRefusal() {
    return QStringLiteral(
        "ارزش هر امتیاز باشگاه مشتریان باید بیشتر از صفر باشد؛ "
        "آن را در تنظیمات باشگاه مشتریان اصلاح کنید.");
}

void checkLoyaltyPointValue(qint64 pointValue) {
    if (pointValue <= 0) {
        throw AppError::state(pointValueRefusal());
    }
}

void checkLoyaltySettings(qint64 spendPerPoint, qint64 pointValue) {
    // This runs before the bounds so that a value of 0 or less gets the state error, whose text
    // points to the club settings, rather than the general bounds error.
    checkLoyaltyPointValue(pointValue);
    checkBound(kPointValue, pointValue);
    checkBound(kSpendPerPoint, spendPerPoint);
}

void SalonSettings::saveLoyaltySettings(qint64 spendPerPoint, qint64 pointValue) {
    checkLoyaltySettings(spendPerPoint, pointValue);
    // Two statements without a transaction: a failing second one leaves the first written.
    const auto db = database();
    db->insert(QStringLiteral("app_settings"),
               settingRow(QStringLiteral("loyalty_spend_per_point"), QString::number(spendPerPoint)),
               ConflictAlgorithm::Replace);
    db->insert(QStringLiteral("app_settings"),
               settingRow(QStringLiteral("loyalty_point_value"), QString::number(pointValue)),
               ConflictAlgorithm::Replace);
}
