/*
 * Builds labels and frames for cards, owned by the parent given, and empties layouts together with
 * their widgets.
 */
#include "ui/card_parts.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "ui/open_popup.h"
#include "ui/wrapping_label.h"

QLabel* textLabel(const QString& text, QWidget* parent, const char* role) {
    auto* label = new WrappingLabel(text, parent);
    if (role) {
        label->setProperty("role", QString::fromLatin1(role));
    }
    return label;
}

QLabel* boldLabel(const QString& text, QWidget* parent, const char* role) {
    QLabel* label = textLabel(text, parent, role);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* makeCard(QWidget* parent, QVBoxLayout** body) {
    auto* card = new QFrame(parent);
    card->setProperty("role", QStringLiteral("card"));
    *body = new QVBoxLayout(card);
    (*body)->setContentsMargins(16, 14, 16, 14);
    (*body)->setSpacing(8);
    return card;
}

void clearLayout(QLayout* layout) {
    // Each item leaves the layout before its widget is deleted, so the layout no longer holds it
    // and it is deleted once, here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            closePopupOf(widget);
            delete widget;
        } else if (QLayout* inner = item->layout()) {
            // Deleting a layout leaves its widgets alive, so the inner one is emptied first; it is
            // itself the item deleted below.
            clearLayout(inner);
        }
        delete item;
    }
}
