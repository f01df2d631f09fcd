/*
 * Nests a width-capped column in a resizable scroll page, all owned through parent.
 */
#include "ui/centred_column.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

CentredColumn makeCentredColumn(QWidget* parent, int maxWidth, int spacing) {
    auto* scroll = new QScrollArea(parent);
    // The page fills the viewport, giving the column room to centre in.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* outer = new QHBoxLayout(page);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    // No horizontal flag: AlignHCenter would hold the column to its size hint instead of letting
    // it widen to maxWidth.
    outer->addWidget(column, 1, Qt::AlignVCenter);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(24, 24, 24, 24);
    items->setSpacing(spacing);
    scroll->setWidget(page);
    return {scroll, column, items};
}
