#include "ui/snack_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include "ui/floating_action_button.h"
#include "ui/into_view.h"
#include "ui/message_label.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kHostProperty = "snackBarHost";
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;

QWidget* hostOf(QWidget* context) {
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (w->property(kHostProperty).toBool()) {
            return w;
        }
    }
    return context ? context->window() : nullptr;
}

// The floating buttons under host take their places as a snack bar comes, moves or goes.
void placeFloatingButtons(QWidget* host) {
    for (FloatingActionButton* button : host->findChildren<FloatingActionButton*>()) {
        button->place();
    }
}

// Keeps the snack bar at the bottom centre of its host as the host changes size.
class SnackBar : public QFrame {
public:
    SnackBar(QWidget* host, const QString& text) : QFrame(host) {
        setObjectName(u"snackBar"_s);
        markFloating(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        m_label = new MessageLabel(text, this);
        layout->addWidget(m_label);
        host->installEventFilter(this);
        // Gone by any way (its host's screen deleting it too), it lets the buttons down.
        connect(this, &QObject::destroyed, host,
                [host] { QTimer::singleShot(0, host, [host] { placeFloatingButtons(host); }); });
        place();
    }

    QString text() const { return m_label->message(); }

    // Hidden first, so that what stands above it comes down before it goes.
    void dismiss() {
        hide();
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QFrame::eventFilter(watched, event);
    }
    void showEvent(QShowEvent* event) override {
        QFrame::showEvent(event);
        placeFloatingButtons(parentWidget());
    }
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        placeFloatingButtons(parentWidget());
    }

private:
    void place() {
        QWidget* host = parentWidget();
        const int width = std::max(0, std::min(host->width() - 2 * kMargin, kMaxWidth));
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((host->width() - width) / 2, host->height() - height - kMargin, width, height);
        raise();
        // The buttons under the host were placed before it (its children follow its size first).
        if (isVisible()) {
            placeFloatingButtons(host);
        }
    }

    MessageLabel* m_label;
};

SnackBar* shownIn(QWidget* host) {
    // Only snack bars carry this name; one dismissed waits hidden for its deletion.
    for (QFrame* frame :
         host ? host->findChildren<QFrame*>(u"snackBar"_s, Qt::FindDirectChildrenOnly) : QList<QFrame*>()) {
        if (!frame->isHidden()) {
            return static_cast<SnackBar*>(frame);
        }
    }
    return nullptr;
}

}  // namespace

void setSnackBarHost(QWidget* widget) {
    widget->setProperty(kHostProperty, true);
}

void showSnackBar(QWidget* context, const QString& text, int durationMs) {
    QWidget* host = hostOf(context);
    if (!host) {
        return;
    }
    if (SnackBar* shown = shownIn(host)) {
        shown->dismiss();
    }
    auto* bar = new SnackBar(host, text);
    bar->show();
    // What the keyboard is on stays in view above it.
    if (QWidget* focus = host->window()->focusWidget(); focus && host->isAncestorOf(focus)) {
        bringIntoView(focus);
    }
    QTimer::singleShot(durationMs, bar, [bar] { bar->dismiss(); });
}

QString currentSnackBarText(QWidget* context) {
    const SnackBar* bar = shownIn(hostOf(context));
    return bar ? bar->text() : QString();
}

QRect snackBarShownOver(const QWidget* widget) {
    const SnackBar* bar = shownIn(hostOf(const_cast<QWidget*>(widget)));
    if (!bar || !bar->isVisible() || bar->window() != widget->window()) {
        return {};
    }
    const QWidget* window = widget->window();
    return {widget->mapFrom(window, bar->mapTo(window, QPoint(0, 0))), bar->size()};
}
