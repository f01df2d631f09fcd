#pragma once

#include <functional>

class QWidget;

// Calls reload each time the running mode's shared data changes while screen lives (shared-account
// mode; nothing changes it in local mode).
void reloadOnSharedChange(QWidget* screen, std::function<void()> reload);
