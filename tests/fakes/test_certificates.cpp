/*
 * Makes a root certificate and a server certificate signed by it, by running the openssl tool in a
 * temporary folder and reading the results into Qt objects. The folder and the key files in it go
 * when generate() returns; the objects stay for the rest of the process. A step that fails ends
 * the test run through qFatal, so callers never see a half-made set.
 */
#include "fakes/test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void openssl(const QTemporaryDir& dir, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable("openssl");
    if (program.isEmpty()) {
        qFatal("test certificates: the openssl command-line tool is missing (scripts/install-deps)");
    }
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    // waitForFinished() is also false when the program did not start or took longer than 60
    // seconds; a crash and a non-zero exit code are checked apart from that.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qFatal("test certificates: openssl %s failed: %s", qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    }
}

QByteArray readFile(const QTemporaryDir& dir, const QString& name) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("test certificates: %s was not written", qPrintable(name));
    }
    return file.readAll();
}

TestCertificates generate() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qFatal("test certificates: no temporary folder");
    }
    // -nodes leaves the private keys unencrypted, so they can be written and read without a
    // passphrase.
    const QStringList ecKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    openssl(dir, QStringList{"req", "-x509"} + ecKey +
                     QStringList{"-keyout", "root.key", "-out", "root.pem", "-days", "3650", "-subj",
                                 "/CN=Vyr Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
                                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    // Without -x509 this gives only a signing request, which the root signs in the last openssl
    // call.
    openssl(dir, QStringList{"req"} + ecKey +
                     QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
    QFile extensions(dir.filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        qFatal("test certificates: cannot write server.ext");
    }
    extensions.write(
        "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n");
    // Closing flushes the buffered text to disk before openssl reads the file.
    extensions.close();
    openssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "root.pem", "-CAkey", "root.key", "-set_serial",
                  "2", "-days", "3650", "-extfile", "server.ext", "-out", "server.pem"});

    TestCertificates certificates{QSslCertificate(readFile(dir, "root.pem"), QSsl::Pem),
                                  QSslCertificate(readFile(dir, "server.pem"), QSsl::Pem),
                                  QSslKey(readFile(dir, "server.key"), QSsl::Ec, QSsl::Pem)};
    // Qt reports PEM text it cannot read as a null object, not as an error.
    if (certificates.root.isNull() || certificates.server.isNull() || certificates.serverKey.isNull()) {
        qFatal("test certificates: openssl wrote something Qt cannot read");
    }
    return certificates;
}

}  // namespace

const TestCertificates& TestCertificates::shared() {
    // A local static is initialised once even if several threads arrive together; the others wait
    // until it is made.
    static const TestCertificates certificates = generate();
    return certificates;
}

// m_guard is built before this body runs, so it has saved the state from before the install and
// brings it back when the object goes.
TrustedTestRoot::TrustedTestRoot() {
    const QDateTime farFuture(QDate(9999, 1, 1), QTime(0, 0), Qt::UTC);
    VyrWindowsHttpOverrides::install(std::make_shared<const VyrWindowsHttpOverrides>(
        trustRootUntil(TestCertificates::shared().root, farFuture)));
}
