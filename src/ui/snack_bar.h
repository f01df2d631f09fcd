#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Marks widget as the area whose bottom edge snack bars appear on (the shell's content column).
void setSnackBarHost(QWidget* widget);

// Shows text (plain) in a snack bar over the bottom of the content area that holds context, for
// durationMs; a newer snack bar in the same area replaces the one shown. Without a marked area
// the snack bar shows on context's window.
void showSnackBar(QWidget* context, const QString& text, int durationMs = 4000);

// The text of the snack bar shown in the area that holds context (empty when none).
QString currentSnackBarText(QWidget* context);

// Where the snack bar shown in the area that holds widget stands, in widget's coordinates; null
// while none shows. The floating buttons of the area stand above it meanwhile.
QRect snackBarShownOver(const QWidget* widget);
