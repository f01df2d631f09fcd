#pragma once

#include <QStringList>

class NativeChannel;
class QWidget;

// The application's entry: runs in the runner's window and reaches the runner only through channel.
void runApp(const QStringList& arguments, NativeChannel& channel, QWidget* window);
