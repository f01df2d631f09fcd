/*
 * Lays the home page's module tiles out in equal columns and paints each tile with its icon and
 * title centred as one group. placeTiles() does all the placing: it takes the count from
 * columns(), derives the tile size from the grid's width, sets each tile's geometry and then fixes
 * the grid's own height to the rows. It runs after a tile is added, on a resize, and on show and
 * layout requests, overwriting any geometry a tile had before.
 */
#include "screens/home/module_grid.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "data/app_database.h"
#include "ui/right_to_left.h"

namespace {

// Room between the tile's edge and its content, and between its icon and its title.
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 6;
constexpr int kSpacing = 8;
constexpr int kIconSide = 28;

}  // namespace

ModuleTile::ModuleTile(const QString& title, const QIcon& icon, QWidget* parent) : QToolButton(parent) {
    setText(title);
    setIcon(icon);
    setIconSize({kIconSide, kIconSide});
    setProperty("role", QStringLiteral("chip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModuleTile::paintEvent(QPaintEvent*) {
    // The tile's frame as the style draws it, then the icon and the title in their own places.
    QStylePainter painter(this);
    QStyleOptionToolButton frame;
    initStyleOption(&frame);
    // Without text and icon the style draws the frame alone; left in, they would appear a second
    // time under the ones painted below.
    frame.text.clear();
    frame.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, frame);

    const QRect inner = rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const int textRoom = std::max(0, inner.width() - kIconSide - kSpacing);
    constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignCenter;
    const int textWidth = std::min(
        textRoom,
        fontMetrics().boundingRect(QRect(0, 0, textRoom, inner.height()), kTextFlags, text()).width());
    // Half of what icon, gap and title leave free: with an inner width of 176 and a title 60 wide,
    // (176 - 28 - 8 - 60) / 2 = 40.
    const int start = std::max(0, (inner.width() - kIconSide - kSpacing - textWidth) / 2);
    // Laid out from the reading direction's start, then placed as the direction shows it.
    const QRect iconBox(inner.left() + start, inner.top() + (inner.height() - kIconSide) / 2, kIconSide,
                        kIconSide);
    const QRect textBox(iconBox.right() + 1 + kSpacing, inner.top(), textWidth, inner.height());
    const Qt::LayoutDirection direction = layoutDirection();
    icon().paint(&painter, QStyle::visualRect(direction, rect(), iconBox));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(QStyle::visualRect(direction, rect(), textBox), kTextFlags, rightToLeftText(text()));
}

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
        // Rounds width / 328 up: a width of 1000 gives 1327 / 328 = 4 columns. The lower bound of
        // 1 covers a grid of width 0, since placeTiles() divides by the count.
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
    // Rounds up, so 5 tiles in 4 columns make 2 rows.
    const int rows = int((m_tiles.size() + count - 1) / count);
    const int height = rows == 0 ? 0 : rows * tileHeight + (rows - 1) * kGap;
    // setFixedHeight() can resize the grid, which calls placeTiles() again through resizeEvent().
    // The computed height does not depend on the old one, so that second pass finds it already
    // right and stops here.
    if (this->height() != height || minimumHeight() != height) {
        setFixedHeight(height);
    }
}
