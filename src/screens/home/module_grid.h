#pragma once

#include <QList>
#include <QWidget>

#include <QToolButton>

// A module's tile: its icon and its title side by side, centred together; a title too long for one
// line wraps at a word (a tool button would cut it).
class ModuleTile : public QToolButton {
    Q_OBJECT
public:
    ModuleTile(const QString& title, const QIcon& icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The home page's module tiles in rows: 4 columns while the window is at least kFourColumnsFrom
// wide, else 2; tiles 1.7 times as wide as high, 8 pixels apart. In shared-account mode as many
// columns as tiles of at most kSharedTileWidth need, every tile kSharedTileHeight high. Its height
// follows its width.
class ModuleGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFourColumnsFrom = 850;
    static constexpr int kGap = 8;
    static constexpr double kAspect = 1.7;
    static constexpr int kSharedTileWidth = 320;
    static constexpr int kSharedTileHeight = 68;

    explicit ModuleGrid(QWidget* parent = nullptr);

    void addTile(QToolButton* tile);
    int columns() const;
    const QList<QToolButton*>& tiles() const { return m_tiles; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void placeTiles();

    const bool m_shared;
    QList<QToolButton*> m_tiles;
};
