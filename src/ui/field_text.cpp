/*
 * Writes a line edit's text only when it differs.
 */
#include "ui/field_text.h"

#include <QLineEdit>

void showFieldText(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        field->setText(text);
    }
}
