/*
 * Keeps a button pinned to a corner of its parent without a layout, by filtering the parent's
 * events. The constructor, the filter and outside callers share place(), which works the position
 * out afresh from the host's current size, so calling it again does no harm.
 */
#include "ui/floating_action_button.h"

#include <QEvent>

#include "ui/into_view.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = 16;

}  // namespace

FloatingActionButton::FloatingActionButton(AppIconName icon, const QString& label, QWidget* host)
    : QPushButton(label, host) {
    setProperty("variant", u"fab"_s);
    setIcon(appIcon(icon, AppTheme::current().onPrimary));
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    markFloating(this);
    // The host must not be null: it is used here and in place().
    host->installEventFilter(this);
    place();
}

bool FloatingActionButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
    }
    return QPushButton::eventFilter(watched, event);
}

int FloatingActionButton::reach() const {
    return sizeHint().height() + 2 * kMargin;
}

void FloatingActionButton::place() {
    const QWidget* host = parentWidget();
    const QSize size = sizeHint();
    int y = host->height() - size.height() - kMargin;
    const int x =
        host->layoutDirection() == Qt::RightToLeft ? kMargin : host->width() - size.width() - kMargin;
    // A snack bar would cover it, or stand beside it, for its seconds: it stands above the bar
    // meanwhile.
    const QRect bar = snackBarShownOver(host);
    // The sum is the host's height again. With a host 600 high and a button 48 high, y starts at
    // 536; a bar whose top is 540 moves it to 540 - 16 - 48 = 476.
    if (!bar.isNull() && bar.top() < y + size.height() + kMargin) {
        y = bar.top() - kMargin - size.height();
    }
    setGeometry(x, y, size.width(), size.height());
    raise();
}
