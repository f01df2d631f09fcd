#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

class QButtonGroup;

// A row of exclusive choices (period or segment chips) that scrolls sideways when the window is too
// narrow: the chosen one filled, the others outlined. Each chip's object name is prefix + its key.
class ChoiceChips : public QWidget {
    Q_OBJECT
public:
    // choices: key and label, in order; chosen: the key marked at first.
    ChoiceChips(const QList<std::pair<QString, QString>>& choices, const QString& chosen,
                const QString& objectNamePrefix, QWidget* parent = nullptr);

    QString chosen() const { return m_chosen; }
    void setChipsEnabled(bool enabled);

signals:
    // The user chose another key than the one marked.
    void chosenChanged(const QString& key);

private:
    void mark();

    QButtonGroup* m_group;
    QString m_chosen;
};
