#pragma once

#include <QPushButton>

#include "ui/icons.h"

// An extended floating action button: an icon and a label over the bottom end corner of its host
// (bottom left in a right-to-left layout), kept there as the host changes size, and above a snack
// bar while one shows under it.
class FloatingActionButton : public QPushButton {
    Q_OBJECT
public:
    FloatingActionButton(AppIconName icon, const QString& label, QWidget* host);

    // How far up from its host's bottom edge it reaches: the room a list ending there keeps free,
    // so the button never covers the last row.
    int reach() const;
    // Takes its place again (a snack bar came or went).
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
