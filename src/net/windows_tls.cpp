#include "net/windows_tls.h"

#include <QFile>
#include <QThreadPool>
#include <future>
#include <mutex>

#include "core/clock.h"

namespace {
std::mutex& overridesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<const VyrWindowsHttpOverrides>& installed() {
    static std::shared_ptr<const VyrWindowsHttpOverrides> overrides;
    return overrides;
}

// The set-up started by configureWindowsTlsInBackground, once started.
std::mutex& backgroundMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_future<void>& background() {
    static std::shared_future<void> running;
    return running;
}

void waitForBackgroundSetUp() {
    std::shared_future<void> running;
    {
        std::lock_guard lock(backgroundMutex());
        running = background();
    }
    if (running.valid()) {
        running.wait();
    }
}
}  // namespace

std::shared_ptr<const VyrWindowsHttpOverrides> VyrWindowsHttpOverrides::current() {
    std::lock_guard lock(overridesMutex());
    return installed();
}

void VyrWindowsHttpOverrides::install(std::shared_ptr<const VyrWindowsHttpOverrides> overrides) {
    std::lock_guard lock(overridesMutex());
    installed() = std::move(overrides);
}

void configureWindowsTls() {
    // Held across the check and the install, so two racing calls still extend the trust once.
    static std::mutex configureMutex;
    std::lock_guard lock(configureMutex);
    if (VyrWindowsHttpOverrides::current()) {
        return;
    }
    VyrWindowsHttpOverrides::install(std::make_shared<const VyrWindowsHttpOverrides>(vyrWindowsTlsContext()));
}

void configureWindowsTlsInBackground() {
    std::lock_guard lock(backgroundMutex());
    if (background().valid()) {
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    background() = done->get_future().share();
    // The global pool is waited for when the application object goes, so the set-up never outlives Qt.
    QThreadPool::globalInstance()->start([done] {
        try {
            configureWindowsTls();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
}

QSslConfiguration vyrWindowsTlsContext() {
    return trustRootUntil(isrgRootX1(), isrgRootX1Cutoff());
}

QSslConfiguration trustRootUntil(const QSslCertificate& root, const QDateTime& until) {
    QSslConfiguration context = QSslConfiguration::defaultConfiguration();
    if (Clock::now() >= until || root.isNull()) {
        return context;
    }
    QList<QSslCertificate> roots = context.caCertificates();
    // Where Qt loads the platform's roots on demand the list is empty, and giving it any certificate
    // switches that loading off: name the platform's roots explicitly before adding ours.
    // (Linux folders list most roots twice, as a file and as a hash link: keep one of each.)
    if (roots.isEmpty()) {
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates()) {
            if (!roots.contains(certificate)) {
                roots.append(certificate);
            }
        }
    }
    if (!roots.contains(root)) {
        roots.append(root);
    }
    context.setCaCertificates(roots);
    QSslConfiguration::setDefaultConfiguration(context);
    return context;
}

QSslCertificate isrgRootX1() {
    QFile file(QStringLiteral(":/net/isrg_root_x1.pem"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QSslCertificate();
    }
    return QSslCertificate(file.readAll(), QSsl::Pem);
}

QDateTime isrgRootX1Cutoff() {
    return QDateTime(QDate(2030, 6, 4), QTime(0, 0), Qt::UTC);
}

QSslConfiguration httpTlsConfiguration() {
    waitForBackgroundSetUp();
    if (const auto overrides = VyrWindowsHttpOverrides::current()) {
        return overrides->context();
    }
    return QSslConfiguration::defaultConfiguration();
}
