#pragma once

#include <QFrame>
#include <QLabel>

#include "ui/icons.h"

// A label whose text shrinks to fit its width instead of widening its layout.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    FittedLabel(const QString& text, int pixelSize, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int m_pixelSize;
};

// A key figure: an icon and the label on one line, the value shrunk to fit the card's width under
// it and a note of at most two lines below (labels named "kpiValue" and "kpiNote").
class KpiCard : public QFrame {
    Q_OBJECT
public:
    KpiCard(AppIconName icon, const QString& label, const QString& value, const QString& note,
            QWidget* parent = nullptr);

    QString value() const;
    QString note() const;

private:
    QLabel* m_value;
    QLabel* m_note;
};
