#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <optional>
#include <utility>

#include "core/let_go.h"
#include "ui/current_row.h"
#include "ui/icons.h"
#include "ui/placeholder_view.h"
#include "ui/view_place.h"

class QMenu;

// One entry of a card's "more" menu: the value chosen() answers and the label shown; an entry with
// neither is a separator.
struct TileMenuEntry {
    QString value;
    QString label;

    bool operator==(const TileMenuEntry&) const = default;
};

// One card of a TileList: an optional round avatar, or in its place a short text in a round badge, or
// a leading bold text over a small note (a time box), the title over a subtitle (plain text, one line
// each, or as many lines as the view gives subtitles), at the end edge an optional bold figure
// over a small note, an optional small icon, and, when it has entries, the "more" button with its
// menu — drawn as a chip with menuText when that is set. A chip without entries is a button of its
// own (buttonClicked()), and so is a round buttonIcon (in buttonColor, with buttonTip as its tool tip)
// and a trailingButton, a text button under the figure in place of its note (the card's Enter
// presses it). An alerting note (what is owed) shows in the error colour. The key tells who the row
// stands for (a record's id): read again, the row with the same key takes the row's place, and what
// the user holds on it (an open menu, the keyboard) stays on it.
struct TileRow {
    QString title{};
    QString subtitle{};
    std::optional<AppIconName> avatar{};
    QList<TileMenuEntry> menu{};
    QString trailing{};
    QString trailingNote{};
    QString leading{};
    QString leadingNote{};
    QString menuText{};
    std::optional<AppIconName> endIcon{};
    QString badge{};
    std::optional<AppIconName> buttonIcon{};
    QColor buttonColor{};
    QString buttonTip{};
    QString trailingButton{};
    bool trailingNoteAlert{};
    QString key{};

    bool operator==(const TileRow&) const = default;
};

// The cards of a TileList.
class TileListModel : public QAbstractListModel, public KeyedRows {
    Q_OBJECT
public:
    static constexpr int SubtitleRole = Qt::UserRole + 1;
    static constexpr int AvatarRole = Qt::UserRole + 2;  // the AppIconName as an int; none when null
    static constexpr int MenuValuesRole = Qt::UserRole + 3;
    static constexpr int MenuLabelsRole = Qt::UserRole + 4;
    static constexpr int TrailingRole = Qt::UserRole + 5;
    static constexpr int TrailingNoteRole = Qt::UserRole + 6;
    static constexpr int LeadingRole = Qt::UserRole + 7;
    static constexpr int LeadingNoteRole = Qt::UserRole + 8;
    static constexpr int MenuTextRole = Qt::UserRole + 9;
    static constexpr int EndIconRole = Qt::UserRole + 10;  // the AppIconName as an int; none when null
    static constexpr int BadgeRole = Qt::UserRole + 11;
    static constexpr int ButtonIconRole = Qt::UserRole + 12;  // the AppIconName as an int; none when null
    static constexpr int ButtonColorRole = Qt::UserRole + 13;
    static constexpr int ButtonTipRole = Qt::UserRole + 14;
    static constexpr int TrailingButtonRole = Qt::UserRole + 15;
    static constexpr int TrailingNoteAlertRole = Qt::UserRole + 16;

    using QAbstractListModel::QAbstractListModel;

    // Shows rows in place of the ones shown, as the same list read again: each row with the key of a
    // row shown takes that row's place, which moves where it now stands (and with it the views'
    // current row, an open menu and every persistent index), and the others come and go; the same
    // rows read again only change what they show. Rows without keys are the same rows when they
    // read the same. Rows that share nothing with those shown start the list over.
    void setRows(QList<TileRow> rows);
    // Starts the list over with rows (new content: another day).
    void resetRows(QList<TileRow> rows);
    const TileRow& rowAt(int row) const { return m_rows.at(row); }
    int rowOfKey(const QString& key, int near) const override;

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Moves the rows shown to next's by their keys; false where keys are missing or repeated, no row
    // stays, or the changes lie so scattered over a long list that moving them costs more (then the
    // list starts over).
    bool moveToKeys(QList<TileRow>& next);

    FreedElsewhere<QList<TileRow>> m_rows;  // many thousands in a long list
};

// The cards as one list view drawn by a delegate: a page of hundreds of rows costs what the shown
// ones cost. A click on a card, or Enter or Space on the current one, emits rowClicked(); the "more"
// button (or the menu key) opens the card's menu with popup(), and an entry chosen emits
// menuChosen() with the row it was opened on, wherever that stands by then. Rows read again leave an
// open menu open on its row, its entries as the row now has them; it closes only when its row goes.
// The list is one Tab stop: Tab from the
// keyboard's card goes to the card's own button (its "more" button or chip, its text button) before
// leaving the list, Shift+Tab back the same way (see row_button.h), and Enter or Space there does
// what a click on it does. The keyboard's card is brought into view clear of a floating button over
// the list.
class TileListView : public QListView {
    Q_OBJECT
public:
    explicit TileListView(QWidget* parent = nullptr);

    TileListModel* tileModel() const { return m_model; }
    // The row's "more" button (or chip) in viewport coordinates; empty when the row has neither.
    QRect menuButtonRect(int row) const;
    // Opens the row's menu under its button.
    void openMenu(int row);
    QMenu* rowMenu() const { return m_menu; }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    // The pointer's position over the viewport (outside it when it is elsewhere).
    QPoint hoverPosition() const { return m_hover; }
    // A list inside a column of cards: its cards reach the view's sides, and the column keeps the
    // room under the last one.
    void setInColumn(bool inColumn);
    bool inColumn() const { return m_inColumn; }
    // Whether the list shows its scroll bar when its rows pass its height (by default); a list whose
    // page scrolls it shows none.
    void setBarShown(bool shown);
    // Room under the last card besides, while a snack bar floats over it (see into_view.h).
    void setRoomUnder(int room);
    // Every card has room for lines of its subtitle (split at its line breaks); one by default.
    void setSubtitleLines(int lines);
    int subtitleLines() const { return m_subtitleLines; }
    // Runs update (new rows for the same list) and keeps the view where it stood on its rows: the row
    // the user holds (an open menu's, else the keyboard's where it shows, else the one at the top)
    // stays where it stood in the view.
    template <class Update>
    void keepingPlace(Update&& update) {
        const Anchor anchor = anchorRow();
        std::forward<Update>(update)();
        standAt(anchor);
    }
    // The view's height that shows rows cards whole, with no more room.
    int heightForRows(int rows) const;
    // The same for a list in a column whose cards have room for subtitleLines lines of subtitle.
    static int heightInColumn(int rows, int subtitleLines = 1);

signals:
    void rowClicked(int row);
    void menuChosen(int row, const QString& value);
    // The chip of a row without menu entries was clicked.
    void buttonClicked(int row);

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void moveEvent(QMoveEvent* event) override;

private:
    struct Anchor {
        QPersistentModelIndex row;
        int top = 0;
        int scrolled = 0;
    };
    Anchor anchorRow() const;
    void standAt(const Anchor& anchor);
    // Does what a click on the card's own button does.
    void pressButton(const QModelIndex& index);
    // The menu's entries made from the row's.
    void fillMenu(const QModelIndex& index);
    // Where the menu of row stands, on the screen: under the row's button.
    QPoint menuCorner(int row) const;
    void placeMenu();
    // The hovered row after the rows moved under a still pointer.
    void followPointer();
    // The menu's row after its rows were read again: closed where it went.
    void followMenuRow();
    // The user acted on row (see row_acts.h).
    void noteAct(int row);

    TileListModel* m_model;
    QMenu* m_menu;
    QPersistentModelIndex m_pressed;
    QPersistentModelIndex m_menuRow;
    QString m_menuKey;  // who the menu's row stands for, to find it again after a reset
    int m_menuRowBefore = -1;
    int m_currentGoneAt = -1;  // where the keyboard's row stood while it is being taken away
    QString m_currentGoneKey;  // and who it stood for
    QPoint m_hover{-1, -1};
    bool m_inColumn = false;
    bool m_barShown = true;
    int m_subtitleLines = 1;
    int m_roomUnder = 0;
};

// A page's scrolling list of cards (TileListView) or, in its place, the placeholder's progress
// indicator, sentence or error.
class TileList : public PlaceholderView {
    Q_OBJECT
public:
    explicit TileList(QWidget* parent = nullptr);

    // Shows rows in place of the ones shown, standing where place says, or emptySentence when there
    // is none.
    void setRows(QList<TileRow> rows, const QString& emptySentence, ListPlace place = ListPlace::Kept);
    TileListView* view() const { return m_view; }

signals:
    void rowClicked(int row);
    void menuChosen(int row, const QString& value);
    void buttonClicked(int row);

private:
    TileListView* m_view;
};
