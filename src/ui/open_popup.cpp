#include "ui/open_popup.h"

#include <QApplication>
#include <QWidget>

QWidget* openPopupOf(const QWidget* widget) {
    QWidget* popup = widget ? QApplication::activePopupWidget() : nullptr;
    for (const QWidget* node = popup; node; node = node->parentWidget()) {
        if (node == widget) {
            return popup;
        }
    }
    return nullptr;
}

void closePopupOf(QWidget* widget) {
    if (QWidget* popup = openPopupOf(widget)) {
        popup->close();
    }
}

void hideAndDelete(QWidget* widget) {
    closePopupOf(widget);
    if (QWidget* focus = widget->window()->focusWidget(); focus && widget->isAncestorOf(focus)) {
        focus->clearFocus();
    }
    widget->hide();
    widget->deleteLater();
}
