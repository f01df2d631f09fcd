#pragma once

#include <QFuture>

class QObject;

// The release check. Until releases are offered it finds nothing and ends at once.
class AppUpdates {
public:
    // The automatic form (manual false) runs at most one check at a time, honours its throttle and
    // shows something only when a newer release exists; the future never fails. context: where a
    // found release is shown.
    static QFuture<void> check(QObject* context, bool manual = false);
};
