#pragma once

#include <QColor>
#include <QIcon>

// A pencil in one colour, drawn once per colour and size like the other line icons.
QIcon editIcon(const QColor& color, int size = 24);
