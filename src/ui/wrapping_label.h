#pragma once

#include <QLabel>
#include <utility>

// A plain-text label that wraps and measures a text once. A word-wrapped QLabel shapes its whole
// text anew each time a layout asks its height for a width or its size hints, and the nested
// layouts of a card ask many times; the cards of a list repeat the same captions besides. These
// labels share what was measured for the same text, font and box, so showing a page of cards
// shapes each text about once. The sizes are QLabel's own.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    std::pair<QSize, QSize> hints() const;
};
