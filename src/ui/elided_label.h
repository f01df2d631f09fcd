#pragma once

#include <QLabel>

// A one-line plain-text label that cuts a text too long for its width with an ellipsis at the
// text's end, where a plain label would clip it. text() keeps the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as it is shown at the label's width: whole, or cut with an ellipsis.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
