#pragma once

#include <QList>
#include <QString>
#include <functional>

// One attribution notice of data or code the program carries, as a notices page lists it.
struct AttributionNotice {
    QString packageLabel;
    QString text;
};

// The process-wide registry of attribution notices. Entries are produced on demand, when a page
// collects them, so registering at start costs nothing.
class AttributionRegistry {
public:
    using Producer = std::function<AttributionNotice()>;

    static void add(Producer producer);
    // Every registered notice, in order of registration.
    static QList<AttributionNotice> notices();
};
