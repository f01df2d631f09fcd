#include "ui/choice_chips.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/theme.h"

ChoiceChips::ChoiceChips(const QList<std::pair<QString, QString>>& choices, const QString& chosen,
                         const QString& objectNamePrefix, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_chosen(chosen) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(6);
    m_group->setExclusive(true);
    for (const auto& [choiceKey, label] : choices) {
        const QString key = choiceKey;
        auto* button = new QPushButton(label, bar);
        button->setObjectName(objectNamePrefix + key);
        button->setCheckable(true);
        button->setChecked(key == m_chosen);
        m_group->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (m_chosen != key) {
                m_chosen = key;
                mark();
                emit chosenChanged(key);
            }
        });
        row->addWidget(button);
    }
    row->addStretch();
    mark();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(bar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(bar->sizeHint().height() + 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChoiceChips::setChipsEnabled(bool enabled) {
    for (QAbstractButton* button : m_group->buttons()) {
        button->setEnabled(enabled);
    }
}

void ChoiceChips::mark() {
    for (QAbstractButton* button : m_group->buttons()) {
        button->setProperty("variant", button->isChecked() ? QVariant() : QVariant(QStringLiteral("outlined")));
        repolish(button);
    }
}
