/*
 * Paints customers in two shapes, as tiles with an avatar and two lines of text and as the cells
 * of a table. Both use the same tint and divider, and place their parts from the row's start edge
 * so that they follow the layout direction. The table's delegate also watches mouse, focus and
 * scrolling, because a view paints cell by cell while hover and focus are to show on whole rows.
 * It remembers the hovered row, asks for repaints when a mark moves, and sets the state flags
 * afresh for each cell it paints.
 */
#include "screens/customers/customer_delegates.h"

#include <QCursor>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <utility>

#include "screens/customers/customer_list_model.h"
#include "ui/delegate_layout.h"
#include "ui/focus_ring.h"
#include "ui/icons.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/right_to_left.h"
#include "ui/row_button.h"
#include "ui/theme.h"

namespace {

constexpr int kTileHeight = 64;
constexpr int kAvatar = 40;
// The ring around the table's file link: beside its text, and in from the row's edges.
constexpr int kLinkPadding = 10;
constexpr int kLinkInset = 10;

// The thin line under a row, in the theme's divider colour.
void paintDivider(QPainter* painter, const QRect& line) {
    QColor colour = AppTheme::current().outlineVariant;
    colour.setAlphaF(0.65f);
    painter->fillRect(line, colour);
}

// The row under the mouse lightly, the selected row and the keyboard's current row more.
void paintHover(QPainter* painter, const QStyleOptionViewItem& option) {
    // The stronger mark wins and the tints do not add up: a selected row under the mouse gets
    // 0.08, not 0.12.
    const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    if (marked || option.state & QStyle::State_MouseOver) {
        QColor tint = AppTheme::current().primary;
        tint.setAlphaF(marked ? 0.08f : 0.04f);
        painter->fillRect(option.rect, tint);
    }
}

}  // namespace

QSize CustomerTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // One pixel more than the tile, 65 in all: paint() draws the divider in that last pixel.
    return {200, kTileHeight + 1};
}

void CustomerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintHover(painter, option);

    // The avatar is centred in the 64 pixels above the divider: (64 - 40) / 2 puts it 12 from the
    // top.
    paintAvatar(*painter, fromStart(option, 16, (kTileHeight - kAvatar) / 2, kAvatar, kAvatar),
                AppIconName::Person, painter->device()->devicePixelRatioF());

    const int chevron = 20;
    const QRect chevronRect =
        fromStart(option, option.rect.width() - 16 - chevron, (kTileHeight - chevron) / 2, chevron, chevron);
    painter->drawPixmap(chevronRect.topLeft(),
                        appIconPixmap(AppIconName::Forward, theme.onSurfaceVariant, chevron,
                                      painter->device()->devicePixelRatioF()));

    const int textStart = 16 + kAvatar + 16;
    // In a row 400 wide the text starts at 72 and gets 400 - 72 - 16 - 20 - 16 = 276 pixels. It
    // ends at 348, 16 before the chevron at 364. In a very narrow row the width stops at 0 instead
    // of going negative.
    const int textWidth = std::max(0, option.rect.width() - textStart - 16 - chevron - 16);
    QFont titleFont = option.font;
    // The font sizes are in pixels because the text boxes are fixed: the title takes 11 to 33 and
    // the subtitle 34 to 54 of the tile's 64.
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(13);
    const QString title = rightToLeftText(index.data(Qt::DisplayRole).toString());
    const QString subtitle = index.data(CustomerListModel::SubtitleRole).toString();
    painter->setFont(titleFont);
    painter->setPen(theme.onSurface);
    painter->drawText(fromStart(option, textStart, 11, textWidth, 22), startAlignment(option),
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(theme.onSurfaceVariant);
    QTextOption subtitleLayout(startAlignment(option));
    subtitleLayout.setWrapMode(QTextOption::NoWrap);
    if (!index.data(CustomerListModel::PhoneRole).toString().isEmpty()) {
        subtitleLayout.setTextDirection(Qt::LeftToRight);  // "+98 912 ..." keeps its order
    }
    painter->drawText(fromStart(option, textStart, 34, textWidth, 20),
                      QFontMetrics(subtitleFont).elidedText(subtitle, Qt::ElideRight, textWidth),
                      subtitleLayout);

    paintDivider(painter, QRect(option.rect.left(), option.rect.top() + kTileHeight, option.rect.width(), 1));
    // The ring leaves out the row's last pixel, which belongs to the divider.
    if ((option.state & QStyle::State_HasFocus) && keyboardMarkShown(option.widget)) {
        paintFocusRing(*painter, option.rect.adjusted(0, 0, 0, -1), 8);
    }
    painter->restore();
}

// The table must have its model before this runs. selectionModel() is null until then, and a later
// setModel() brings a new selection model that the connection below does not follow.
CustomerTableDelegate::CustomerTableDelegate(QTableView* table) : QStyledItemDelegate(table), m_table(table) {
    table->viewport()->installEventFilter(this);
    // The keyboard's row is marked whole: the row it leaves and the one it comes to are painted
    // whole again (the table itself repaints only the cells that changed).
    table->installEventFilter(this);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // With no earlier current row the index is invalid and its row is -1, which
                // updateRow() ignores.
                updateRow(previous.row());
                updateRow(current.row());
            });
    // A scrolled table brings another row under a mouse that did not move.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { hoverAt(m_table->viewport()->mapFromGlobal(QCursor::pos())); });
}

bool CustomerTableDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Tint and ring depend on the table having the focus, so the current row is repainted
            // whole both when focus comes and when it goes.
            updateRow(m_table->currentIndex().row());
        }
        // Only seen: the base would take the table for an editor and its Tab for the next cell.
        return false;
    }
    if (event->type() == QEvent::MouseMove) {
        hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::Leave) {
        // A point outside the viewport, which hoverAt() turns into no row.
        hoverAt({-1, -1});
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void CustomerTableDelegate::hoverAt(const QPoint& viewportPosition) {
    // rowAt() looks at the height alone. Without the rectangle check, scrolling with the mouse
    // beside the table would mark a row. Below the last row it gives -1 itself.
    const int row =
        m_table->viewport()->rect().contains(viewportPosition) ? m_table->rowAt(viewportPosition.y()) : -1;
    if (row == m_hoveredRow) {
        return;
    }
    // The new row is stored and the old one handed back in one step: going from 3 to 5 repaints 3
    // without its tint, then 5 with it.
    updateRow(std::exchange(m_hoveredRow, row));
    updateRow(row);
}

void CustomerTableDelegate::updateRow(int row) {
    if (row >= 0) {
        // Covers the full viewport width, so all cells of the row change together. The position
        // already allows for scrolling.
        m_table->viewport()->update(QRect(0, m_table->rowViewportPosition(row), m_table->viewport()->width(),
                                          m_table->rowHeight(row)));
    }
}

void CustomerTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& cell,
                                  const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    // A copy, because the view's flags speak of a single cell and are replaced here by those of
    // the row. With no hovered row m_hoveredRow is -1, which matches no index.
    QStyleOptionViewItem option = cell;
    option.state.setFlag(QStyle::State_MouseOver, index.row() == m_hoveredRow);
    // The keyboard's current row shows whole, as the selection does.
    option.state.setFlag(QStyle::State_HasFocus,
                         m_table->hasFocus() && index.row() == m_table->currentIndex().row());
    painter->save();
    paintHover(painter, option);
    const QRect text = option.rect.adjusted(16, 0, -16, 0);
    const QString value = rightToLeftText(index.data(Qt::DisplayRole).toString());
    QTextOption layout(startAlignment(option));
    layout.setWrapMode(QTextOption::NoWrap);
    QFont font = option.font;
    if (index.column() == CustomerListModel::Phone) {
        layout.setTextDirection(Qt::LeftToRight);
        painter->setPen(theme.onSurface);
    } else if (index.column() == CustomerListModel::File) {
        font.setWeight(QFont::DemiBold);
        painter->setPen(theme.primary);
    } else {
        painter->setPen(theme.onSurface);
    }
    painter->setFont(font);
    // Kept for the ring below, which must be as wide as the text really drawn, not as the full
    // value.
    const QString shown = QFontMetrics(font).elidedText(value, Qt::ElideRight, text.width());
    painter->drawText(text, shown, layout);

    // Each cell draws its own piece on its last pixel row, and the pieces join into one line.
    paintDivider(painter, QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1));
    const bool marked = (option.state & QStyle::State_HasFocus) && keyboardMarkShown(m_table);
    // Tab from the row reaches its file link: the ring goes around the link alone.
    const bool onLink = marked && keyboardOnRowButton(m_table);
    // While the link has the keyboard, the row's other cells get no ring at all, so only one mark
    // is seen.
    if (onLink && index.column() == CustomerListModel::File) {
        const int width = QFontMetrics(font).horizontalAdvance(shown);
        const QRect link = fromStart(text, option.direction, 0, 0, width, text.height());
        // The radius is half the ring's height, which rounds its ends fully: a cell 48 high gives
        // a ring 28 high with a radius of 14.
        paintFocusRing(*painter, link.adjusted(-kLinkPadding, kLinkInset, kLinkPadding, -kLinkInset),
                       (text.height() - 2 * kLinkInset) / 2);
    } else if (marked && !onLink) {
        // The two flags tell whether the cell touches the viewport's left or right edge. In a
        // viewport 600 wide the last cell has right() 599, so 599 + 1 reaches it.
        paintRowFocusRing(*painter, option.rect, option.rect.left() <= 0,
                          option.rect.right() + 1 >= m_table->viewport()->width());
    }
    painter->restore();
}
