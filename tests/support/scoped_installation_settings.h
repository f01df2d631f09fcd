#pragma once

#include <QSettings>
#include <QTemporaryDir>

// Points the installation settings at an empty INI file in a temporary folder for one scope, so a
// test sets exactly the values it needs (the fakes' origins, a test key) and never reads the machine's.
class ScopedInstallationSettings {
public:
    ScopedInstallationSettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath("user"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_folder.filePath("system"));
    }

    void set(const char* key, const QVariant& value) {
        QSettings settings("Domvar", "Vyr");
        settings.setValue(QLatin1String(key), value);
    }

    void remove(const char* key) {
        QSettings settings("Domvar", "Vyr");
        settings.remove(QLatin1String(key));
    }

private:
    QTemporaryDir m_folder;
};
