#pragma once

#include <QList>
#include <QString>

struct IranCity {
    QString code;
    QString name;
};

struct IranProvince {
    QString code;
    QString name;
    QList<IranCity> cities;
};

// Iran's provinces with their cities, decoded from the built-in list on first use and kept for the
// rest of the run. Provinces, and the cities of each, are ordered by Persian name.
const QList<IranProvince>& iranLocations();

// The province with this code, or nullptr when the list has none.
const IranProvince* findIranProvince(const QString& code);

// Adds the list's attribution notice to the registry a notices page reads.
void registerIranLocationAttribution();
