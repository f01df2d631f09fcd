#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <exception>

#include "core/app_error.h"
#include "core/records.h"
#include "data/app_database.h"
#include "data/customers.h"
#include "data/payments.h"
#include "data/settings.h"
#include "data/sql/sql_database.h"
#include "data/sql/sqlite_database_factory.h"
#include "support/test_main.h"

namespace {

constexpr int kRounds = 100;

// The child: after the parent's "go" line, opens the store at arguments[0] with its first write and
// writes kRounds rounds as fast as it can, each a customer and a payment (single statements), a read
// and the opening hours (a transaction), tagged arguments[1]. The first error goes to stderr and
// ends the child with 1.
int writeRounds(const QStringList& arguments) {
    const QString path = arguments.value(0);
    const QString tag = arguments.value(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        DatabaseFactory::setDefaultFactory(
            std::make_shared<SqliteDatabaseFactory>(QFileInfo(path).absolutePath()));
        AppDatabase store(path);
        out << "ready" << Qt::endl;
        QTextStream(stdin).readLine();
        for (int round = 0; round < kRounds; ++round) {
            const qint64 customer =
                CustomerStore(store).addCustomer(Customer(tag + QString::number(round), {}, {}));
            PaymentLedger(store).addPayment(PaymentEntry{.amount = round + 1, .customerId = customer});
            if (!CustomerStore(store).customerById(customer)) {
                err << "customer " << customer << " not found" << Qt::endl;
                return 1;
            }
            SalonSettings(store).saveBusinessHours(9, 21, {round % 7 + 1});
        }
    } catch (const AppError& e) {
        err << e.text() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}

}  // namespace

class TestTwoProcesses : public QObject {
    Q_OBJECT

private slots:
    // A process that writes in a loop leaves the lock free only for moments; the other one must get
    // its turn within the busy timeout, at the opening (both create the new file) and afterwards.
    void writersOnOneFileWaitTheirTurn() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("salon.db");  // not there yet

        QProcess writers[2];
        for (int i = 0; i < 2; ++i) {
            writers[i].start(QCoreApplication::applicationFilePath(),
                             {"--child", path, QStringLiteral("writer%1-").arg(i)});
        }
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForStarted(kWaitMs));
            while (!writer.canReadLine()) {
                QVERIFY2(writer.waitForReadyRead(kWaitMs), qPrintable(writer.readAllStandardError()));
            }
            QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        }
        for (QProcess& writer : writers) {
            writer.write("go\n");
        }
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForFinished(240000));
            QCOMPARE(QString::fromUtf8(writer.readAllStandardError()), QString());
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer.exitCode(), 0);
        }

        DatabaseFactory::setDefaultFactory(std::make_shared<SqliteDatabaseFactory>(dir.path()));
        {
            AppDatabase store(path);
            const auto db = store.database();
            QCOMPARE(db->rawQueryValue("PRAGMA integrity_check").toString(), QString("ok"));
            for (const QString tag : {"writer0-", "writer1-"}) {
                QCOMPARE(
                    db->rawQueryValue("SELECT COUNT(*) FROM customers WHERE substr(name, 1, 8) = ?", {tag})
                        .toInt(),
                    kRounds);
            }
            QCOMPARE(db->rawQueryValue("SELECT COUNT(*) FROM payments").toInt(), 2 * kRounds);
        }
        DatabaseFactory::setDefaultFactory(nullptr);
    }
};

VYR_TEST_MAIN_WITH_CHILD(TestTwoProcesses, writeRounds)
#include "tst_two_processes.moc"
