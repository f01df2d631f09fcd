/*
 * Puts calls to a native push channel and turns a missing side or a failure into a quiet answer.
 * ask() keeps the two apart, nullopt for no side and an exception for a failure, and each public
 * call catches the exception and picks its own fallback. Event keys leave as hashes of their
 * device-free form, so show and wasShown name an event alike. BookingPushChannel holds the native
 * side, and running() copies its pointer: a client made earlier keeps the old one.
 */
#include "services/shared/booking_push_service.h"

#include <QCryptographicHash>
#include <QVariantMap>

#include "core/app_error.h"
#include "platform/native_channel.h"

namespace {

// The call's answer, or nullopt for no native side; any other failure is thrown on.
std::optional<QVariant> ask(NativeChannel* channel, const QString& method, const QVariant& arguments = {}) {
    if (!channel) {
        return std::nullopt;
    }
    try {
        return channel->invokeMethod(method, arguments);
    } catch (const AppError& error) {
        if (error.kind() == AppError::Kind::NotImplemented) {
            return std::nullopt;
        }
        throw;
    }
}

// Insists on a real Boolean, since toBool() would also accept the number 1 or the text "true".
bool isTrue(const std::optional<QVariant>& answer) {
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

}  // namespace

BookingPushService BookingPushService::running() {
    return BookingPushChannel::instance().client();
}

void BookingPushService::setRunningChannel(NativeChannel* channel) {
    BookingPushChannel::instance().setNative(channel);
}

// Created at the first call and never deleted, so the reference stays valid even while other
// statics are destroyed at exit.
BookingPushChannel& BookingPushChannel::instance() {
    static BookingPushChannel* const channel = new BookingPushChannel;
    return *channel;
}

// "d1|s1|booking|7" becomes "s1|booking|7". That result has three parts, so passing it in again
// leaves it unchanged.
QString BookingPushService::nativeEventKey(const QString& eventKey) {
    const QStringList parts = eventKey.split(QLatin1Char('|'));
    if (parts.size() > 3 && (parts[2] == QLatin1String("booking") || parts[2] == QLatin1String("payment"))) {
        return parts.mid(1).join(QLatin1Char('|'));
    }
    return eventKey;
}

QString BookingPushService::eventHash(const QString& eventKey) {
    return QString::fromLatin1(
        QCryptographicHash::hash(nativeEventKey(eventKey).toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<bool> BookingPushService::show(const QStringList& eventKeys, const QString& title,
                                             const QString& body) {
    QStringList hashes;
    for (const QString& key : eventKeys) {
        hashes << eventHash(key);
    }
    try {
        const auto answer = ask(m_channel, QStringLiteral("showBooking"),
                                QVariantMap{{QStringLiteral("keys"), hashes},
                                            {QStringLiteral("title"), title},
                                            {QStringLiteral("body"), body}});
        // An empty answer counts as no native side, as does one that is not a Boolean below. False
        // therefore means that the side said false or that the call threw.
        if (!answer || !answer->isValid() || answer->isNull()) {
            return std::nullopt;
        }
        return answer->typeId() == QMetaType::Bool ? std::optional<bool>(answer->toBool()) : std::nullopt;
    } catch (const std::exception&) {
        return false;
    }
}

// No side and a failed call both read as not shown.
bool BookingPushService::wasShown(const QString& eventKey) {
    try {
        return isTrue(ask(m_channel, QStringLiteral("wasShown"), QVariantMap{{QStringLiteral("key"), eventHash(eventKey)}}));
    } catch (const std::exception&) {
        return false;
    }
}

void BookingPushService::bindSalon(const QString& salonId) {
    try {
        ask(m_channel, QStringLiteral("bindSalon"), QVariantMap{{QStringLiteral("salon_id"), salonId}});
    } catch (const std::exception&) {
        // A salon that is not bound gets its alerts on the desktop.
    }
}

std::optional<QString> BookingPushService::token() {
    try {
        const auto answer = ask(m_channel, QStringLiteral("status"));
        if (!answer) {
            return std::nullopt;
        }
        // An answer that is not a map converts to an empty one and so yields no token.
        const QVariant token = answer->toMap().value(QStringLiteral("token"));
        if (!token.isValid() || token.isNull() || token.toString().isEmpty()) {
            return std::nullopt;
        }
        return token.toString();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool BookingPushService::consumeOpenInbox() {
    try {
        return isTrue(ask(m_channel, QStringLiteral("consumeOpenInbox")));
    } catch (const std::exception&) {
        return false;
    }
}
