/*
 * Holds one selected key and restyles a row of checkable buttons from it: taps, callers and newly
 * added chips all go through setSelected(), and of these only a tap emits chosen().
 */
#include "ui/choice_chips.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/theme.h"

using namespace Qt::StringLiterals;

ChoiceChips::ChoiceChips(QWidget* parent, int spacing) : QWidget(parent), m_scroll(new QScrollArea(this)) {
    auto* bar = new QWidget;
    m_row = new QHBoxLayout(bar);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(spacing);
    m_row->addStretch();
    m_scroll->setWidget(bar);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChoiceChips::addChoice(const QString& key, const QString& label) {
    auto* chip = new QPushButton(label, m_row->parentWidget());
    chip->setObjectName(u"chip_"_s + key);
    chip->setCheckable(true);
    // A tap selects its chip (the selected one stays selected rather than toggling off).
    connect(chip, &QPushButton::clicked, this, [this, key] {
        // Set before the signal, so a slot that reads selected() gets the new key.
        setSelected(key);
        emit chosen(key);
    });
    // Goes in before the trailing stretch: with two chips the count is 3, so the third lands at
    // index 2.
    m_row->insertWidget(m_row->count() - 1, chip);
    m_chips.append({key, chip});
    // Styles the new chip, and checks it if its key was selected before it was added.
    setSelected(m_selected);
    // Room for the chips and, when they overflow, the scroll bar under them.
    m_scroll->setFixedHeight(m_row->parentWidget()->sizeHint().height() + 8);
}

// A key without a chip is still stored and leaves every chip unchecked.
void ChoiceChips::setSelected(const QString& key) {
    m_selected = key;
    for (const auto& [chipKey, chip] : m_chips) {
        const bool selected = chipKey == key;
        chip->setChecked(selected);
        // An invalid QVariant removes the dynamic property; style sheet rules on it apply only
        // after a repolish.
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
