/*
 * Builds a named push button whose icon takes the theme's primary colour when a variant is set and
 * its onPrimary colour when there is none.
 */
#include "screens/backup/backup_page_parts.h"

#include <QPushButton>

#include "ui/theme.h"

QPushButton* backupActionButton(const QString& text, AppIconName icon, const char* variant, const char* name,
                                QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    if (variant) {
        button->setProperty("variant", QLatin1String(variant));
    }
    const AppTheme& theme = AppTheme::current();
    button->setIcon(appIcon(icon, variant ? theme.primary : theme.onPrimary));
    return button;
}
