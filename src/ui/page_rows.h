#pragma once

#include "ui/tile_list.h"

class LongPage;

// A long page's list of cards (see LongPage::addRows): it asks the page to bring a row into view (a
// key, a search, a click on a card half in view) rather than scrolling by itself, and it stands only
// over its rows in view. Every row is one card high, so where a row stands is worked out, never laid
// out: the list view's own layout placed every row one by one, which for a year of payments held the
// window for several frames however few of them were in view.
class PageRows : public TileListView {
    Q_OBJECT
public:
    PageRows(LongPage* page, QWidget* parent);

    void scrollTo(const QModelIndex& index, ScrollHint hint) override;
    // Shows the rows from offset pixels down, as tall as the list stands. The range is set here too:
    // the list's own may wait for its rows' layout, and would cut the offset short meanwhile.
    void showFrom(int offset);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int rowCount() const;
    int rowHeight() const { return heightForRows(1); }
    QModelIndex indexOf(int row) const;
    // Whether the row is one the keys stop on (shown and enabled).
    bool takesKeys(int row) const;
    // The rows that stand between the view's pixel lines top and bottom, [first, last]; first > last
    // when none does.
    std::pair<int, int> rowsBetween(int top, int bottom) const;

    LongPage* m_page;
};
