#include "database_files.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <sqlite3.h>

#include "data/sql/sql_database.h"

void writeDatabaseFile(const QString& path, const QString& script, int userVersion) {
    // Straight through SQLite, as another program would: the program's own connections refuse
    // the schema edits some damaged fixtures need.
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        // A failed open can still hand back a handle, which has to be closed; closing a null one
        // does nothing.
        sqlite3_close(db);
        qFatal("cannot open %s", qPrintable(path));
    }
    // The leading semicolon ends a script whose last statement lacks one. The version comes last
    // because sqlite3_exec stops at the first error. Only the appended literal goes through arg,
    // so a %1 inside the script stays as it is.
    const QByteArray sql = (script + QStringLiteral(";PRAGMA user_version = %1;").arg(userVersion)).toUtf8();
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite owns the message, so it is copied before being freed.
        const QString error = QString::fromUtf8(message);
        sqlite3_free(message);
        sqlite3_close(db);
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
    }
    sqlite3_close(db);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

QString describeRow(const Row& row) {
    QStringList parts;
    for (const auto& [key, value] : row) {
        parts << key + QLatin1Char('=') + (value.isNull() ? QStringLiteral("NULL") : rowText(row, key));
    }
    return parts.join(QLatin1Char('|'));
}

QStringList describeRows(const Rows& rows) {
    QStringList texts;
    for (const Row& row : rows) {
        texts << describeRow(row);
    }
    return texts;
}

QStringList rowTexts(SqlExecutor& db, const QString& sql) {
    return describeRows(db.rawQuery(sql));
}

QStringList schemaListing(SqlExecutor& db) {
    QStringList listing;
    // Names are not filtered, so SQLite's own tables, such as sqlite_sequence, are listed when
    // present.
    const Rows objects = db.rawQuery(QStringLiteral(
        "SELECT type, name FROM sqlite_master WHERE type IN ('table','view') ORDER BY type, name"));
    for (const Row& object : objects) {
        const QString type = rowText(object, u"type");
        const QString name = rowText(object, u"name");
        listing << type + QLatin1Char(' ') + name;
        QStringList details;
        for (const Row& column : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(name))) {
            details << QStringLiteral("  column %1 %2 notnull=%3 default=%4 pk=%5")
                           .arg(rowText(column, u"name"), rowText(column, u"type"),
                                rowText(column, u"notnull"),
                                rowText(column, u"dflt_value", QStringLiteral("NULL")),
                                rowText(column, u"pk"));
        }
        // Views have neither foreign keys nor indexes, so they list columns only.
        if (type == QLatin1String("table")) {
            for (const Row& key : db.rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(name))) {
                details << QStringLiteral("  fk %1 -> %2(%3) update=%4 delete=%5")
                               .arg(rowText(key, u"from"), rowText(key, u"table"), rowText(key, u"to"),
                                    rowText(key, u"on_update"), rowText(key, u"on_delete"));
            }
            for (const Row& index : db.rawQuery(QStringLiteral("PRAGMA index_list(%1)").arg(name))) {
                const QString indexName = rowText(index, u"name");
                QStringList columns;
                // The columns keep their order within the index, since (a,b) and (b,a) are
                // different indexes.
                for (const Row& part : db.rawQuery(QStringLiteral("PRAGMA index_info(%1)").arg(indexName))) {
                    columns << rowText(part, u"name");
                }
                details << QStringLiteral("  index %1 (%2) unique=%3 origin=%4 partial=%5")
                               .arg(indexName, columns.join(QLatin1Char(',')), rowText(index, u"unique"),
                                    rowText(index, u"origin"), rowText(index, u"partial"));
            }
        }
        // Sorting per object keeps the details under their own heading line.
        listing << sorted(details);
    }
    return listing;
}
