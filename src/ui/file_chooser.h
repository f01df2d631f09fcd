#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The system's open and save dialogs for one file. Tests answer them instead of a user.
struct FileRequest {
    enum class Kind { Open, Save };
    Kind kind;
    QString typeLabel;       // "SQLite backup"
    QStringList extensions;  // without the dot: "db"
    QString proposedName;    // save only
};

namespace FileChooser {

// The chosen path; empty when the user cancels.
QString chooseFile(QWidget* parent, const FileRequest& request);

// From now on every request is answered by answer (nothing: the system's dialogs again).
void setAnswer(std::function<QString(const FileRequest&)> answer);

}  // namespace FileChooser
