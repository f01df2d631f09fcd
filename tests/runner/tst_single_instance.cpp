/*
 * Checks that only one instance runs per runtime folder, and that a second start hands over to the
 * first and exits with code 0. One test plays the first instance in this process, one starts two
 * real programs, and one asks SingleInstanceGuard directly for its three outcomes. Each test has
 * its own temporary folder, so instances of other tests or of the user don't interfere.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "platform/portable/single_instance_guard.h"
#include "runner/app_window.h"
#include "runner/runner_platform.h"
#include "support/test_main.h"

namespace {
// vyr started with its own runtime, data and settings folders below root.
void prepare(QProcess& process, const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", root);
    environment.insert("HOME", root);
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setProgram(VYR_PROGRAM);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// Does nothing if the process has already ended; otherwise kills it and waits, so that it isn't
// still running when its QProcess is destroyed.
void finish(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kWaitMs);
    }
}
}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirstWindow() {
        QTemporaryDir root;
        // This process must look in the same folder as the child, or the second start would find
        // no first instance.
        qputenv("XDG_RUNTIME_DIR", root.path().toUtf8());
        const std::unique_ptr<RunnerPlatform> platform = RunnerPlatform::create();
        QCOMPARE(platform->claimInstance(), RunnerPlatform::Start::First);
        AppWindow window;
        platform->adoptWindow(window);
        window.showMinimized();
        window.hide();  // as when hidden in the notification area

        QProcess second;
        prepare(second, root.path());
        second.start();
        // QTRY_COMPARE keeps this thread's event loop turning while it waits. waitForFinished()
        // would block it, and with it the first instance that lives here.
        QTRY_COMPARE(second.state(), QProcess::NotRunning);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void secondStartLeavesTheFirstRunning() {
        QTemporaryDir root;
        QProcess first;
        prepare(first, root.path());
        first.start();
        QVERIFY(first.waitForStarted(kWaitMs));
        // A started process hasn't necessarily claimed the instance yet. Without waiting for the
        // socket, the second could come first.
        QTRY_VERIFY(QFileInfo::exists(root.filePath("Domvar.Vyr.Desktop.socket")));

        QProcess second;
        prepare(second, root.path());
        second.start();
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        finish(first);
    }

    void guardOutcomes() {
        QTemporaryDir root;
        SingleInstanceGuard first(root.path());
        QCOMPARE(first.claim(), SingleInstanceGuard::Claim::Owner);
        SingleInstanceGuard second(root.path());
        QCOMPARE(second.claim(), SingleInstanceGuard::Claim::AlreadyRunning);

        // A plain file can't hold a socket, so the claim fails instead of reporting another
        // instance.
        QTemporaryFile notAFolder;
        QVERIFY(notAFolder.open());
        SingleInstanceGuard broken(notAFolder.fileName());
        QCOMPARE(broken.claim(), SingleInstanceGuard::Claim::Failed);
    }
};

VYR_TEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
