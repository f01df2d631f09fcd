/*
 * Every call, blocking or not, goes through invokeAsync, which runs dispatch to check the
 * arguments, look up the slot in kSlots and ask the back end. Bad input is reported by throwing
 * through fail(), and invokeAsync turns whatever is thrown, before or after the back end answers,
 * into the same platform error. An empty optional from dispatch means that no method matched and
 * gets a reply of its own.
 */
#include "platform/channel_dispatcher.h"

#include <QVariantMap>
#include <array>

#include "core/app_error.h"
#include "platform/balloon_sink.h"

namespace {
// The first name is what callers ask for, the second goes to the back end with it. The portable
// back end uses the second as its keyring key, so changing one leaves values already stored there
// out of reach.
const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> kSlots = {{
    {QLatin1StringView("cloud"), QLatin1StringView("Cloud")},
    {QLatin1StringView("cloud-stage"), QLatin1StringView("CloudStage")},
    {QLatin1StringView("backup-account"), QLatin1StringView("BackupAccount")},
    {QLatin1StringView("command-pending"), QLatin1StringView("CommandPending")},
}};

[[noreturn]] void fail() {
    throw nativePlatformError();
}

QVariantMap argumentMap(const QVariant& arguments) {
    // toMap() gives an empty map for a type it cannot convert, so the type is tested first to make
    // that an error.
    if (arguments.typeId() == QMetaType::QVariantMap || arguments.typeId() == QMetaType::QVariantHash) {
        return arguments.toMap();
    }
    fail();
}

QString textArgument(const QVariantMap& arguments, const QString& key) {
    const auto found = arguments.constFind(key);
    // Other types are refused, not converted: toString() would quietly turn the number 5 into a
    // text.
    if (found == arguments.constEnd() || found->typeId() != QMetaType::QString) {
        fail();
    }
    return found->toString();
}

ProtectedSlot slotArgument(const QVariantMap& arguments) {
    const auto slot = ChannelDispatcher::protectedSlot(textArgument(arguments, QStringLiteral("slot")));
    if (!slot) {
        fail();
    }
    return *slot;
}

// A balloon text must be 1 to 9,999 units long; what the balloon shows is cut to its buffer.
QString balloonText(const QVariantMap& arguments, const QString& key, qsizetype shownUnits) {
    const QString text = textArgument(arguments, key);
    if (text.isEmpty() || text.size() > ChannelDispatcher::kMaxBalloonUnits) {
        fail();
    }
    return text.left(shownUnits);
}
}  // namespace

std::optional<ProtectedSlot> ChannelDispatcher::protectedSlot(const QString& name) {
    // The comparison is exact, case included: "cloud" is found, "Cloud" is not.
    for (const auto& [slot, valueName] : kSlots) {
        if (name == slot) {
            return ProtectedSlot{slot, valueName};
        }
    }
    return std::nullopt;
}

QVariant ChannelDispatcher::invokeMethod(const QString& method, const QVariant& arguments) {
    // result() blocks until the future finishes and rethrows an error kept in it. Calling this on
    // the thread that has to finish the future would wait forever.
    return invokeAsync(method, arguments).result();
}

QFuture<QVariant> ChannelDispatcher::invokeAsync(const QString& method, const QVariant& arguments) {
    std::optional<QFuture<QVariant>> reply;
    try {
        reply = dispatch(method, arguments);
    } catch (...) {
        // One reply for every failure: callers tell failures apart only by the method they called.
        return QtFuture::makeExceptionalFuture<QVariant>(std::make_exception_ptr(nativePlatformError()));
    }
    if (!reply) {
        return QtFuture::makeExceptionalFuture<QVariant>(
            std::make_exception_ptr(nativeNotImplemented(method)));
    }
    // A back end's later failure is that same reply.
    return reply->onFailed([]() -> QVariant { fail(); });
}

std::optional<QFuture<QVariant>> ChannelDispatcher::dispatch(const QString& method,
                                                             const QVariant& arguments) {
    if (method == QLatin1String("machineId")) {
        const QString id = m_backend.machineId();
        if (id.isEmpty()) {
            fail();
        }
        return QtFuture::makeReadyFuture(QVariant(id));
    }
    // machineId is answered above this check and so takes any arguments. An unknown method called
    // without a map fails here with the platform error and never reaches the not-implemented
    // reply.
    const QVariantMap map = argumentMap(arguments);
    if (method == QLatin1String("read")) {
        return m_backend.readStored(slotArgument(map)).then([](std::optional<QByteArray> stored) {
            if (!stored) {
                // An invalid QVariant is the null reply for an empty slot, distinct from a stored
                // empty text.
                return QVariant();
            }
            // The back ends keep the text itself, so an empty value is an empty text written earlier.
            if (stored->size() > kMaxStoredBytes) {
                fail();
            }
            return QVariant(QString::fromUtf8(*stored));
        });
    }
    if (method == QLatin1String("notify")) {
        // Without a sink the answer is false before the texts are looked at, so even a missing
        // title is no error then.
        if (!m_balloons) {
            return QtFuture::makeReadyFuture(QVariant(false));
        }
        const QString title = balloonText(map, QStringLiteral("title"), kShownTitleUnits);
        const QString body = balloonText(map, QStringLiteral("body"), kShownBodyUnits);
        return QtFuture::makeReadyFuture(QVariant(m_balloons->showBalloon(title, body)));
    }
    if (method == QLatin1String("write")) {
        // The limit counts UTF-8 bytes, not characters: 16,000 two-byte letters make 32,000 bytes
        // and pass, one more is refused.
        const QByteArray value = textArgument(map, QStringLiteral("value")).toUtf8();
        if (value.size() > kMaxWrittenBytes) {
            fail();
        }
        // The true is produced only after the back end's future succeeds; a failure skips this
        // step and reaches onFailed in invokeAsync.
        return m_backend.writeStored(slotArgument(map), value).then([] { return QVariant(true); });
    }
    return std::nullopt;
}
