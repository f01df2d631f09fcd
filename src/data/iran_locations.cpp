/*
 * Decodes the provinces and their cities from a JSON resource built into the program. The first
 * lookup triggers the decoding, and later ones share the same list. A missing resource and
 * unreadable content raise different errors.
 */
#include "data/iran_locations.h"

#include <QFile>

#include "core/app_error.h"
#include "core/attribution_registry.h"
#include "core/json.h"

namespace {

QByteArray readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError::state(QStringLiteral("فهرست استانها و شهرها در برنامه پیدا نشد."));
    }
    return file.readAll();
}

QString textAt(const Json& object, const char* key) {
    return toQString(object.at(key).get<std::string>());
}

QList<IranProvince> decodeProvinces(const Json& list) {
    QList<IranProvince> provinces;
    provinces.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& entry : list) {
        IranProvince province{textAt(entry, "code"), textAt(entry, "name"), {}};
        for (const Json& city : entry.at("cities")) {
            province.cities.append({textAt(city, "code"), textAt(city, "name")});
        }
        provinces.append(std::move(province));
    }
    return provinces;
}

QList<IranProvince> decode() {
    const QByteArray text = readResource(QStringLiteral(":/data/iran_locations.json"));
    // With exceptions switched off, broken JSON gives a discarded value, which the array test
    // below also catches.
    const Json list = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    const AppError unreadable = AppError::format(QStringLiteral("فهرست استانها و شهرهای برنامه خوانا نیست."));
    if (!list.is_array()) {
        throw unreadable;
    }
    try {
        // A missing key or a value of the wrong type throws, so one bad entry rejects the whole
        // list.
        return decodeProvinces(list);
    } catch (const Json::exception&) {
        throw unreadable;
    }
}

}  // namespace

const QList<IranProvince>& iranLocations() {
    // If decoding throws, the static stays uninitialised and the next call tries again.
    static const QList<IranProvince> provinces = decode();
    return provinces;
}

const IranProvince* findIranProvince(const QString& code) {
    for (const IranProvince& province : iranLocations()) {
        if (province.code == code) {
            // Points into the static list, so callers must not delete it.
            return &province;
        }
    }
    return nullptr;
}

void registerIranLocationAttribution() {
    // The notice is read when the registry calls this function, not at registration.
    AttributionRegistry::add([] {
        return AttributionNotice{
            QStringLiteral("Iran provinces and cities"),
            QString::fromUtf8(readResource(QStringLiteral(":/data/iran_locations_notice.txt")))};
    });
}
