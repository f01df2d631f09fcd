/*
 * Keeps the message as given apart from the text on screen, and calls revealAnswer on being shown
 * and on each message set while visible.
 */
#include "ui/message_label.h"

#include "ui/into_view.h"
#include "ui/right_to_left.h"

MessageLabel::MessageLabel(QWidget* parent) : WrappingLabel({}, parent) {}

MessageLabel::MessageLabel(const QString& message, QWidget* parent) : WrappingLabel({}, parent) {
    setMessage(message);
}

void MessageLabel::setMessage(const QString& message) {
    m_message = message;
    QLabel::setText(rightToLeftText(message));
    // While hidden nothing is revealed; showEvent does it later.
    if (isVisible()) {
        revealAnswer(this, m_answered);
    }
}

void MessageLabel::showEvent(QShowEvent* event) {
    WrappingLabel::showEvent(event);
    revealAnswer(this, m_answered);
}
