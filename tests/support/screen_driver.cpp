/*
 * Drives a screen's real widgets through Qt's simulated mouse and keys, and reads back what they
 * show. Most clicks on widgets first pass through laidOut, while clicks on list rows scroll the
 * row into view and press the viewport. Cards come in two forms, ListTile widgets and rows of a
 * TileListView, and cardTitled hides the difference: the functions that take a title look the card
 * up afresh, then branch on the form found. Nothing is kept between calls, so a reload between two
 * steps leaves no stale pointer here.
 */
#include "support/screen_driver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <algorithm>

#include "data/app_database.h"
#include "support/test_waits.h"
#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/tile_list.h"

void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            // A character from 0x80 up has no key code here, so the event carries it as text: "a۱"
            // sends a key click for the a, then an unknown key whose text is ۱.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void retype(QWidget* lineEdit, const QString& text) {
    lineEdit->setFocus();
    QTest::keyClick(lineEdit, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty text would send no key at all and leave the old text selected, so the
    // selection is deleted instead.
    if (text.isEmpty()) {
        QTest::keyClick(lineEdit, Qt::Key_Backspace);
    } else {
        typeText(lineEdit, text);
    }
}

// Calls find again until it returns non-null; visibility is tested by find itself, not here. The
// pointer returned is the one from the last call.
QWidget* waitForVisible(const std::function<QWidget*()>& find) {
    QWidget* widget = nullptr;
    return QTest::qWaitFor([&] { return (widget = find()) != nullptr; }, kWaitMs) ? widget : nullptr;
}

QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
    const auto buttons = root->findChildren<QAbstractButton*>();
    const auto it = std::find_if(buttons.cbegin(), buttons.cend(), [&](const QAbstractButton* button) {
        return button->isVisible() && button->text() == text;
    });
    return it == buttons.cend() ? nullptr : *it;
}

// The wait runs the event loop, which may delete the widget. The guarded pointer then turns null,
// which ends the wait at once and makes the result false. A null widget gives false the same way.
bool laidOut(QWidget* widget) {
    const QPointer<QWidget> guard(widget);
    return QTest::qWaitFor([&guard] { return !guard || (guard->isVisible() && !guard->rect().isEmpty()); },
                           kWaitMs) &&
           guard;
}

// The button is looked up once and a disabled one is refused at once; only its layout is waited
// for.
bool clickButton(QWidget* root, const QString& text) {
    QAbstractButton* button = buttonWithText(root, text);
    if (!button || !button->isEnabled() || !laidOut(button)) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool chooseShownEntry(QMenu* menu, const QString& value) {
    if (!waitForVisible([menu]() -> QWidget* { return menu->isVisible() ? menu : nullptr; })) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == value) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    // An open popup would take the clicks that follow, so it is closed when no entry matches.
    menu->close();
    return false;
}

bool chooseMenuEntry(PopupMenuButton* button, const QString& value) {
    if (!laidOut(button)) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return chooseShownEntry(button->popupMenu(), value);
}

QStringList menuLabels(PopupMenuButton* button) {
    QStringList labels;
    if (!button) {
        return labels;  // the list is between two loads
    }
    for (const QAction* action : button->popupMenu()->actions()) {
        labels << action->text();
    }
    return labels;
}

QList<ListTile*> tiles(QWidget* root) {
    QList<ListTile*> list = root->findChildren<ListTile*>();
    list.removeIf([](const ListTile* tile) { return !tile->isVisible(); });
    // Global positions make tiles with different parents comparable. Tiles at the same height come
    // in no guaranteed order.
    std::sort(list.begin(), list.end(), [](const ListTile* a, const ListTile* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return list;
}

ListTile* tileTitled(QWidget* root, const QString& title) {
    for (ListTile* tile : tiles(root)) {
        if (tile->title() == title) {
            return tile;
        }
    }
    return nullptr;
}

namespace {

QList<TileListView*> shownTileLists(QWidget* root) {
    QList<TileListView*> views = root->findChildren<TileListView*>();
    views.removeIf([](const TileListView* view) { return !view->isVisible(); });
    return views;
}

// A card: a list tile, or a row of a tile list.
struct Card {
    // Either tile is set, or view and index are, or none is. The index holds only until the model
    // changes, so a Card is used at once and not stored.
    ListTile* tile = nullptr;
    TileListView* view = nullptr;
    QModelIndex index{};
    explicit operator bool() const { return tile || view; }
};

// Tiles come before list rows, and the first match wins when titles repeat. Rows are read from the
// model, so one scrolled out of sight is found too.
Card cardTitled(QWidget* root, const QString& title) {
    if (ListTile* tile = tileTitled(root, title)) {
        return {tile, nullptr, {}};
    }
    for (TileListView* view : shownTileLists(root)) {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == title) {
                return {nullptr, view, model->index(row, 0)};
            }
        }
    }
    return {};
}

}  // namespace

QStringList tileTitles(QWidget* root) {
    QStringList titles;
    for (const ListTile* tile : tiles(root)) {
        titles << tile->title();
    }
    for (const TileListView* view : shownTileLists(root)) {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            titles << view->model()->index(row, 0).data().toString();
        }
    }
    return titles;
}

QString tileSubtitle(QWidget* root, const QString& title) {
    const Card card = cardTitled(root, title);
    if (card.tile) {
        return card.tile->subtitle();
    }
    // Without a card the index is invalid and its data is empty, so the result is an empty text.
    return card.index.data(TileListModel::SubtitleRole).toString();
}

bool clickTile(QWidget* root, const QString& title) {
    const Card card = cardTitled(root, title);
    if (card.tile) {
        clickOn(card.tile);
        return true;
    }
    // When no card was found, view is null and the row is -1, which the overload answers with
    // false.
    return clickTile(card.view, card.index.row());
}

RowMenu menuOf(QWidget* root, const QString& title) {
    return {root, title};
}

bool chooseMenuEntry(const RowMenu& menu, const QString& value) {
    const Card card = cardTitled(menu.root, menu.title);
    if (card.tile) {
        auto* button = card.tile->findChild<PopupMenuButton*>();
        return button && chooseMenuEntry(button, value);
    }
    return card.view && chooseMenuEntry(card.view, card.index.row(), value);
}

bool chooseMenuEntry(TileListView* view, int row, const QString& value) {
    return clickRowButton(view, row) && chooseShownEntry(view->rowMenu(), value);
}

bool clickTile(TileListView* view, int row) {
    if (!view || row < 0 || row >= view->model()->rowCount()) {
        return false;
    }
    const QModelIndex index = view->model()->index(row, 0);
    // The scroll comes first because visualRect is relative to the viewport: for a row outside it,
    // the click would land beyond the visible area.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return true;
}

bool clickRowButton(TileListView* view, int row) {
    if (!view || row < 0 || row >= view->model()->rowCount()) {
        return false;
    }
    view->scrollTo(view->model()->index(row, 0));
    // Read after the scroll, which moves the rectangle. An empty one means the row has nothing to
    // press.
    const QRect button = view->menuButtonRect(row);
    if (button.isEmpty()) {
        return false;
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    return true;
}

QStringList menuLabels(const RowMenu& menu) {
    const Card card = cardTitled(menu.root, menu.title);
    if (card.tile) {
        return menuLabels(card.tile->findChild<PopupMenuButton*>());
    }
    return card.index.data(TileListModel::MenuLabelsRole).toStringList();
}

void clickOn(QWidget* widget) {
    if (laidOut(widget)) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
}

QString topPageTitle(Navigator* navigator) {
    QWidget* page = navigator->currentPage();
    const AppBar* bar = page ? page->findChild<AppBar*>() : nullptr;
    return bar ? bar->title() : QString();
}

// Each line must hold both labels, as they are used unchecked. A label "Total" with a bold value
// "500" gives "Total | 500 (b)".
QStringList billLineTexts(QWidget* root) {
    QStringList lines;
    for (QWidget* line : root->findChildren<QWidget*>(QStringLiteral("billLine"))) {
        auto* value = line->findChild<QLabel*>(QStringLiteral("billValue"));
        lines << line->findChild<QLabel*>(QStringLiteral("billLabel"))->text() + QStringLiteral(" | ") +
                     value->text() + (value->font().bold() ? QStringLiteral(" (b)") : QString());
    }
    return lines;
}

bool databaseSettled() {
    const AppDatabase& store = AppDatabase::instance();
    // When the store is idle already, this returns without running any events, so the call to
    // processEvents below is still needed.
    if (!QTest::qWaitFor([&store] { return store.idle(); }, kWaitMs)) {
        return false;
    }
    QCoreApplication::processEvents();  // the ends of finished work, queued for this thread
    return true;
}
