#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <memory>

// The process-wide HTTP override: every request of HttpClient uses its TLS configuration.
class VyrWindowsHttpOverrides {
public:
    explicit VyrWindowsHttpOverrides(QSslConfiguration context) : m_context(std::move(context)) {}

    const QSslConfiguration& context() const { return m_context; }

    // The installed override, or nullptr before configureWindowsTls.
    static std::shared_ptr<const VyrWindowsHttpOverrides> current();
    // Replaces the installed override (nullptr removes it).
    static void install(std::shared_ptr<const VyrWindowsHttpOverrides> overrides);

private:
    QSslConfiguration m_context;
};

// Installs the override built from vyrWindowsTlsContext(), unless one is installed already.
void configureWindowsTls();

// Runs configureWindowsTls on a pool thread and returns at once: reading the platform's roots takes
// long, and the first window need not wait for it. httpTlsConfiguration() waits for it, so the first
// request still goes out with the override. A second call does nothing.
void configureWindowsTlsInBackground();

// Qt's default TLS configuration, extended with ISRG Root X1 while the clock is before the cut-off.
QSslConfiguration vyrWindowsTlsContext();

// Adds root to Qt's default TLS configuration, beside the platform's roots, when the clock is before
// until (and the root is not there yet); returns the default configuration.
QSslConfiguration trustRootUntil(const QSslCertificate& root, const QDateTime& until);

QSslCertificate isrgRootX1();
// 4 June 2030, 00:00:00 UTC: from then on ISRG Root X1 is trusted only if the platform trusts it.
QDateTime isrgRootX1Cutoff();

// The TLS configuration a request goes out with: the installed override's, else Qt's default. Waits
// for a set-up started in the background.
QSslConfiguration httpTlsConfiguration();
