#include "support/demo_database.h"

#include <QDir>

#include "data/app_database.h"

std::unique_ptr<AppDatabase> makeDemoDatabase(const QString& folder) {
    auto db = std::make_unique<AppDatabase>(QDir(folder).filePath(QStringLiteral("beauty_salon.db")));
    db->database();
    db->saveSetting(QStringLiteral("booking_payment_reviews"),
                    QStringLiteral(R"([{"id":"r-101","kind":"booking"},{"id":"r-102","kind":"payment"}])"));
    const struct {
        const char16_t* title;
        const char16_t* category;
        qint64 price;
        int minutes;
    } services[] = {
        {u"کوتاهی مو", u"مو", 350000, 45},
        {u"رنگ مو", u"مو", 1200000, 120},
        {u"مانیکور", u"ناخن", 280000, 40},
    };
    for (const auto& service : services) {
        db->addService(SalonService(QString::fromUtf16(service.title), QString::fromUtf16(service.category),
                                    service.price, service.minutes, true));
    }
    return db;
}
