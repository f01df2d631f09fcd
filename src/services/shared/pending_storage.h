#pragma once

#include <QString>
#include <optional>

class NativeChannel;

// The outbox's record of unconfirmed commands, kept in the runner's protected slot
// "command-pending" (never as plain text on disk).
class PendingStorage {
public:
    explicit PendingStorage(NativeChannel& channel) : m_channel(channel) {}

    // The stored text; nullopt when nothing is stored.
    std::optional<QString> read();
    // Replaces the stored text; refuses unless the runner confirms the write.
    void write(const QString& text);

private:
    NativeChannel& m_channel;
};
