#pragma once

#include <QPointer>

#include "ui/wrapping_label.h"

// A wrapped plain-text line for messages: errors, states, server answers. They often lead with
// Latin words ("Bad state: …", "PlatformException(…)"), which would turn the whole sentence left to
// right; the label shows them through rightToLeftText. Only setMessage sets its text. Shown or
// changed as the answer of the button that has the keyboard, it comes into view with it (see
// revealAnswer).
class MessageLabel : public WrappingLabel {
    Q_OBJECT
public:
    explicit MessageLabel(QWidget* parent = nullptr);
    MessageLabel(const QString& message, QWidget* parent);

    void setMessage(const QString& message);
    // The button whose answer the line is, wherever it stands from it (see revealAnswer).
    void answer(QWidget* button) { m_answered = button; }
    // The message as given, without the mark the label may have added.
    QString message() const { return m_message; }

    void setText(const QString&) = delete;
    void setNum(int) = delete;
    void setNum(double) = delete;
    void clear() { setMessage({}); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_message;
    QPointer<QWidget> m_answered;
};
