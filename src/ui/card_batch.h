#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

// Cards one under the other, spacing pixels apart, filling the batch's width: a batch of a long
// column's cards. It lays them out itself and keeps the heights it has worked out, by width. A box
// layout keeps one width, and a column asks at more than one (its size hint's and its own): in a
// long column of wrapped texts, every card's text was laid out again each time a batch came.
class CardBatch : public QWidget {
    Q_OBJECT
public:
    explicit CardBatch(int spacing, QWidget* parent = nullptr);

    // Puts card under the others.
    void addCard(QWidget* card);
    // The cards in order.
    const QList<QWidget*>& cards() const { return m_cards; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A card's height at width, within its bounds.
    static int cardHeight(const QWidget* card, int width);
    // The cards' sizes changed: the heights kept go, and the batch is laid out again.
    void forget();
    void place();

    QList<QWidget*> m_cards;
    int m_spacing;
    mutable QHash<int, int> m_heights;  // by width
};
