#include "ui/dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "ui/one_shot.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

namespace {

// As tall as its content while that fits on the screen, scrolling beyond it; it grows and shrinks
// with its content (a field shown, an error line).
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void watch(QWidget* content) { content->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
    QSize sizeHint() const override {
        QSize content = widget() ? widget()->sizeHint() : QSize();
        const QScreen* screen = this->screen();
        const int room = screen ? screen->availableGeometry().height() - 220 : content.height();
        return {content.width() + verticalScrollBar()->sizeHint().width(),
                std::max(120, std::min(content.height(), room))};
    }
};

}  // namespace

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

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(u"dialogTitle"_s);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    layout->addLayout(m_body);

    m_error = new QLabel(this);
    m_error->setProperty("role", u"error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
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

void FormDialog::makeScrollable() {
    auto* area = new FittingScrollArea(this);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_body->spacing());
    area->setWidget(content);
    area->watch(content);
    m_body->addWidget(area);
    m_body = column;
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
    // The dialog follows its content's height (up to the screen's, where its body scrolls).
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        const int wanted = sizeHint().height();
        if (wanted != height()) {
            resize(width(), std::max(wanted, minimumSizeHint().height()));
        }
    }
    return handled;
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
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QString FormDialog::error() const {
    return m_error->text();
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
                                const QString& acceptText, const QString& rejectText) {
    QPointer<FormDialog> dialog = new FormDialog(title, parent);
    auto* text = new QLabel(message, dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    dialog->body()->addWidget(text);
    dialog->setButtons(acceptText, rejectText);
    const int result = co_await openDialog(dialog);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}
