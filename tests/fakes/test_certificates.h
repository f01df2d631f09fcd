#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <memory>

#include "net/windows_tls.h"

// A test certificate authority and a server certificate for 127.0.0.1 (and localhost) signed by it,
// made once per test process with the openssl command-line tool.
struct TestCertificates {
    QSslCertificate root;
    QSslCertificate server;
    QSslKey serverKey;

    static const TestCertificates& shared();
};

// Saves Qt's default TLS configuration and the installed override, and restores both when it goes.
class TlsStateGuard {
public:
    TlsStateGuard()
        : m_defaultConfiguration(QSslConfiguration::defaultConfiguration()),
          m_overrides(VyrWindowsHttpOverrides::current()) {}
    ~TlsStateGuard() {
        QSslConfiguration::setDefaultConfiguration(m_defaultConfiguration);
        VyrWindowsHttpOverrides::install(m_overrides);
    }
    TlsStateGuard(const TlsStateGuard&) = delete;
    TlsStateGuard& operator=(const TlsStateGuard&) = delete;

private:
    QSslConfiguration m_defaultConfiguration;
    std::shared_ptr<const VyrWindowsHttpOverrides> m_overrides;
};

// Trusts the test root for every request of HttpClient for one scope, added the way the program adds
// its own extra root.
class TrustedTestRoot {
public:
    TrustedTestRoot();

private:
    TlsStateGuard m_guard;
};
