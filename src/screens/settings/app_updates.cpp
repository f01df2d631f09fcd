/*
 * Checks for a newer release, offers it in a dialog and hands the installer's address to the
 * browser. AppUpdates::check guards against a second run, tests the throttle and finds the web
 * origin, then leaves the request, version comparison and offer to fetchAndOffer. Failures below
 * travel up as exceptions and become one sentence in check, which shows it for a manual check. The
 * running flag and the request limit are shared by the whole process, and the throttle time lives
 * in a file.
 */
#include "screens/settings/app_updates.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/app_error.h"
#include "core/clock.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "services/release_check.h"
#include "services/update_manifest.h"
#include "ui/dialogs.h"
#include "ui/right_to_left.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSnackBarMs = 4000;

bool running = false;
std::chrono::milliseconds requestLimit = ReleaseCheck::timeLimit;

// Keeps the running flag for one check, whichever way the check ends.
class RunningFlag {
public:
    RunningFlag() { running = true; }
    ~RunningFlag() { running = false; }
    // A copy would clear the flag when destroyed, while the check itself was still running.
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
};

// A missing key and a value that is not a string both give an empty text, so callers need one test
// for either case.
QString textAt(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? toQString(found->get<std::string>()) : QString();
}

// Answers true when the user accepts. The release is taken by value so that it stays valid across
// the wait, and the dialog pointer is guarded because the dialog can be destroyed with context
// while open.
QCoro::Task<bool> askToDownload(QWidget* context, Json release) {
    QPointer<FormDialog> dialog =
        new FormDialog(AppUpdates::dialogTitle(textAt(release, "version")), context);
    dialog->setObjectName(u"releaseDialog"_s);
    QString notes = textAt(release, "notes");
    if (notes.isEmpty()) {
        notes = u"نسخهٔ جدید ژوک منتشر شده است."_s;
    }
    // Notes may lead with the product's Latin name; the paragraph still runs right to left.
    auto* text = new QLabel(rightToLeftText(notes) +
                                u"\n\nفایل از سرور ایران دریافت میشود. نصب با انتخاب شما انجام میشود؛ "
                                u"نسخه قبلی را حذف نکنید."_s,
                            dialog);
    // The notes come from the server; as plain text, markup in them is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    dialog->body()->addWidget(text);
    dialog->setButtons(AppUpdates::downloadButtonText(), AppUpdates::laterButtonText());
    // Downloading is the dialog's main answer: a filled button beside the plain "later".
    dialog->acceptButton()->setProperty("variant", QVariant());
    repolish(dialog->acceptButton());
    QCoro::Task<int> opening = openDialog(dialog);
    const int result = co_await std::move(opening);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

// The browser gets the installer's address only, and only as a web address.
void openInBrowser(const QUrl& url) {
    const bool web = url.scheme() == u"https"_s || url.scheme() == u"http"_s;
    // The scheme is tested first, so another kind of address never reaches openUrl. A browser that
    // does not open counts as a failure too.
    if (!web || !QDesktopServices::openUrl(url)) {
        throw AppError::state(u"Download unavailable"_s);
    }
}

// The steps after the throttle was read; every failure is thrown to the caller.
QCoro::Task<> fetchAndOffer(QPointer<QWidget> context, bool manual, qint64 nowMs, QUrl origin) {
    const QString file = ReleaseCheck::throttleFilePath();
    // Written before the request, so an attempt that fails or is cut short still holds off the
    // next automatic check by the retry delay. Once an answer arrives, the next-day delay replaces
    // it, counted from the same start time.
    ReleaseCheck::holdOffUntil(file, nowMs + ReleaseCheck::retryDelayMs);
    QCoro::Task<Json> fetching = ReleaseCheck::fetchRelease(origin, HttpClient::instance(), requestLimit);
    const Json release = co_await std::move(fetching);
    ReleaseCheck::holdOffUntil(file, nowMs + ReleaseCheck::nextDayDelayMs);
    if (!context) {
        co_return;
    }
    if (!UpdateManifest::newerVersion(textAt(release, "version"))) {
        if (manual) {
            showSnackBar(context, AppUpdates::upToDateSentence(), kSnackBarMs);
        }
        co_return;
    }
    QCoro::Task<bool> asking = askToDownload(context, release);
    if (co_await std::move(asking)) {
        openInBrowser(QUrl(textAt(release, "url"), QUrl::StrictMode));
    }
}

}  // namespace

QCoro::Task<> AppUpdates::check(QWidget* context, bool manual) {
    if (running) {
        co_return;
    }
    // Set with no wait since the test above, so a second call cannot slip in between. It lives in
    // the coroutine's frame and therefore holds through the request and the dialog until the check
    // ends.
    const RunningFlag flag;
    const QPointer<QWidget> screen(context);
    const qint64 nowMs = Clock::now().toMSecsSinceEpoch();
    if (!manual && !ReleaseCheck::isDue(ReleaseCheck::throttleFilePath(), nowMs)) {
        co_return;
    }
    std::optional<QString> failure;
    QUrl origin;
    try {
        origin = InstallationSettings::webOrigin();
    } catch (const AppError& error) {
        // The installation's fault, not the network's: say which setting is missing. Nothing was
        // asked, so the throttle file stays as it was.
        failure = error.message();
    }
    if (!failure) {
        try {
            // A standard exception from the request, the dialog or the browser ends in the same
            // general sentence; its own text is not shown.
            QCoro::Task<> offering = fetchAndOffer(screen, manual, nowMs, origin);
            co_await std::move(offering);
        } catch (const std::exception&) {
            failure = unavailableSentence();
        }
    }
    if (failure && manual && screen) {
        showSnackBar(screen, *failure, kSnackBarMs);
    }
}

void AppUpdates::setRequestLimit(std::chrono::milliseconds limit) {
    requestLimit = limit;
}

QString AppUpdates::upToDateSentence() {
    return u"آخرین نسخهٔ ژوک نصب است."_s;
}

QString AppUpdates::unavailableSentence() {
    return u"بررسی نسخه فعلاً ممکن نیست؛ استفاده از ژوک ادامه دارد."_s;
}

QString AppUpdates::dialogTitle(const QString& version) {
    return u"ژوک "_s + version + u" آماده است"_s;
}

QString AppUpdates::downloadButtonText() {
    return u"دانلود نسخه جدید"_s;
}

QString AppUpdates::laterButtonText() {
    return u"بعداً"_s;
}
