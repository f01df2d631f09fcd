#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class FormDialog;
class ListTile;
class Navigator;
class PopupMenuButton;
class QMenu;
class QAbstractButton;
class TileListView;

// Helpers for GUI tests that drive the real widgets of a screen.

// Types text into widget key by key, Persian letters and digits included (QTest::keyClicks sends
// Latin-1 only).
void typeText(QWidget* widget, const QString& text);
// Selects all of a line edit's text and types text over it (an empty text clears it).
void retype(QWidget* lineEdit, const QString& text);

// The visible dialog of type T under owner, waiting for it up to kWaitMs; null when none shows.
QWidget* waitForVisible(const std::function<QWidget*()>& find);
template <class T = FormDialog>
T* waitForDialog(QWidget* owner) {
    return static_cast<T*>(waitForVisible([owner]() -> QWidget* {
        for (T* dialog : owner->findChildren<T*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }));
}

// Waits until widget is laid out where it shows (a card a page has yet to measure stands zero pixels
// tall: a click there presses nothing); false when it never is, or goes meanwhile.
bool laidOut(QWidget* widget);

// The visible button under root whose text is text (null when none).
QAbstractButton* buttonWithText(QWidget* root, const QString& text);
// Clicks the visible button under root whose text is text, once it is laid out; false when there is
// none.
bool clickButton(QWidget* root, const QString& text);

// Clicks the menu button once it is laid out, then the entry with value in the menu that opens;
// false when either is missing.
bool chooseMenuEntry(PopupMenuButton* button, const QString& value);
// Waits for menu (open already, or opening) to show, then clicks its entry with value; false when
// either is missing.
bool chooseShownEntry(QMenu* menu, const QString& value);
// The entries' labels of the menu button in menu order; none without a button.
QStringList menuLabels(PopupMenuButton* button);

// The list tiles under root, in layout order.
QList<ListTile*> tiles(QWidget* root);
ListTile* tileTitled(QWidget* root, const QString& title);

// The cards under root: the list tiles in layout order, then the rows of the shown tile lists (model
// views) in model order. A card is found by its title.
QStringList tileTitles(QWidget* root);
QString tileSubtitle(QWidget* root, const QString& title);
// Clicks the middle of the card (scrolled to first); false when there is none.
bool clickTile(QWidget* root, const QString& title);

// The "more" menu of a card, looked up by its title each time it is used (so it follows reloads).
struct RowMenu {
    QWidget* root;
    QString title;
};
RowMenu menuOf(QWidget* root, const QString& title);
// Clicks the card's menu button, then the entry with value in the menu that opens; false when the
// card, its menu or the entry is missing.
bool chooseMenuEntry(const RowMenu& menu, const QString& value);
// The same for the card at row of view (for cards that share a title).
bool chooseMenuEntry(TileListView* view, int row, const QString& value);
// Clicks the middle of the card at row of view (scrolled to first); false when there is none.
bool clickTile(TileListView* view, int row);
// Clicks the row's end chip (a button of its own when the row has no menu).
bool clickRowButton(TileListView* view, int row);
// The labels of the card's menu in menu order; none when there is no such card.
QStringList menuLabels(const RowMenu& menu);
// The bill lines under root (billLine()), each "label | value", with " (b)" after a bold value.
QStringList billLineTexts(QWidget* root);

// Clicks the middle of widget with the left button, once it is laid out.
void clickOn(QWidget* widget);
// The title of the page on top of the navigator (its app bar), empty when it has none.
QString topPageTitle(Navigator* navigator);

// Waits until the running store has no work under way, then lets the window's thread take up what
// that work handed it: a write a screen started is then stored and followed up. How a test shows
// that a write the screen must not make was not made. False when the store never settles.
bool databaseSettled();
