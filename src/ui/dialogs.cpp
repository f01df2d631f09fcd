#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "ui/message_label.h"
#include "ui/one_shot.h"
#include "ui/screen_tasks.h"
#include "ui/tab_order.h"

using namespace Qt::StringLiterals;

namespace {

// As tall as its content; where the dialog has no room for that (within its window), it scrolls
// and keeps the dialog's buttons in view. It grows and shrinks with its content (a field shown, an
// error line).
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab goes from field to field; the area itself is no stop (it still scrolls to the
        // focused field).
        setFocusPolicy(Qt::NoFocus);
    }
    void watch(QWidget* content) { content->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
    QSize sizeHint() const override {
        const QSize content = contentSize();
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
    // A few lines at the least, on a window too short for the whole body; as narrow as the content
    // goes (a long message wraps).
    QSize minimumSizeHint() const override {
        const int least = widget() ? widget()->minimumSizeHint().width() : 0;
        return {least + verticalScrollBar()->sizeHint().width(), std::min(contentSize().height(), kFewLines)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Wrapped lines take another height at another width.
        if (event->size().width() != event->oldSize().width() && widget() && widget()->hasHeightForWidth()) {
            updateGeometry();
        }
    }

private:
    // The content's size, its wrapped lines as tall as they are at the width shown.
    QSize contentSize() const {
        if (!widget()) {
            return {};
        }
        QSize size = widget()->sizeHint();
        if (widget()->hasHeightForWidth()) {
            size.setHeight(std::max(size.height(), widget()->heightForWidth(viewport()->width())));
        }
        return size;
    }

    static constexpr int kFewLines = 120;
};

bool isInput(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->isCheckable();
    }
    return isInputField(widget);
}

}  // namespace

bool focusFirstInput(QWidget* root) {
    QWidget* input = firstTabStop(root, isInput);
    if (input) {
        // As if tabbed to: a filled-in field's text is selected, so what is typed replaces it.
        input->setFocus(Qt::TabFocusReason);
    }
    return input != nullptr;
}

QCoro::Task<int> openDialog(QDialog* dialog) {
    const OneShot<int> finished;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [finished](int result) { finished.deliver(result); });
    QObject::connect(dialog, &QObject::destroyed, [finished] { finished.deliver(QDialog::Rejected); });
    dialog->open();
    co_return co_await finished;
}

FormDialog::FormDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(u"dialogTitle"_s);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    auto* area = new FittingScrollArea(this);
    auto* content = new QWidget(area);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    area->setWidget(content);
    area->watch(content);
    layout->addWidget(area);

    m_error = new MessageLabel(this);
    m_error->setProperty("role", u"error"_s);
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_buttons = buttons;
    buttons->addStretch();
    m_reject = new QPushButton(this);
    m_reject->setProperty("variant", u"text"_s);
    m_accept = new QPushButton(this);
    m_accept->setProperty("variant", u"text"_s);
    for (QPushButton* button : {m_reject, m_accept}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // Enter in a one-line field presses the main button; the multi-line fields keep Enter.
    m_accept->setDefault(true);
    layout->addLayout(buttons);
    connect(m_accept, &QPushButton::clicked, this, &FormDialog::onAccept);
    connect(m_reject, &QPushButton::clicked, this, &FormDialog::reject);
}

QLabel* FormDialog::addField(const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, this);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", u"fieldLabel"_s);
    label->setBuddy(field);
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(label);
    box->addWidget(field);
    m_body->addLayout(box);
    return label;
}

bool FormDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    switch (event->type()) {
        case QEvent::LayoutRequest:
            // The dialog follows its content's height, up to its window's (where its body scrolls).
            if (isVisible()) {
                fitHeight();
            }
            break;
        case QEvent::Move:
            // Put somewhere else as it first shows (a window manager's own placement of a new
            // window, at the screen's corner): placed over what opened it again.
            if (m_placing && !m_moving) {
                fitHeight();
            }
            break;
        case QEvent::Paint:
            // Its first painting shows it where it stands, placed by then: once more on the turn
            // after, and the user's from then on.
            if (m_placing && !m_placed) {
                m_placed = true;
                QTimer::singleShot(0, this, [this] {
                    fitHeight();
                    m_placing = false;
                });
            }
            break;
        default:
            break;
    }
    return handled;
}

const QWidget* FormDialog::programWindow() const {
    // Also for a picker opened from a dialog (which may be smaller than it).
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    while (host && qobject_cast<const QDialog*>(host) && host->parentWidget()) {
        host = host->parentWidget()->window();
    }
    return host;
}

QSize FormDialog::room() const {
    const QWidget* host = programWindow();
    const QScreen* screen = this->screen();
    const QSize whole = host     ? host->size()
                        : screen ? screen->availableGeometry().size()
                                 : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return whole - QSize(2 * kWindowMargin, 2 * kWindowMargin);
}

void FormDialog::fitHeight() {
    // Laid out at its width first: the least height its layout last set, from lines wrapped at
    // another width (its own before it first showed), would hold it taller than its content until a
    // later turn, once its window is up, where a window manager may keep it as it was.
    layout()->activate();
    setMaximumHeight(std::max(minimumSizeHint().height(), room().height()));
    const int wanted = std::min(sizeHint().height(), maximumHeight());
    if (wanted != height()) {
        resize(width(), std::max(wanted, minimumSizeHint().height()));
    }
    const QWidget* host = programWindow();
    if (!host || !isVisible() || !m_shown) {
        return;
    }
    const QRect window = host->frameGeometry();
    const QRect frame = frameGeometry();
    QRect placed = frame;
    // A window manager may put a new window where it likes: until it first shows where it stands,
    // it is placed again over the middle of what opened it, within its window. Not before it shows:
    // moved then, it would not be placed over its window (a picker opened from a dialog stood at the
    // window's corner).
    if (m_placing) {
        placed.moveCenter(parentWidget()->window()->frameGeometry().center());
        placed.moveLeft(
            std::max(window.left(), std::min(placed.left(), window.right() + 1 - placed.width())));
    }
    // Grown where it stands (a field shown): moved up as far as it takes to stay on its window.
    placed.moveTop(std::max(window.top(), std::min(placed.top(), window.bottom() + 1 - placed.height())));
    if (placed.topLeft() != frame.topLeft()) {
        const QScopedValueRollback moving(m_moving, true);
        move(pos() + (placed.topLeft() - frame.topLeft()));
    }
}

void FormDialog::setButtons(const QString& acceptText, const QString& rejectText) {
    m_accept->setText(acceptText);
    m_reject->setText(rejectText);
    m_reject->setVisible(!rejectText.isEmpty());
}

QPushButton* FormDialog::addButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setProperty("variant", u"text"_s);
    button->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->indexOf(m_accept), button);
    return button;
}

void FormDialog::setError(const QString& text) {
    m_error->setMessage(text);
    m_error->setVisible(!text.isEmpty());
}

QString FormDialog::error() const {
    return m_error->message();
}

void FormDialog::showEvent(QShowEvent* event) {
    // Fitted before the dialog takes its place over its parent.
    if (!m_shown) {
        fitWidth();
        fitHeight();
    }
    QDialog::showEvent(event);
    if (m_shown) {
        return;
    }
    m_shown = true;
    m_placing = true;
    // Placed over what opened it before its window is up (Qt's own placing is a pixel or so off):
    // whether a window moves once up is the window manager's to decide.
    fitHeight();
    // The buttons were made before the caller's fields, so they lead the focus chain, and QDialog
    // would give a button the keyboard: typing at once would then press it.
    const QList<QWidget*> buttons = buttonsInReadingOrder();
    placeButtonsLast(buttons);
    QWidget* chosen = focusWidget();
    if (chosen && chosen != this && !buttons.contains(chosen) && isTabStop(chosen, this)) {
        return;
    }
    if (m_consequence == Consequence::Irreversible && m_reject->isVisibleTo(this)) {
        m_reject->setFocus(Qt::OtherFocusReason);
    } else if (!focusFirstInput(this) && m_accept->isVisibleTo(this) && m_accept->isEnabled()) {
        m_accept->setFocus(Qt::OtherFocusReason);
    }
}

void FormDialog::fitWidth() {
    // The title on one line where the window has room: a narrow form (two date buttons, a check
    // box) would otherwise wrap and clip it. Never wider than the window: a long message, which Qt
    // sizes on one line, wraps within it.
    const QMargins margins = layout()->contentsMargins();
    const int title =
        m_title->fontMetrics().horizontalAdvance(m_title->text()) + margins.left() + margins.right() + 8;
    const int most = std::max(room().width(), minimumSizeHint().width());
    const int least = std::min(std::max({kMinimumWidth, title, minimumWidth()}), most);
    if (least > minimumWidth()) {
        setMinimumWidth(least);
    }
    const int width = std::clamp(this->width(), least, most);
    if (width != this->width()) {
        resize(width, height());
    }
}

QList<QWidget*> FormDialog::buttonsInReadingOrder() const {
    // The row runs right to left: reject, the further buttons, accept.
    QList<QWidget*> buttons;
    for (int i = 0; i < m_buttons->count(); ++i) {
        if (QWidget* button = m_buttons->itemAt(i)->widget()) {
            buttons.append(button);
        }
    }
    return buttons;
}

void FormDialog::placeButtonsLast(const QList<QWidget*>& buttons) {
    QWidget* last = nullptr;
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() != Qt::NoFocus && !buttons.contains(widget)) {
            last = widget;
        }
    }
    for (QWidget* button : buttons) {
        if (button->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (last) {
            QWidget::setTabOrder(last, button);
        }
        last = button;
    }
}

void FormDialog::reject() {
    if (!m_busy) {
        QDialog::reject();
    }
}

void FormDialog::onAccept() {
    if (m_busy) {
        return;
    }
    if (!m_submit) {
        accept();
        return;
    }
    startTask(this, runSubmit());
}

QCoro::Task<> FormDialog::runSubmit() {
    QPointer<FormDialog> self(this);
    // A copy, so the step's captures live as long as the step even if the dialog goes away.
    const auto submit = m_submit;
    setBusy(true);
    bool done = false;
    QString failure;
    try {
        done = co_await submit();
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (!failure.isEmpty()) {
        setError(failure);
    } else if (done) {
        accept();
    }
}

void FormDialog::setBusy(bool busy) {
    m_busy = busy;
    m_accept->setEnabled(!busy);
    m_reject->setEnabled(!busy);
}

QPlainTextEdit* makeNoteField(int lines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setTabChangesFocus(true);
    const int margins = field->contentsMargins().top() + field->contentsMargins().bottom();
    // Line height plus the style sheet's vertical padding and border.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + margins + 2 * 10 + 4);
    return field;
}

QCoro::Task<bool> confirmAction(QWidget* parent, const QString& title, const QString& message,
                                const QString& acceptText, const QString& rejectText,
                                Consequence consequence) {
    QPointer<FormDialog> dialog = new FormDialog(title, parent);
    dialog->body()->addWidget(new MessageLabel(message, dialog));
    dialog->setButtons(acceptText, rejectText);
    dialog->setConsequence(consequence);
    const int result = co_await openDialog(dialog);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}
