#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Hears widget move on its window: as it or what holds it (a scroll area's content, a list's card)
// moves or changes size, moved() runs, for as long as the watch lives.
class MoveWatch : public QObject {
public:
    MoveWatch(QWidget* widget, QObject* parent, std::function<void()> moved);
    ~MoveWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_moved;
    QList<QPointer<QWidget>> m_watched;
};
