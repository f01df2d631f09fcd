#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

// The settings page: the program's name, the salon's own SMS panel, the manual release check, the
// support line and today's date, as a plain list of tiles. It stores nothing itself.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

    static QString title();
    static QString smsPanelTitle();
    static QString releaseCheckTitle();

private:
    QCoro::Task<> openSmsPanel();
};
