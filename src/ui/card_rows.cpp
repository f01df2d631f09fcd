#include "ui/card_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "core/let_go.h"
#include "ui/current_row.h"
#include "ui/focus_keeper.h"
#include "ui/focus_ring.h"
#include "ui/into_view.h"
#include "ui/keyboard_policy.h"
#include "ui/long_page.h"
#include "ui/open_popup.h"
#include "ui/row_acts.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSpacing = 8;  // between cards
constexpr int kGuess = 120;  // a row's height before any row is measured
// Shapes measured apart; the rows of further ones are taken at the mean of those measured.
constexpr int kShapes = 32;
// Rows looked through for the next entry: a list's rows without one (a head's figures) are few.
constexpr int kSearch = 64;
// Views beyond which a card kept made waits just outside the holder: a place millions of pixels
// down would pass Qt's bounds.
constexpr int kParkedBeyond = 2;

int cardHeight(const QWidget* card, int width) {
    const int height = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    return std::clamp(height, card->minimumHeight(), card->maximumHeight());
}

// What in card takes the keyboard, the card first: its entry, its own buttons, its fields.
QList<QWidget*> stopsOf(QWidget* card) {
    QList<QWidget*> stops;
    QList<QWidget*> widgets = card->findChildren<QWidget*>();
    widgets.prepend(card);
    for (QWidget* widget : std::as_const(widgets)) {
        if (widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy() && widget->isEnabled() &&
            (widget == card || widget->isVisibleTo(card))) {
            stops.append(widget);
        }
    }
    return stops;
}

}  // namespace

CardRows::~CardRows() {
    // The cards go with the holder, after what it keeps of them.
    for (QWidget* card : std::as_const(m_cards)) {
        disconnect(card, &QObject::destroyed, this, &CardRows::forget);
    }
    letGoElsewhere(std::move(m_make));
}

CardRows::CardRows(LongPage* page) : QWidget(page->viewport()), m_page(page) {
    setObjectName(u"cardRows"_s);
    // Its cards are one Tab stop, the keys moving between them; the rows not made are answered for.
    markList(this, this);
    card_rows_detail::installAccessible();
    // The rows on either side of the keyboard's are made, so that Tab and Shift+Tab from a stop of
    // its card go on into the list, whether the view has come near them or not.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (const int row = now ? rowOf(now) : -1; row >= 0) {
            card(row - 1);
            card(row + 1);
        }
    });
}

void CardRows::setRows(int count, Make make, Shape shape, bool again, Key key) {
    LongPage::Place kept = again ? m_page->place() : LongPage::Place{};
    m_keyboardBack = again ? keyboardRow() : KeyboardRow{};
    // Who stood where, as the cards shown tell it: what the rows were made of may be read anew by now.
    const bool byKey = again && key && m_key;
    const bool here = kept.row >= 0 && kept.part >= 0 && kept.part == m_page->indexOfPart(this);
    const QString keptKey = byKey && here ? shownKey(kept.row) : QString();
    const QString keyboardKey = byKey ? shownKey(m_keyboardBack.row) : QString();
    QWidget* held = byKey ? cardOfOpenPopup() : nullptr;
    const int heldRow = held ? m_rowOf.value(held, -1) : -1;
    const QString heldKey = held ? m_keyOf.value(held) : QString();
    const bool acted = m_keyboardBack.row >= 0 && rowActedOn(this, keyboardKey);
    // Read again while the keyboard waits where a row went: it waits there still.
    const int gapBefore = hasFocus() ? m_gapRow : -1;
    m_key = std::move(key);
    spendRowAct(this);
    for (QWidget* card : std::as_const(m_cards)) {
        if (card != held) {
            letGoCard(card);
        }
    }
    m_cards.clear();
    m_rowOf.clear();
    m_keyOf.clear();
    m_pinned.clear();
    m_texts.clear();
    forgetListTabEntry(this);
    m_firstEntryRow = -1;
    // What the cards were made of may be thousands of rows: freed off the window's thread.
    letGoElsewhere(std::exchange(m_make, std::move(make)));
    count = m_make ? std::max(0, count) : 0;
    m_heights.reset(std::vector<int>(size_t(count), kGuess), kSpacing);  // rowAgain() counts the rows
    m_gapRow = gapBefore >= 0 ? std::min(gapBefore, count) : -1;
    if (!keptKey.isEmpty()) {
        kept.row = rowAgain(kept.row, keptKey).value_or(std::min(kept.row, count - 1));
    }
    if (!keyboardKey.isEmpty()) {
        const std::optional<int> found = rowAgain(m_keyboardBack.row, keyboardKey);
        // Gone by the user's own act, the keyboard goes on to the row that takes its place; gone by
        // a change made elsewhere, it waits where the row stood.
        m_keyboardBack.gap = !found && !acted;
        m_keyboardBack.row =
            found.value_or(std::min(m_keyboardBack.row, m_keyboardBack.gap ? count : count - 1));
    }
    const std::optional<int> heldAgain = held ? rowAgain(heldRow, heldKey) : std::nullopt;
    if (held && !heldAgain) {
        letGoCard(held);
    }
    m_shapes.clear();
    m_shapeOf.clear();
    if (shape && count > 0) {
        m_shapeOf.resize(size_t(count));
        for (int row = 0; row < count; ++row) {
            const int kind = shape(row);
            auto found = std::find_if(m_shapes.begin(), m_shapes.end(),
                                      [kind](const ShapeHeight& known) { return known.shape == kind; });
            if (found == m_shapes.end() && m_shapes.size() < size_t(kShapes)) {
                m_shapes.push_back({kind, row, -1});
                found = m_shapes.end() - 1;
            }
            m_shapeOf[size_t(row)] = found == m_shapes.end() ? -1 : int(found - m_shapes.begin());
        }
    } else if (count > 0) {
        m_shapes.push_back({0, 0, -1});
    }
    m_own.assign(size_t(count), 0);
    estimateAll();
    if (heldAgain) {
        m_keyOf.insert(held, heldKey);
        holdOpen(held, *heldAgain);
    }
    // Without rows it shows nothing, and so takes no Tab stop either.
    setVisible(count > 0);
    m_page->setPlace(kept);
}

QString CardRows::shownKey(int row) const {
    const QWidget* card = row >= 0 ? m_cards.value(row) : nullptr;
    return card ? m_keyOf.value(card) : QString();
}

std::optional<int> CardRows::rowAgain(int row, const QString& key) const {
    const int count = rowCount();
    const int found = count > 0 && m_key ? nearestRow(count, std::clamp(row, 0, count - 1),
                                                      [&](int at) { return m_key(at) == key; })
                                         : -1;
    return found >= 0 ? std::optional<int>(found) : std::nullopt;
}

QWidget* CardRows::cardOfOpenPopup() const {
    for (QWidget* card : m_cards) {
        if (openPopupOf(card)) {
            return card;
        }
    }
    return nullptr;
}

void CardRows::holdOpen(QWidget* card, int row) {
    m_cards.insert(row, card);
    m_rowOf.insert(card, row);  // its connection to forget() stays from when it was made
    measure(row);
    m_held = card;
    // Made anew from the rows read once its popup has closed (and what was chosen in it has run).
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->installEventFilter(this);
    }
}

void CardRows::remakeHeld() {
    QWidget* held = m_held;
    m_held = nullptr;
    const int row = held ? m_rowOf.value(held, -1) : -1;
    if (row < 0) {
        return;
    }
    QWidget* focus = window()->focusWidget();
    const bool hadKeyboard = focus && held->isAncestorOf(focus);
    const KeyboardRow back =
        hadKeyboard ? KeyboardRow{row, int(stopsOf(held).indexOf(focus)), keyboardMarkShown(focus)}
                    : KeyboardRow{};
    m_rowOf.remove(held);
    m_keyOf.remove(held);
    m_cards.remove(row);
    letGoCard(held);
    makeCard(row);
    m_page->orderTabs();
    m_page->relayOutLater();
    if (back.row >= 0) {
        m_keyboardBack = back;
        giveKeyboardBack();
    }
}

QWidget* CardRows::card(int row) {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    if (QWidget* made = m_cards.value(row)) {
        return made;
    }
    QWidget* made = makeCard(row);
    // Made out of the page's turn (for the keyboard, which goes to it now): in its Tab place now, and
    // laid out with the page on its next turn.
    m_page->orderTabs();
    m_page->relayOutLater();
    return made;
}

QList<QWidget*> CardRows::madeCards() const {
    QList<int> rows = m_cards.keys();
    std::sort(rows.begin(), rows.end());
    QList<QWidget*> cards;
    cards.reserve(rows.size());
    for (const int row : std::as_const(rows)) {
        cards.append(m_cards.value(row));
    }
    return cards;
}

int CardRows::rowOf(const QWidget* widget) const {
    for (const QWidget* node = widget; node && node != this; node = node->parentWidget()) {
        if (node->parentWidget() == this) {
            return m_rowOf.value(node, -1);
        }
    }
    return -1;
}

void CardRows::pin(int row) {
    m_pinned.insert(row);
}

bool CardRows::event(QEvent* event) {
    // Read again while hidden (a progress indicator in their place): the keyboard comes back as they
    // show, once laid out.
    if (event->type() == QEvent::Show && m_keyboardBack.row >= 0) {
        QTimer::singleShot(0, this, &CardRows::giveKeyboardBack);
    }
    // A card's size changed (its first styling, a day's lines opened): measured again. What changed in
    // it may be new Tab stops, which take their place in the page's order.
    if (event->type() == QEvent::LayoutRequest) {
        bool changed = false;
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            changed = measure(it.key()) || changed;
        }
        if (changed) {
            m_page->relayOutLater();
        }
        m_page->orderTabs();
        return true;
    }
    return QWidget::event(event);
}

bool CardRows::eventFilter(QObject* watched, QEvent* event) {
    // The popup of the card held through a reload has closed: its card is made anew, on a later
    // turn, after what was chosen in it has run.
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &CardRows::remakeHeld);
    }
    return QWidget::eventFilter(watched, event);
}

QString CardRows::rowText(int row) {
    if (row < 0 || row >= rowCount()) {
        return {};
    }
    // What a card reads: its own name, else its texts in the order they were made.
    const auto textOf = [](QWidget* card) {
        if (!card->accessibleName().isEmpty()) {
            return card->accessibleName();
        }
        QStringList texts;
        QList<QWidget*> widgets = card->findChildren<QWidget*>();
        widgets.prepend(card);
        for (const QWidget* widget : std::as_const(widgets)) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            const QString text = label ? label->text() : button ? button->text() : QString();
            if (!text.isEmpty() && (widget == card || widget->isVisibleTo(card))) {
                texts << text;
            }
        }
        return texts.join(u'\n');
    };
    if (QWidget* made = madeCard(row)) {
        return textOf(made);
    }
    if (const auto read = m_texts.constFind(row); read != m_texts.cend()) {
        return *read;
    }
    // A card not made is made to be read, and goes at once.
    const std::unique_ptr<QWidget> card(m_make(row));
    constexpr qsizetype kTextsKept = 2000;
    if (m_texts.size() >= kTextsKept) {
        m_texts.clear();
    }
    return *m_texts.insert(row, textOf(card.get()));
}

// The page's side ----------------------------------------------------------------------------------

void CardRows::setWidth(int width) {
    if (width == m_width) {
        return;
    }
    m_width = width;
    std::fill(m_own.begin(), m_own.end(), 0);
    for (ShapeHeight& shape : m_shapes) {
        shape.height = -1;
    }
    estimateAll();
    const QList<int> rows = m_cards.keys();
    for (const int row : rows) {
        measure(row);
    }
}

int CardRows::contentHeight() const {
    return m_heights.total();
}

bool CardRows::makeNear(int from, int to, int viewFrom, int viewTo, const QDeadlineTimer& deadline) {
    const int count = rowCount();
    if (count == 0 || m_width < 0) {
        return false;
    }
    bool made = false;
    // Makes row where it is not made; true once the turn's time is spent.
    const auto make = [&](int row) {
        if (!m_cards.contains(row)) {
            makeCard(row);
            made = true;
            return deadline.hasExpired();
        }
        return false;
    };
    // The rows in view first, top down: their heights, once measured, move those under them.
    for (int row = std::max(0, rowAt(viewFrom)); row < count && rowTop(row) < viewTo; ++row) {
        if (make(row)) {
            return true;
        }
    }
    // One of each shape, so that the rows of every shape have their height.
    for (size_t shape = 0; shape < m_shapes.size(); ++shape) {
        if (m_shapes[shape].height < 0 && make(m_shapes[shape].firstRow)) {
            return true;
        }
    }
    // Then those the view nears, below and above.
    for (int row = std::max(0, rowAt(viewTo)); row < count && rowTop(row) < to; ++row) {
        if (make(row)) {
            return true;
        }
    }
    for (int row = std::min(count - 1, rowAt(viewFrom)); row >= 0 && rowTop(row) + rowHeight(row) > from;
         --row) {
        if (make(row)) {
            return true;
        }
    }
    return made;
}

bool CardRows::makingNear(int from, int to) const {
    const int count = rowCount();
    if (count == 0) {
        return false;
    }
    if (std::any_of(m_shapes.cbegin(), m_shapes.cend(),
                    [](const ShapeHeight& shape) { return shape.height < 0; })) {
        return true;
    }
    for (int row = std::max(0, rowAt(from)); row < count && rowTop(row) < to; ++row) {
        if (!m_cards.contains(row)) {
            return true;
        }
    }
    return false;
}

void CardRows::letGoOutside(int from, int to) {
    QList<int> going;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const int top = rowTop(it.key());
        if ((top + rowHeight(it.key()) <= from || top >= to) && !keeps(it.key())) {
            going.append(it.key());
        }
    }
    for (const int row : std::as_const(going)) {
        QWidget* card = m_cards.take(row);
        m_rowOf.remove(card);
        m_keyOf.remove(card);
        letGoCard(card);
    }
}

void CardRows::place(int shownTop) {
    m_shownTop = shownTop;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        placeCard(it.key(), it.value());
    }
}

void CardRows::placeCard(int row, QWidget* card) {
    const int view = m_page->viewport()->height();
    const int height = rowHeight(row);
    int y = rowTop(row) - m_shownTop;
    if (y + height < -kParkedBeyond * view) {
        y = -height - kSpacing;
    } else if (y > this->height() + kParkedBeyond * view) {
        y = this->height() + kSpacing;
    }
    card->setGeometry(0, y, std::max(0, m_width), height);
}

QList<QWidget*> CardRows::inRowOrder(const QList<QWidget*>& widgets) const {
    QList<QWidget*> ordered = widgets;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [this](const QWidget* a, const QWidget* b) { return rowOf(a) < rowOf(b); });
    return ordered;
}

bool CardRows::isFirstEntry(const QWidget* widget) {
    const int row = rowOf(widget);
    if (row < 0 || row >= kSearch) {
        return false;
    }
    // Only what stands in an entry can be the first, and the rows above it are looked in up to it
    // at the most: for a field of a column without entries (a quantity a row) the search would make
    // every row it looked in.
    const QList<QWidget*> own = listEntriesUnder(this, card(row));
    const auto holds = [widget](const QWidget* entry) {
        return entry == widget || entry->isAncestorOf(widget);
    };
    if (std::none_of(own.cbegin(), own.cend(), holds)) {
        return false;
    }
    if (m_firstEntryRow < 0) {
        const QWidget* first = entryFrom(0, 1);
        m_firstEntryRow = first ? rowOf(first) : rowCount();
    }
    return row == m_firstEntryRow && holds(own.first());
}

// Where the keyboard goes ---------------------------------------------------------------------------

QWidget* CardRows::entryFrom(int row, int direction) {
    for (int looked = 0; row >= 0 && row < rowCount() && looked < kSearch; row += direction, ++looked) {
        const QList<QWidget*> entries = listEntriesUnder(this, card(row));
        if (!entries.isEmpty()) {
            return direction > 0 ? entries.first() : entries.last();
        }
    }
    return nullptr;
}

QWidget* CardRows::entryAt(QWidget* entry, ListStep step) {
    const int row = rowOf(entry);
    if (row < 0) {
        return nullptr;
    }
    const bool down = step == ListStep::Next || step == ListStep::PageNext || step == ListStep::Last;
    const int direction = down ? 1 : -1;
    switch (step) {
        case ListStep::First:
            return entryFrom(0, 1);
        case ListStep::Last:
            return entryFrom(rowCount() - 1, -1);
        case ListStep::PagePrevious:
        case ListStep::PageNext: {
            // The row a view's height away, or the nearest on the way to it with an entry.
            for (int target = rowAPageAway(row, direction); target != row; target -= direction) {
                const QList<QWidget*> entries = listEntriesUnder(this, card(target));
                if (!entries.isEmpty()) {
                    return down ? entries.first() : entries.last();
                }
            }
            [[fallthrough]];
        }
        case ListStep::Previous:
        case ListStep::Next: {
            const QList<QWidget*> own = listEntriesUnder(this, card(row));
            const qsizetype at = own.indexOf(entry);
            if (at >= 0 && at + direction >= 0 && at + direction < own.size()) {
                return own.at(at + direction);
            }
            return entryFrom(row + direction, direction);
        }
    }
    return nullptr;
}

int CardRows::rowAPageAway(int row, int direction) const {
    const int view = m_page->viewport()->height();
    if (direction > 0) {
        return rowAt(rowTop(row) + view);
    }
    // The mirror of a step down, from the row's bottom: a gap a view up belongs to the row under it,
    // as one a view down belongs to the row over it, so that both ways go as many rows.
    const int above = rowTop(row) + rowHeight(row) - view - 1;
    const int target = rowAt(above);
    return above >= rowTop(target) + rowHeight(target) ? std::min(target + 1, row) : target;
}

QWidget* CardRows::fieldAt(QWidget* field, ListStep step) {
    const int row = rowOf(field);
    if (row < 0) {
        return nullptr;
    }
    const qsizetype stop = stopsOf(card(row)).indexOf(field);
    const bool down = step == ListStep::Next || step == ListStep::PageNext || step == ListStep::Last;
    const int direction = down ? 1 : -1;
    int target = row + direction;
    if (step == ListStep::First || step == ListStep::Last) {
        target = down ? rowCount() - 1 : 0;
    } else if (step == ListStep::PagePrevious || step == ListStep::PageNext) {
        target = rowAPageAway(row, direction);
    }
    // The same field of the row there, or of the nearest on the way back with one.
    for (int looked = 0; target != row && target >= 0 && target < rowCount() && looked < kSearch;
         target -= direction, ++looked) {
        const QList<QWidget*> stops = stopsOf(card(target));
        if (stop >= 0 && stop < stops.size() && isInputField(stops.at(stop))) {
            return stops.at(stop);
        }
    }
    return nullptr;
}

QWidget* CardRows::restingEntry() {
    // The first made in view, else the first made.
    const int inView = rowAt(std::max(0, m_shownTop));
    QWidget* first = nullptr;
    for (QWidget* card : madeCards()) {
        const QList<QWidget*> entries = listEntriesUnder(this, card);
        if (entries.isEmpty()) {
            continue;
        }
        if (rowOf(card) >= inView) {
            return entries.first();
        }
        first = first ? first : entries.first();
    }
    return first;
}

// The keyboard through a reload ------------------------------------------------------------------------

CardRows::KeyboardRow CardRows::keyboardRow() const {
    // Standing in for a button of the list whose work runs (or has just run), or lost while the list
    // was hidden to be read again: where the keeper is to bring it back is where it belongs, in a
    // card or not. The button first: where the keyboard was lost is only where it waited for it.
    QWidget* waited = buttonKeyboardWaitsFor(this);
    if (const std::optional<QRect> lost = keyboardLostAt(this); lost && (!waited || rowOf(waited) < 0)) {
        return rowStandingAt(*lost);
    }
    QWidget* widget = waited ? waited : window()->focusWidget();
    // Shown again before their rows are set, a card the keeper holds the keyboard for while Qt put it
    // elsewhere as the cards hid.
    if (QWidget* kept = keyboardKeptAt(this);
        !waited && (!widget || rowOf(widget) < 0) && kept && rowOf(kept) >= 0) {
        widget = kept;
    }
    const int row = widget ? rowOf(widget) : -1;
    if (row < 0) {
        return {};
    }
    QWidget* card = m_cards.value(row);
    const QRect shown(card->mapTo(m_page->viewport(), QPoint(0, 0)), card->size());
    return {row, int(stopsOf(card).indexOf(widget)), keyboardMarkShown(widget), false,
            m_page->viewport()->rect().intersects(shown)};
}

CardRows::KeyboardRow CardRows::rowStandingAt(const QRect& spot) const {
    const auto placeOf = [this](const QWidget* widget) {
        return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
    };
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (!placeOf(it.value()).contains(spot.center())) {
            continue;
        }
        // The card's stop that stood there.
        const QList<QWidget*> stops = stopsOf(it.value());
        int stop = 0;
        for (int i = 0; i < stops.size(); ++i) {
            if (placeOf(stops.at(i)).contains(spot.center())) {
                stop = i;
            }
        }
        return {it.key(), stop, true};
    }
    return {};
}

void CardRows::giveKeyboardBack() {
    // Once the rows show.
    if (m_keyboardBack.row < 0 || !isVisible()) {
        return;
    }
    const KeyboardRow back = std::exchange(m_keyboardBack, {});
    QWidget* focus = window()->focusWidget();
    // Unless the user has put it elsewhere meanwhile.
    if (rowCount() == 0 || (focus && focus->isVisible() && !keyboardLostAt(this) &&
                            !buttonKeyboardWaitsFor(this) && rowOf(focus) < 0)) {
        return;
    }
    if (back.gap) {
        standInGap(back.row, back.marked);
        return;
    }
    QWidget* card = this->card(std::min(back.row, rowCount() - 1));
    const QList<QWidget*> stops = stopsOf(card);
    QWidget* target = back.stop > 0 && back.stop < stops.size() ? stops.at(back.stop) : nullptr;
    if (!target) {
        const QList<QWidget*> entries = listEntriesUnder(this, card);
        target = entries.isEmpty() ? firstTabStop(card) : entries.first();
    }
    if (target) {
        // A reload keeps the place: the keyboard goes back to a card scrolled out of view without
        // bringing the view to it.
        const into_view_detail::HoldStill still(!back.inView);
        moveKeyboardTo(target, back.marked);
    }
}

void CardRows::standInGap(int row, bool marked) {
    m_gapRow = row;
    {
        // Where the row stood: the list itself takes the keyboard, no row's card, the view still.
        const into_view_detail::HoldStill still(true);
        moveKeyboardTo(this, marked);
    }
    update();
    tellRowWent(this);
}

void CardRows::keyPressEvent(QKeyEvent* event) {
    // From where the row that went stood: down to the row that took its place, up to the one above.
    QWidget* entry = nullptr;
    if (m_gapRow >= 0 && hasFocus() && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier))) {
        switch (event->key()) {
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                entry = entryFrom(m_gapRow, 1);
                break;
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                entry = entryFrom(m_gapRow - 1, -1);
                break;
            case Qt::Key_Home:
                entry = entryFrom(0, 1);
                break;
            case Qt::Key_End:
                entry = entryFrom(rowCount() - 1, -1);
                break;
            default:
                break;
        }
    }
    if (entry) {
        moveKeyboardTo(entry);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardRows::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Left for a popup or another window, the keyboard comes back to the same place.
    const bool away =
        event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    if (m_gapRow >= 0 && !away) {
        m_gapRow = -1;
        update();
    }
}

void CardRows::paintEvent(QPaintEvent*) {
    // The keyboard's mark where the row that went stood: a line between the rows around it.
    if (m_gapRow < 0 || !hasFocus() || !keyboardMarkShown(this)) {
        return;
    }
    const int count = rowCount();
    const int y =
        (m_gapRow < count ? rowTop(m_gapRow) : contentHeight() + kSpacing) - kSpacing / 2 - m_shownTop;
    QPainter painter(this);
    paintFocusRing(painter, QRect(0, y - 2, std::max(0, m_width), 4), 2);
}

// Heights -------------------------------------------------------------------------------------------

QWidget* CardRows::makeCard(int row) {
    QWidget* card = m_make(row);
    // Styled where it stands, before its height is asked: a card not yet styled is taller than it
    // shows.
    card->setParent(this);
    card->ensurePolished();
    m_cards.insert(row, card);
    m_rowOf.insert(card, row);
    // Who it stands for, as it was made: the key function may read rows already replaced by the time
    // they are set again.
    if (m_key) {
        m_keyOf.insert(card, m_key(row));
    }
    // A button of the card pressed acts on its row (see row_acts.h).
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, card] { noteRowAct(this, m_keyOf.value(card)); });
    }
    connect(card, &QObject::destroyed, this, &CardRows::forget);
    measure(row);
    placeCard(row, card);
    card->show();
    return card;
}

bool CardRows::measure(int row) {
    const QWidget* card = m_cards.value(row);
    if (!card || m_width < 0) {
        return false;
    }
    const int height = cardHeight(card, m_width);
    const bool changed = !m_own[size_t(row)] || rowHeight(row) != height;
    m_own[size_t(row)] = 1;
    m_heights.set(row, height);
    // The first of a shape measured gives its height to the rows of its shape not measured.
    const int shape = m_shapeOf.empty() ? 0 : m_shapeOf[size_t(row)];
    if (shape >= 0 && m_shapes[size_t(shape)].height < 0) {
        m_shapes[size_t(shape)].height = height;
        estimateAll();
    }
    return changed;
}

int CardRows::estimate(int row, int mean) const {
    const int shape = m_shapeOf.empty() ? 0 : m_shapeOf[size_t(row)];
    return shape >= 0 && m_shapes[size_t(shape)].height >= 0 ? m_shapes[size_t(shape)].height : mean;
}

void CardRows::estimateAll() {
    int measured = 0;
    int sum = 0;
    for (const ShapeHeight& shape : m_shapes) {
        if (shape.height >= 0) {
            sum += shape.height;
            ++measured;
        }
    }
    const int mean = measured > 0 ? sum / measured : kGuess;
    const size_t count = m_own.size();
    std::vector<int> heights(count);
    for (size_t row = 0; row < count; ++row) {
        heights[row] = m_own[row] ? m_heights.height(int(row)) : estimate(int(row), mean);
    }
    m_heights.reset(std::move(heights), kSpacing);
}

bool CardRows::keeps(int row) const {
    const QWidget* card = m_cards.value(row);
    const QWidget* entry = listTabEntry(this);
    // The keyboard's row and those on either side of it, for Tab to go on into the list.
    const int keyboard = rowOf(window()->focusWidget());
    return m_pinned.contains(row) || (m_held && card == m_held) ||
           (keyboard >= 0 && std::abs(row - keyboard) <= 1) ||
           (entry && (entry == card || card->isAncestorOf(entry)));
}

void CardRows::letGoCard(QWidget* card) {
    // The caller forgets it now: its deletion, a turn later, has nothing more to tell.
    disconnect(card, &QObject::destroyed, this, &CardRows::forget);
    hideAndDelete(card);
}

void CardRows::forget(QObject* card) {
    m_keyOf.remove(card);
    const int row = m_rowOf.take(card);
    if (m_cards.value(row) == card) {
        m_cards.remove(row);
    }
}
