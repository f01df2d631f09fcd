#pragma once

#include <QWidget>

#include "data/app_database.h"

class Navigator;

// The app root of one mode, built by the launcher once the mode is chosen: the mode's theme and
// the app navigator, whose first page is the mode's home (the shell in local mode, the shared
// account's sign-in gate in shared-account mode).
class BeautySalonApp : public QWidget {
    Q_OBJECT
public:
    explicit BeautySalonApp(AppMode mode, QWidget* parent = nullptr);

    AppMode mode() const { return m_mode; }
    Navigator* appNavigator() const { return m_navigator; }

private:
    AppMode m_mode;
    Navigator* m_navigator;
};
