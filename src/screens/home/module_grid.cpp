#include "screens/home/module_grid.h"

#include <QEvent>
#include <algorithm>
#include <QToolButton>
#include <cmath>

#include "data/app_database.h"

ModuleGrid::ModuleGrid(QWidget* parent)
    : QWidget(parent), m_shared(AppDatabase::instance().mode() == AppMode::SharedAccount) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModuleGrid::addTile(QToolButton* tile) {
    tile->setParent(this);
    m_tiles.append(tile);
    placeTiles();
}

int ModuleGrid::columns() const {
    if (m_shared) {
        return std::max(1, (width() + kSharedTileWidth + kGap - 1) / (kSharedTileWidth + kGap));
    }
    return window()->width() >= kFourColumnsFrom ? 4 : 2;
}

void ModuleGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

bool ModuleGrid::event(QEvent* event) {
    // The column rule follows the window, which may change before this grid's own width does.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        placeTiles();
    }
    return QWidget::event(event);
}

void ModuleGrid::placeTiles() {
    const int count = columns();
    const int tileWidth = std::max(1, (width() - kGap * (count - 1)) / count);
    const int tileHeight = m_shared ? kSharedTileHeight : int(std::lround(tileWidth / kAspect));
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % count;
        const int row = i / count;
        const int x = column * (tileWidth + kGap);
        m_tiles[i]->setGeometry(rightToLeft ? width() - x - tileWidth : x, row * (tileHeight + kGap), tileWidth,
                                tileHeight);
    }
    const int rows = int((m_tiles.size() + count - 1) / count);
    const int height = rows == 0 ? 0 : rows * tileHeight + (rows - 1) * kGap;
    if (this->height() != height || minimumHeight() != height) {
        setFixedHeight(height);
    }
}
