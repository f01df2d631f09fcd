#pragma once

#include <QString>
#include <optional>

class NativeChannel;

// The outbox's record of unconfirmed commands, kept in the runner's protected slot
// "command-pending" (never as plain text on disk). Both calls wait for the runner's keyring: for the
// outbox's own thread, never the window's.
class PendingStorage {
public:
    explicit PendingStorage(NativeChannel& channel) : m_channel(channel) {}

    // The stored text; nullopt when nothing is stored.
    std::optional<QString> read();
    // Replaces the stored text; refuses unless the runner confirms the write (a keyring that failed or
    // never answered confirms nothing).
    void write(const QString& text);

private:
    NativeChannel& m_channel;
};
