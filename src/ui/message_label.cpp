#include "ui/message_label.h"

#include "ui/right_to_left.h"

MessageLabel::MessageLabel(QWidget* parent) : WrappingLabel({}, parent) {}

MessageLabel::MessageLabel(const QString& message, QWidget* parent) : WrappingLabel({}, parent) {
    setMessage(message);
}

void MessageLabel::setMessage(const QString& message) {
    m_message = message;
    QLabel::setText(rightToLeftText(message));
}
