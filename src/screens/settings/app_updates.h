#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>

class QWidget;

// The release check as the user meets it: asks the product's web origin for the newest Windows
// release and, when it is newer than this build, offers to open its installer's address in the
// browser. The program downloads and installs nothing itself.
class AppUpdates {
public:
    // One check at a time: a check started while another runs (dialog included) does nothing.
    // The automatic form (manual false) runs only when its throttle file says it is due and shows
    // nothing but a found release; the manual form always asks and says how it went in a snack bar.
    // context: the screen that asked; once it is gone nothing more is shown. Never fails.
    static QCoro::Task<> check(QWidget* context, bool manual = false);

    // Tests: the manifest request's time limit.
    static void setRequestLimit(std::chrono::milliseconds limit);

    static QString upToDateSentence();
    static QString unavailableSentence();
    static QString dialogTitle(const QString& version);
    static QString downloadButtonText();
    static QString laterButtonText();
};
