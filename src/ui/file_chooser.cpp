/*
 * Gets one file path from a replacement function if one is set, otherwise from Qt's file dialogs.
 * The function lives in a static shared by the whole program, so an answer set once holds for
 * every later request.
 */
#include "ui/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace FileChooser {
namespace {

std::function<QString(const FileRequest&)>& answerer() {
    static std::function<QString(const FileRequest&)> answer;
    return answer;
}

}  // namespace

QString chooseFile(QWidget* parent, const FileRequest& request) {
    if (answerer()) {
        return answerer()(request);
    }
    QStringList patterns;
    for (const QString& extension : request.extensions) {
        // Extensions "db" and "bak" labelled "SQLite backup" become "SQLite backup (*.db *.bak)",
        // the form Qt's dialogs parse.
        patterns << QStringLiteral("*.") + extension;
    }
    const QString filter = QStringLiteral("%1 (%2)").arg(request.typeLabel, patterns.join(QLatin1Char(' ')));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (request.kind == FileRequest::Kind::Save) {
        return QFileDialog::getSaveFileName(parent, QString(), QDir(documents).filePath(request.proposedName),
                                            filter);
    }
    return QFileDialog::getOpenFileName(parent, QString(), documents, filter);
}

void setAnswer(std::function<QString(const FileRequest&)> answer) {
    answerer() = std::move(answer);
}

}  // namespace FileChooser
