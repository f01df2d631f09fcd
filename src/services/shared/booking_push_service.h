#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class NativeChannel;

// The client of a native push service for booking alerts ("ir.domvar.beautysalon/push"). The runner
// of this program serves no such channel, so every call answers softly: no native side shows
// nothing, knows no token and was opened from no alert. Never fails towards its caller.
class BookingPushService {
public:
    static constexpr char kChannel[] = "ir.domvar.beautysalon/push";

    // channel: the native side, or nullptr where there is none (this program).
    explicit BookingPushService(NativeChannel* channel = nullptr) : m_channel(channel) {}

    // The client of the push channel in place (none in this program; tests put a fake).
    static BookingPushService running();
    static void setRunningChannel(NativeChannel* channel);

    // The event key without its device prefix, when it has one: every device of the salon forms the
    // same key for one event.
    static QString nativeEventKey(const QString& eventKey);
    // Lower-case hexadecimal SHA-256 of the native key: the only form keys cross the channel in.
    static QString eventHash(const QString& eventKey);

    // The native answer; nullopt when no native side answers (the caller alerts on the desktop),
    // false when it failed.
    std::optional<bool> show(const QStringList& eventKeys, const QString& title, const QString& body);
    bool wasShown(const QString& eventKey);
    void bindSalon(const QString& salonId);
    std::optional<QString> token();
    bool consumeOpenInbox();

private:
    NativeChannel* m_channel;
};

// The push channel as the program holds it: the native side behind it (none in this program) and
// the calls that side makes into the program, which the shared home page answers while it is
// shown. UI thread only.
class BookingPushChannel : public QObject {
    Q_OBJECT
public:
    static BookingPushChannel& instance();

    // The client over the native side.
    BookingPushService client() const { return BookingPushService(m_native); }
    void setNative(NativeChannel* native) { m_native = native; }
    // A call of the native side into the program ("tokenChanged"); answered with nothing.
    void receive(const QString& method, const QVariant& arguments = {}) { emit received(method, arguments); }

signals:
    void received(const QString& method, const QVariant& arguments);

private:
    NativeChannel* m_native = nullptr;
};
