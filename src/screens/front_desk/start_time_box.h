#pragma once

#include <QDateTime>
#include <QPushButton>
#include <optional>

class QLabel;

// One start of the booking grid, 100 x 64: the time and, when it cannot be booked, the reason in
// small text under a hatch of grey diagonals; a blocked box takes no clicks.
class StartTimeBox : public QPushButton {
    Q_OBJECT
public:
    StartTimeBox(const QDateTime& start, const std::optional<QString>& blockedBecause, bool chosen,
                 QWidget* parent = nullptr);

    const QDateTime& start() const { return m_start; }
    bool isBlocked() const { return m_blocked; }
    bool isChosen() const { return m_chosen; }
    // The reason shown under the time (empty for a free box).
    QString reasonText() const;
    // Shows the box's start as it now stands (its time passed, another start chosen): the same box,
    // so the keyboard on it stays.
    void setState(const std::optional<QString>& blockedBecause, bool chosen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDateTime m_start;
    bool m_blocked = false;
    bool m_chosen = false;
    QLabel* m_reason;
};

// Grey diagonals at 45 degrees, 9 pixels apart along the top edge, over the whole of a w x h box.
void paintHatch(class QPainter& painter, int width, int height);
