#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

// The runner's top-level window, handed to the application as its frame.
class AppWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QPoint kOrigin{10, 10};
    static constexpr QSize kSize{1180, 700};
    static constexpr QSize kMinimumSize{760, 540};

    AppWindow();

    // Shows the window again (also from the tray or minimised) and puts it in front.
    void bringToFront();

signals:
    // The window really closed (not hidden to the tray): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The program's icon, used by the window and the notification-area icon.
QIcon programIcon();
