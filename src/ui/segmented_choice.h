#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "ui/label_tables.h"

class QButtonGroup;

// A single choice among a few segments (a period, a report mode): the chosen segment is filled,
// the others outlined. Each segment's button is named "segment_" followed by its code.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    SegmentedChoice(const QList<CodeLabel>& segments, const QString& chosen, QWidget* parent = nullptr);

    QString chosen() const { return m_chosen; }

signals:
    // The user chose another segment.
    void changed(const QString& code);

private:
    void mark();

    QButtonGroup* m_buttons;
    QString m_chosen;
};
