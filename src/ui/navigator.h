#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <optional>

#include "ui/focus_keeper.h"
#include "ui/one_shot.h"

class QStackedLayout;
class QTimer;

// A stack of pages shown one at a time. push() gives an awaitable result: the value the page is
// popped with, or a null QVariant when it is closed any other way (popped without a value, removed
// by replaceAll, or the navigator goes away). Removed pages are deleted. A page that names its
// typing field gets the keyboard there whenever it comes on top. The keyboard follows the pages: when it was
// in the page that a new page covers or replaces, it goes to the new page's first Tab stop, and a page
// uncovered again gives it back to what opened the closed one (a list with the opened row current
// again), or, where the page rebuilt that meanwhile, to the stop nearest to where it stood.
//
// A page that makes itself over a few turns (its parts a turn at a time, the values it reads filled
// in) comes on top whole: pushed over a shown page, or in its place, it is made under that page,
// shown there but not painted, and comes on top once it says it stands whole, the page it covers or
// replaces staying on screen till then. One slower than kLongestHold (its store slow to answer)
// comes on top as it stands then. Any other step of the navigator puts it on top first.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator at or above widget (through dialogs to their parents); null if none.
    static Navigator* of(const QWidget* widget);
    // The screen shown under root: the current page of the innermost navigator in it, else root.
    static QWidget* currentScreen(QWidget* root);

    static constexpr std::chrono::milliseconds kLongestHold{400};
    // How long a page made in steps is waited for here (kLongestHold unless set): a test that looks
    // at the page's first frame waits for the page itself, however busy the machine.
    void setLongestHold(std::chrono::milliseconds limit);
    // page makes itself in steps (see above): said before it is pushed.
    static void holdUntilWhole(QWidget* page);
    // page stands whole: it comes on top on the next turn.
    static void pageWhole(QWidget* page);

    // Typing goes to field whenever page comes on top (a search page's query), not to its first stop;
    // the page's other stops keep their Tab places (a focus proxy would take the page's stops
    // before the field out of Tab's way).
    static void setTypingField(QWidget* page, QWidget* field);

    // Shows page on top; completes when the page is closed.
    QCoro::Task<QVariant> push(QWidget* page);
    // Closes the top page with result; the first page is never popped.
    void pop(const QVariant& result = {});
    // page becomes the only page; every page beneath is closed.
    void replaceAll(QWidget* page);
    // Closes every page above the first.
    void popToFirst();

    int depth() const { return int(m_entries.size()); }
    QWidget* currentPage() const;
    QWidget* pageAt(int index) const;

signals:
    void currentPageChanged(QWidget* page);

private:
    struct Entry {
        QPointer<QWidget> page;
        OneShot<QVariant> result;
        KeyboardSpot keyboard;  // where the keyboard was when a page covered this one
    };
    OneShot<QVariant> add(QWidget* page);
    // Adds page on top; it takes the keyboard when keyboard is set (with its mark as given).
    OneShot<QVariant> add(QWidget* page, std::optional<bool> keyboard);
    void close(Entry entry, const QVariant& result);
    // The top page comes into view and, when keyboard is set, takes the keyboard: where it was in
    // the page, else at its first Tab stop, its focus mark shown as keyboard says.
    void showTop(std::optional<bool> keyboard);
    // Makes page, just added, under the shown page till it is whole; false where it comes on top
    // at once (nothing shown, or whole already).
    bool hold(QWidget* page, std::optional<bool> keyboard);
    // The held page comes on top, and the pages it replaces go.
    void endHold();
    // Whether the keyboard is in page, or nowhere in this window.
    bool keyboardIn(const QWidget* page) const;
    // When the keyboard is in page (it leaves with the page): whether its focus mark shows.
    std::optional<bool> keyboardLeaving(const QWidget* page) const;

    QStackedLayout* m_stack;
    QList<Entry> m_entries;
    // The page made under the shown one, the keyboard it takes as it comes on top, and the pages
    // closed meanwhile that stay on screen till then.
    bool m_holding = false;
    QPointer<QWidget> m_held;
    std::optional<bool> m_heldKeyboard;
    QList<QPointer<QWidget>> m_leaving;
    QTimer* m_holdLimit;
};
