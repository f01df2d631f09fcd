#pragma once

#include "ui/icons.h"

class QPushButton;
class QString;
class QWidget;

// An action button of the backup pages: filled (no variant), "outlined" or "text", its icon in the
// colour of its text, found by tests under name.
QPushButton* backupActionButton(const QString& text, AppIconName icon, const char* variant, const char* name,
                                QWidget* parent);
