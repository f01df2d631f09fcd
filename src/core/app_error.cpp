/*
 * Builds the text of the application's errors and turns any exception into display text. The
 * constructor renders the text once for what(), and errorText prefers an AppError's own text().
 */
#include "core/app_error.h"

// m_what is rendered from the other members, so it must stay declared after them in the class.
// Keeping the bytes in the object makes the pointer from what() valid as long as the error lives.
AppError::AppError(Kind kind, QString message, QString code)
    : m_kind(kind), m_message(std::move(message)), m_code(std::move(code)), m_what(text().toUtf8()) {}

QString AppError::prefix(Kind kind) {
    switch (kind) {
        case Kind::Argument:
            return QStringLiteral("Invalid argument(s): ");
        case Kind::State:
            return QStringLiteral("Bad state: ");
        case Kind::Format:
            return QStringLiteral("FormatException: ");
        case Kind::Type:
            return QStringLiteral("TypeError: ");
        case Kind::Timeout:
            return QStringLiteral("TimeoutException: ");
        // Database, Platform and NotImplemented get their wrapping in text(); WebApi and Network
        // show the bare message.
        case Kind::Database:
        case Kind::WebApi:
        case Kind::Platform:
        case Kind::NotImplemented:
        case Kind::Network:
            break;
    }
    return {};
}

QString AppError::text() const {
    switch (m_kind) {
        case Kind::Database:
            return QStringLiteral("DatabaseException(") + m_message + QLatin1Char(')');
        case Kind::Platform:
            return QStringLiteral("PlatformException(%1, %2)").arg(m_code, m_message);
        case Kind::NotImplemented:
            return QStringLiteral("MissingPluginException(%1)").arg(m_message);
        default:
            return prefix(m_kind) + m_message;
    }
}

// Catch by reference before calling this: a copy sliced to std::exception would lose the AppError
// and its text.
QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) {
        return app->text();
    }
    return QString::fromUtf8(error.what());
}

// Case-sensitive and applied once: "Bad state: Bad state: x" keeps one prefix. Text without the
// prefix returns unchanged.
QString withoutLeading(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}
