/*
 * Builds a row of checkable buttons in an exclusive group and keeps the chosen code beside them. A
 * click on another segment stores its code, restyles the row, then emits the signal, so a slot
 * that calls chosen() reads the new code.
 */
#include "ui/segmented_choice.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/theme.h"

using namespace Qt::StringLiterals;

SegmentedChoice::SegmentedChoice(const QList<CodeLabel>& segments, const QString& chosen, QWidget* parent)
    : QWidget(parent), m_chosen(chosen) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    for (const CodeLabel& segment : segments) {
        auto* button = new QPushButton(segment.label, this);
        button->setObjectName(u"segment_"_s + segment.code);
        button->setCheckable(true);
        button->setChecked(segment.code == chosen);
        m_buttons->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, code = segment.code] {
            // A click on the already checked button of an exclusive group still emits clicked.
            if (code == m_chosen) {
                return;
            }
            m_chosen = code;
            mark();
            emit changed(code);
        });
        row->addWidget(button);
    }
    row->addStretch();
    mark();
}

void SegmentedChoice::mark() {
    for (QAbstractButton* button : m_buttons->buttons()) {
        // Setting an invalid QVariant removes the dynamic property, so no variant is left on the
        // checked button.
        button->setProperty("variant", button->isChecked() ? QVariant() : QVariant(u"outlined"_s));
        repolish(button);
    }
}
