#include "ui/choice_chips.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "ui/theme.h"

using namespace Qt::StringLiterals;

ChoiceChips::ChoiceChips(QWidget* parent, int spacing) : QWidget(parent) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
    m_row->addStretch();
}

void ChoiceChips::addChoice(const QString& key, const QString& label) {
    auto* chip = new QPushButton(label, this);
    chip->setObjectName(u"chip_"_s + key);
    chip->setCheckable(true);
    // A tap selects its chip (the selected one stays selected rather than toggling off).
    connect(chip, &QPushButton::clicked, this, [this, key] {
        setSelected(key);
        emit chosen(key);
    });
    m_row->insertWidget(m_row->count() - 1, chip);
    m_chips.append({key, chip});
    setSelected(m_selected);
}

void ChoiceChips::setSelected(const QString& key) {
    m_selected = key;
    for (const auto& [chipKey, chip] : m_chips) {
        const bool selected = chipKey == key;
        chip->setChecked(selected);
        chip->setProperty("variant", selected ? QVariant() : QVariant(u"outlined"_s));
        repolish(chip);
    }
}

QPushButton* ChoiceChips::chip(const QString& key) const {
    for (const auto& [chipKey, chip] : m_chips) {
        if (chipKey == key) {
            return chip;
        }
    }
    return nullptr;
}
