#pragma once

#include <QString>

// Where the channel's balloons go: the runner's notification-area icon.
class BalloonSink {
public:
    virtual ~BalloonSink() = default;
    // Shows a balloon with texts already checked and cut to size; false when the system did not take it.
    virtual bool showBalloon(const QString& title, const QString& body) = 0;
};
