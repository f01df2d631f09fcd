#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// One start of the day's 30-minute booking grid, with the reason it cannot be booked (none when
// free). Immutable.
class BookingSlot {
public:
    explicit BookingSlot(QDateTime start, std::optional<QString> reason = std::nullopt)
        : m_start(std::move(start)), m_reason(std::move(reason)) {}

    const QDateTime& start() const { return m_start; }
    const std::optional<QString>& reason() const { return m_reason; }
    bool isFree() const { return !m_reason.has_value(); }

    friend bool operator==(const BookingSlot&, const BookingSlot&) = default;

private:
    QDateTime m_start;
    std::optional<QString> m_reason;
};
