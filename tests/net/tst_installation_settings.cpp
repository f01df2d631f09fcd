/*
 * Checks the getters that hand out the installation's addresses and application key. A test
 * function makes a fresh ScopedInstallationSettings, stores the row's value if it has one, and
 * then asks the getter for it. A usable value must come back as the same text, while a missing or
 * unusable one must end in an AppError of kind State with the message for that setting. The
 * staging origin differs in one point: left out or blank, it gives no value instead of an error.
 */
#include <QtTest>

#include "core/app_error.h"
#include "net/installation_settings.h"
#include "support/scoped_installation_settings.h"
#include "support/test_main.h"

namespace {

// Reads one setting by key, as text, through its getter.
QString read(const QString& key) {
    using namespace InstallationSettings;
    if (key == webOriginKey) {
        return webOrigin().toString();
    }
    if (key == stagingOriginKey) {
        // An absent origin becomes the text "none", so that it can't be mistaken for an empty
        // address when texts are compared.
        return stagingOrigin().value_or(QUrl(QStringLiteral("none"))).toString();
    }
    if (key == backupServiceOriginKey) {
        return backupServiceOrigin().toString();
    }
    if (key == aiEndpointKey) {
        return aiEndpoint().toString();
    }
    // Any key not matched above ends here, so a new setting needs its own branch or its rows would
    // read the application key.
    return applicationKey();
}

}  // namespace

class TestInstallationSettings : public QObject {
    Q_OBJECT

private slots:
    void readsWhatIsSet_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("web origin") << InstallationSettings::webOriginKey << "https://vyr.example";
        QTest::newRow("staging origin")
            << InstallationSettings::stagingOriginKey << "https://stage.vyr.example";
        QTest::newRow("backup service")
            << InstallationSettings::backupServiceOriginKey << "http://127.0.0.1:8080";
        QTest::newRow("AI endpoint") << InstallationSettings::aiEndpointKey << "https://ai.example/v1";
        QTest::newRow("application key") << InstallationSettings::applicationKeyKey << "s3cret-key";
    }
    void readsWhatIsSet() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        ScopedInstallationSettings settings;
        settings.set(key.toLatin1().constData(), value);
        // The addresses pass through QUrl and back to text, so a row must use a spelling that QUrl
        // leaves unchanged.
        QCOMPARE(read(key), value);
    }

    // The staging origin only tells the staging host apart: an installation without one has none.
    void stagingOriginMayBeAbsent_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("not set") << QVariant();
        QTest::newRow("blank") << QVariant("  ");
    }
    void stagingOriginMayBeAbsent() {
        QFETCH(QVariant, value);
        ScopedInstallationSettings settings;
        // An invalid QVariant means that the key is never stored. The blank row is valid, so its
        // two spaces are stored.
        if (value.isValid()) {
            settings.set(InstallationSettings::stagingOriginKey, value);
        }
        QCOMPARE(InstallationSettings::stagingOrigin(), std::nullopt);
    }

    void missingOrUnusable_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("no web origin") << InstallationSettings::webOriginKey << QVariant()
                                       << "نشانی سرور برنامه در تنظیمات نصب برنامه تعیین نشده است.";
        QTest::newRow("staging origin without a host")
            << InstallationSettings::stagingOriginKey << QVariant("https://")
            << "نشانی سرور آزمایشی در تنظیمات نصب برنامه معتبر نیست.";
        QTest::newRow("backup service without scheme")
            << InstallationSettings::backupServiceOriginKey << QVariant("backup.example")
            << "نشانی سرویس پشتیبان در تنظیمات نصب برنامه معتبر نیست.";
        QTest::newRow("AI endpoint over ftp")
            << InstallationSettings::aiEndpointKey << QVariant("ftp://ai.example")
            << "نشانی سرویس مشاور هوشمند در تنظیمات نصب برنامه معتبر نیست.";
        QTest::newRow("no application key") << InstallationSettings::applicationKeyKey << QVariant()
                                            << "کلید برنامه در تنظیمات نصب برنامه تعیین نشده است.";
    }
    void missingOrUnusable() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        ScopedInstallationSettings settings;
        if (value.isValid()) {
            settings.set(key.toLatin1().constData(), value);
        }
        try {
            read(key);
            QFAIL("the setting was accepted");
        } catch (const AppError& error) {
            QCOMPARE(error.kind(), AppError::Kind::State);
            QCOMPARE(error.message(), message);
        }
    }
};

VYR_TEST_MAIN(TestInstallationSettings)
#include "tst_installation_settings.moc"
