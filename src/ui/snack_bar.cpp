#include "ui/snack_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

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
        place();
    }

    QString text() const { return m_label->message(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    void place() {
        const QWidget* host = parentWidget();
        const int width = std::max(0, std::min(host->width() - 2 * kMargin, kMaxWidth));
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((host->width() - width) / 2, host->height() - height - kMargin, width, height);
        raise();
    }

    MessageLabel* m_label;
};

SnackBar* shownIn(QWidget* host) {
    // Only snack bars carry this name.
    auto* frame = host ? host->findChild<QFrame*>(u"snackBar"_s, Qt::FindDirectChildrenOnly) : nullptr;
    return static_cast<SnackBar*>(frame);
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
    delete shownIn(host);
    auto* bar = new SnackBar(host, text);
    bar->show();
    // What the keyboard is on stays in view above it.
    if (QWidget* focus = host->window()->focusWidget(); focus && host->isAncestorOf(focus)) {
        bringIntoView(focus);
    }
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
}

QString currentSnackBarText(QWidget* context) {
    const SnackBar* bar = shownIn(hostOf(context));
    return bar ? bar->text() : QString();
}
