#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/row.h"

// A customer as the customers table holds it. Immutable once made.
class Customer {
public:
    // createdAt defaults to Clock::now() at construction.
    Customer(QString name, QString phone, QString note, std::optional<qint64> id = std::nullopt,
             std::optional<QDateTime> createdAt = std::nullopt);

    // Raises AppError::type when name or created_at is missing or not text, or id, phone or note
    // is of the wrong type; AppError::format when created_at is not an ISO-8601 date-time. A null
    // or missing phone or note reads as empty text.
    static Customer fromMap(const Row& row);
    // The same from a result row as it comes (a long list reads its customers so).
    static Customer fromRow(const RowCursor& row);
    // Keys id, name, phone, note, created_at in this order; id is null when absent.
    Row toMap() const;

    std::optional<qint64> id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& phone() const { return m_phone; }
    const QString& note() const { return m_note; }
    const QDateTime& createdAt() const { return m_createdAt; }

    friend bool operator==(const Customer&, const Customer&) = default;

private:
    std::optional<qint64> m_id;
    QString m_name;
    QString m_phone;
    QString m_note;
    QDateTime m_createdAt;
};

// Only Qt values and an optional integer: a growing list moves records by memory.
Q_DECLARE_TYPEINFO(Customer, Q_RELOCATABLE_TYPE);

// A service of the catalogue: price in whole toman, duration in minutes.
class SalonService {
public:
    SalonService(QString title, QString category, qint64 price, qint64 durationMinutes, bool active,
                 std::optional<qint64> id = std::nullopt);

    // Raises AppError::type when title or category is missing or not text, price or
    // duration_minutes is missing or not an integer, or id is neither an integer nor null.
    // Active only when active equals 1; any other value, null included, reads as inactive.
    static SalonService fromMap(const Row& row);
    // Keys id, title, category, price, duration_minutes, active in this order; active 1 or 0.
    Row toMap() const;

    std::optional<qint64> id() const { return m_id; }
    const QString& title() const { return m_title; }
    const QString& category() const { return m_category; }
    qint64 price() const { return m_price; }
    qint64 durationMinutes() const { return m_durationMinutes; }
    bool active() const { return m_active; }

    friend bool operator==(const SalonService&, const SalonService&) = default;

private:
    std::optional<qint64> m_id;
    QString m_title;
    QString m_category;
    qint64 m_price;
    qint64 m_durationMinutes;
    bool m_active;
};
