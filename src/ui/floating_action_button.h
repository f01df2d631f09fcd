#pragma once

#include <QPushButton>

#include "ui/icons.h"

// An extended floating action button: an icon and a label over the bottom end corner of its host
// (bottom left in a right-to-left layout), kept there as the host changes size.
class FloatingActionButton : public QPushButton {
    Q_OBJECT
public:
    FloatingActionButton(AppIconName icon, const QString& label, QWidget* host);

    // How far up from its host's bottom edge it reaches: the room a list ending there keeps free,
    // so the button never covers the last row.
    int reach() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};
