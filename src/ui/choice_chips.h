#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

// A row of choice chips, one of them selected (filled; the others outlined), scrolling sideways when
// the window is too narrow. Every tap selects its chip and emits chosen() with the chip's key, a tap
// on the selected chip included.
class ChoiceChips : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceChips(QWidget* parent = nullptr, int spacing = 6);

    // A chip named "chip_" + key, after the ones added.
    void addChoice(const QString& key, const QString& label);
    void setSelected(const QString& key);
    QString selected() const { return m_selected; }
    // The chip of key (null when there is none).
    QPushButton* chip(const QString& key) const;

signals:
    void chosen(const QString& key);

private:
    QScrollArea* m_scroll;
    QHBoxLayout* m_row;
    QList<std::pair<QString, QPushButton*>> m_chips;
    QString m_selected;
};
