#pragma once

class QLineEdit;
class QString;

// Shows text in field as a reload does: a field that already holds it is left as it is (setText would
// move its cursor to the end and drop its selection and its undo), only a changed value is set.
void showFieldText(QLineEdit* field, const QString& text);
