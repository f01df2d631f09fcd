#pragma once

#include <QPushButton>

#include "ui/icons.h"

// An extended floating action button: an icon and a label over the bottom end corner of its host
// (bottom left in a right-to-left layout), kept there as the host changes size.
class FloatingActionButton : public QPushButton {
    Q_OBJECT
public:
    FloatingActionButton(AppIconName icon, const QString& label, QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};
