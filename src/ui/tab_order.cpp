#include "ui/tab_order.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "ui/list_tile.h"

namespace {

// On a list's column: its ListState.
constexpr char kList[] = "entryList";
// On a widget marked as an entry of the list it stands in.
constexpr char kEntry[] = "listEntry";
// On an entry's widget while another entry of its list takes Tab: the widget's own focus policy.
constexpr char kResting[] = "restingFocusPolicy";
// On a widget that orders the Tab stops under it itself.
constexpr char kOwnOrder[] = "ownTabOrder";

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// An entry of a list keeps its place in the Tab order while another entry of the list takes Tab.
bool holdsTabPlace(const QWidget* widget) {
    return takesTab(widget) || widget->property(kResting).isValid();
}

// The widgets that layout places, in its order, those of nested layouts included.
void laidOut(const QLayout* layout, QList<QWidget*>& widgets) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            widgets.append(widget);
        } else if (const QLayout* inner = item->layout()) {
            laidOut(inner, widgets);
        }
    }
}

// The last of the stops a holder orders itself, which follow it in the chain as it makes them (a long
// page's cards); the holder itself while it has made none, so that what stands after it in the tree
// comes after them whenever they are made.
QWidget* lastOwnOrderedStop(QWidget* holder) {
    QWidget* last = holder;
    for (QWidget* widget = holder->nextInFocusChain(); widget != holder && holder->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if (holdsTabPlace(widget)) {
            last = widget;
        }
    }
    return last;
}

// The order the widgets of a window stand in, worked out once for a round of placing (the tree
// does not change while the Tab order does).
class StandingOrder {
public:
    // The Tab stop that comes before widget in that order within its window.
    QWidget* previousStop(QWidget* widget) {
        for (QWidget* node = widget; !node->isWindow(); node = node->parentWidget()) {
            QWidget* parent = node->parentWidget();
            const QList<QWidget*> siblings = childrenOf(parent);
            for (qsizetype i = m_index.value(node, -1) - 1; i >= 0; --i) {
                if (QWidget* found = lastStopIn(siblings.at(i))) {
                    return found;
                }
            }
            if (holdsTabPlace(parent)) {
                return parent;
            }
        }
        return nullptr;
    }

private:
    // parent's child widgets in the order they stand: those its layout places in the layout's order
    // (a part added later in the middle of a column stands where the column shows it), then the
    // others (a floating button over the page) in the order they were made. Windows are left out.
    // A copy (shared, so cheap): the lists live in a hash that later calls insert into, which moves
    // them.
    QList<QWidget*> childrenOf(const QWidget* parent) {
        if (const auto known = m_children.constFind(parent); known != m_children.cend()) {
            return *known;
        }
        QList<QWidget*> ordered;
        if (const QLayout* layout = parent->layout()) {
            laidOut(layout, ordered);
        }
        const QSet<QWidget*> laid(ordered.cbegin(), ordered.cend());
        for (QObject* child : parent->children()) {
            auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
            if (widget && !widget->isWindow() && !laid.contains(widget)) {
                ordered.append(widget);
            }
        }
        // A tab widget places its bar itself, above its pages (made before the bar).
        if (const auto* tabs = qobject_cast<const QTabWidget*>(parent);
            tabs && tabs->tabPosition() == QTabWidget::North && ordered.removeOne(tabs->tabBar())) {
            ordered.prepend(tabs->tabBar());
        }
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            m_index.insert(ordered.at(i), i);
        }
        m_children.insert(parent, ordered);
        return ordered;
    }

    // The Tab stop of root's subtree that comes last in that order (root included).
    QWidget* lastStopIn(QWidget* root) {
        if (const auto known = m_last.constFind(root); known != m_last.cend()) {
            return *known;
        }
        QWidget* found = nullptr;
        if (root->property(kOwnOrder).toBool()) {
            found = lastOwnOrderedStop(root);
        } else if (!root->children().isEmpty()) {
            const QList<QWidget*> children = childrenOf(root);
            for (auto it = children.crbegin(); it != children.crend() && !found; ++it) {
                found = lastStopIn(*it);
            }
        }
        if (!found && holdsTabPlace(root)) {
            found = root;
        }
        m_last.insert(root, found);
        return found;
    }

    QHash<const QWidget*, QList<QWidget*>> m_children;
    QHash<const QWidget*, qsizetype> m_index;  // a child's place among its parent's
    QHash<const QWidget*, QWidget*> m_last;
};

// A list of entries: the entry Tab stops at.
class ListState : public QObject {
public:
    ListState(QWidget* column, ListEntries* entries)
        : QObject(column), m_column(column), m_entries(entries) {}

    QWidget* entry() const { return m_entry; }
    ListEntries* entries() const { return m_entries; }
    // No entry takes Tab until the next one is made or chosen.
    void forgetEntry() {
        if (m_entry) {
            disconnect(m_entry, nullptr, this, nullptr);
            m_entry->removeEventFilter(this);
            m_entry = nullptr;
        }
    }
    void setEntry(QWidget* entry) {
        if (m_entry) {
            disconnect(m_entry, nullptr, this, nullptr);
            m_entry->removeEventFilter(this);
        }
        m_entry = entry;
        // An entry that goes, hides or is disabled hands Tab to the list's first entry, once the
        // list has settled.
        connect(entry, &QObject::destroyed, this, &ListState::chooseEntryLater);
        entry->installEventFilter(this);
    }
    void chooseEntryLater() {
        QTimer::singleShot(0, this, [this] { chooseEntry(); });
    }
    // The first entry that can take Tab takes it, where the one that did no longer can.
    void chooseEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_entry &&
            (event->type() == QEvent::HideToParent || event->type() == QEvent::EnabledChange)) {
            chooseEntryLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_column;
    ListEntries* m_entries;  // for a list whose entries are not all made
    QPointer<QWidget> m_entry;
};

ListState* listState(const QWidget* widget) {
    return static_cast<ListState*>(widget->property(kList).value<QObject*>());
}

// Whether widget is of the kind a list's entries are: a card, or a widget marked as an entry. An
// input field is none: typed into after Tab, it must be reached by Tab.
bool entryKind(const QWidget* widget) {
    return (qobject_cast<const ListTile*>(widget) || widget->property(kEntry).toBool()) &&
           !isInputField(widget);
}

// Whether widget is an entry of whatever list it stands in: one that takes the keyboard (a card that
// only shows a figure is none: what it holds takes Tab as anywhere else), or did before it rested (a
// heading's button, which takes it by Tab alone).
bool isEntry(const QWidget* widget) {
    return entryKind(widget) &&
           (widget->focusPolicy() != Qt::NoFocus || widget->property(kResting).isValid());
}

struct Membership {
    QWidget* entry = nullptr;
    QWidget* column = nullptr;
    ListState* state = nullptr;
};

// The entry that widget is or stands in, and the list that entry is one of.
Membership membershipOf(const QWidget* widget) {
    auto* node = const_cast<QWidget*>(widget);
    for (; node && !node->isWindow(); node = node->parentWidget()) {
        if (entryKind(node)) {
            break;
        }
    }
    if (!node || node->isWindow() || !isEntry(node)) {
        return {};
    }
    QWidget* entry = node;
    for (node = entry->parentWidget(); node && !node->isWindow(); node = node->parentWidget()) {
        if (ListState* state = listState(node)) {
            return {entry, node, state};
        }
    }
    return {};
}

// The entry and what stands in it (a trailing button): they rest and wake together.
QList<QWidget*> entryAndParts(QWidget* entry) {
    QList<QWidget*> widgets = entry->findChildren<QWidget*>();
    widgets.prepend(entry);
    return widgets;
}

// An entry at rest keeps its Tab place but takes the keyboard only by a click or the arrows.
void rest(QWidget* entry) {
    for (QWidget* widget : entryAndParts(entry)) {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->property(kResting).isValid() &&
            !isInputField(widget)) {
            widget->setProperty(kResting, int(widget->focusPolicy()));
            widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~Qt::TabFocus));
        }
    }
}

void wake(QWidget* entry) {
    for (QWidget* widget : entryAndParts(entry)) {
        const QVariant own = widget->property(kResting);
        if (own.isValid()) {
            widget->setProperty(kResting, QVariant());
            widget->setFocusPolicy(Qt::FocusPolicy(own.toInt()));
        }
    }
}

// The list's entries under root that can take the keyboard, in reading order.
QList<QWidget*> entriesUnder(QWidget* column, QWidget* root) {
    const bool rightToLeft = column->layoutDirection() == Qt::RightToLeft;
    // Each entry with where it stands: its top, then its start edge in the reading direction.
    QList<std::pair<QPoint, QWidget*>> placed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    if (root != column) {
        widgets.prepend(root);
    }
    for (QWidget* widget : std::as_const(widgets)) {
        if (isEntry(widget) && widget->isEnabled() && widget->isVisibleTo(column) &&
            membershipOf(widget).column == column) {
            const QPoint at = widget->mapTo(root, QPoint(0, 0));
            placed.append({QPoint(rightToLeft ? -(at.x() + widget->width()) : at.x(), at.y()), widget});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QList<QWidget*> entries;
    entries.reserve(placed.size());
    for (const auto& entry : std::as_const(placed)) {
        entries.append(entry.second);
    }
    return entries;
}

QList<QWidget*> entriesOf(QWidget* column) {
    return entriesUnder(column, column);
}

void ListState::chooseEntry() {
    if (m_entry && !m_entry->isHidden() && m_entry->isEnabled()) {
        return;
    }
    QWidget* first = nullptr;
    if (m_entries) {
        first = m_entries->restingEntry();
    } else if (const QList<QWidget*> entries = entriesOf(m_column); !entries.isEmpty()) {
        first = entries.first();
    }
    if (first) {
        if (m_entry) {
            rest(m_entry);
        }
        wake(first);
        setEntry(first);
    }
}

// Under a widget that orders the Tab stops it holds itself (a long page, by the page's order).
bool inOwnOrder(const QWidget* widget) {
    for (const QWidget* node = widget->parentWidget(); node && !node->isWindow();
         node = node->parentWidget()) {
        if (node->property(kOwnOrder).toBool()) {
            return true;
        }
    }
    return false;
}

// The Tab stop that follows widget in its window's Tab order.
QWidget* nextStop(QWidget* widget) {
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain()) {
        if (holdsTabPlace(next)) {
            return next;
        }
    }
    return nullptr;
}

QList<QPointer<QWidget>> g_unplaced;

void placeUnplaced() {
    const QList<QPointer<QWidget>> unplaced = std::exchange(g_unplaced, {});
    StandingOrder order;
    QList<std::pair<QWidget*, QWidget*>> anchored;  // widget, the stop it follows
    for (QWidget* widget : unplaced) {
        if (widget && !widget->isWindow() && holdsTabPlace(widget) && !inOwnOrder(widget)) {
            if (QWidget* anchor = order.previousStop(widget)) {
                anchored.append(std::make_pair(widget, anchor));
            }
        }
    }
    // Each goes after the stop before it; in a few rounds the anchors that moved themselves carry
    // theirs along.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (const auto& [widget, anchor] : std::as_const(anchored)) {
            if (nextStop(anchor) != widget) {
                // The anchor may be a holder that takes no Tab itself.
                placeInTabOrder(anchor, {widget});
                moved = true;
            }
        }
        if (!moved) {
            return;
        }
    }
}

}  // namespace

void flushTabPlacement() {
    if (!g_unplaced.isEmpty()) {
        placeUnplaced();
    }
}

void keepOwnTabOrder(QWidget* holder) {
    holder->setProperty(kOwnOrder, true);
}

bool isInputField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget);
}

bool isTabStop(const QWidget* widget, const QWidget* root) {
    return takesTab(widget) && widget->isEnabled() &&
           (root ? widget->isVisibleTo(root) : widget->isVisible());
}

QWidget* firstTabStop(QWidget* root, const std::function<bool(const QWidget*)>& wanted) {
    for (QWidget* widget = root->nextInFocusChain(); widget != root; widget = widget->nextInFocusChain()) {
        if (root->isAncestorOf(widget) && isTabStop(widget, root) && (!wanted || wanted(widget))) {
            return widget;
        }
    }
    return nullptr;
}

void placeInTabOrder(QWidget* anchor, const QList<QWidget*>& widgets) {
    // Qt orders only widgets that take the keyboard: an anchor that does not takes it for a moment.
    const Qt::FocusPolicy own = anchor->focusPolicy();
    if (own == Qt::NoFocus) {
        anchor->setFocusPolicy(Qt::ClickFocus);
    }
    QWidget* previous = anchor;
    for (QWidget* widget : widgets) {
        if (widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy()) {
            QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
    if (own == Qt::NoFocus) {
        anchor->setFocusPolicy(own);
    }
}

void placeByTree(QWidget* widget) {
    if (widget->isWindow() || !takesTab(widget)) {
        return;
    }
    // Placed once the turn is over: a widget is often styled while its screen is still being put
    // together (its size asked for), before its neighbours stand where they will.
    if (g_unplaced.isEmpty()) {
        QTimer::singleShot(0, qApp, &placeUnplaced);
    }
    g_unplaced.append(widget);
}

void markList(QWidget* column, ListEntries* entries) {
    if (!listState(column)) {
        column->setProperty(kList, QVariant::fromValue<QObject*>(new ListState(column, entries)));
    }
}

QList<QWidget*> listEntriesUnder(QWidget* column, QWidget* root) {
    return entriesUnder(column, root);
}

void forgetListTabEntry(QWidget* column) {
    if (ListState* state = listState(column)) {
        state->forgetEntry();
    }
}

QWidget* listTabEntry(const QWidget* column) {
    const ListState* state = listState(column);
    return state ? state->entry() : nullptr;
}

void markListEntry(QWidget* entry) {
    entry->setProperty(kEntry, true);
    // A card that holds only a button of its own takes the keyboard as an entry all the same.
    if (entry->focusPolicy() == Qt::NoFocus) {
        entry->setFocusPolicy(Qt::StrongFocus);
    }
}

namespace {

// The height a page step goes: the view of the area that scrolls widget (not a list's own), else
// its window's.
int pageHeightOf(const QWidget* widget) {
    for (const QWidget* node = widget->parentWidget(); node; node = node->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(node);
        if (area && !qobject_cast<const QAbstractItemView*>(area)) {
            return area->viewport()->height();
        }
        if (node->isWindow()) {
            return node->height();
        }
    }
    return widget->height();
}

// The row step leads to in rows, from its current one; -1 past its ends.
int rowAt(const QAbstractItemView* rows, ListStep step) {
    const int count = rows->model() ? rows->model()->rowCount(rows->rootIndex()) : 0;
    const int current = rows->currentIndex().isValid() ? rows->currentIndex().row() : -1;
    const auto rowsAPage = [rows] {
        const int row = rows->visualRect(rows->currentIndex()).height();
        return std::max(1, row > 0 ? pageHeightOf(rows) / row : 1);
    };
    switch (step) {
        case ListStep::PagePrevious:
            return current > 0 ? std::max(0, current - rowsAPage()) : -1;
        case ListStep::PageNext:
            return current + 1 < count ? std::min(count - 1, current + rowsAPage()) : -1;
        case ListStep::Previous:
            return current - 1;
        case ListStep::Next:
            return current + 1 < count ? current + 1 : -1;
        case ListStep::First:
            return count > 0 && current != 0 ? 0 : -1;
        case ListStep::Last:
            return count > 0 && current != count - 1 ? count - 1 : -1;
    }
    return -1;
}

}  // namespace

namespace {

// The entry about a view's height from the one at index at, in reading order: the furthest one
// within that height, else the next one; null at the list's end.
QWidget* pageStep(QWidget* column, const QList<QWidget*>& entries, qsizetype at, bool down) {
    const qsizetype next = down ? at + 1 : at - 1;
    if (next < 0 || next >= entries.size()) {
        return nullptr;
    }
    const int page = pageHeightOf(entries.at(at));
    // Tops apart going down, bottoms going up: as many entries of a height either way.
    const auto edge = [column, down](const QWidget* entry) {
        return entry->mapTo(column, QPoint(0, down ? 0 : entry->height())).y();
    };
    const int from = edge(entries.at(at));
    qsizetype found = next;
    for (qsizetype i = next; i >= 0 && i < entries.size(); i += down ? 1 : -1) {
        if (std::abs(edge(entries.at(i)) - from) > page) {
            break;
        }
        found = i;
    }
    return entries.at(found);
}

}  // namespace

QWidget* entryAt(const QWidget* entry, ListStep step) {
    const Membership member = membershipOf(entry);
    if (!member.column || member.entry != entry) {
        return nullptr;
    }
    // An entry with rows of its own moves among them first, but for Home and End: its rows are part
    // of the list, whose ends they reach at once.
    const bool end = step == ListStep::First || step == ListStep::Last;
    if (const auto* rows = qobject_cast<const QAbstractItemView*>(entry);
        rows && !end && rowAt(rows, step) >= 0) {
        return nullptr;
    }
    if (ListEntries* entries = member.state->entries()) {
        return entries->entryAt(member.entry, step);
    }
    const QList<QWidget*> entries = entriesOf(member.column);
    const qsizetype at = entries.indexOf(member.entry);
    if (at < 0) {
        return nullptr;
    }
    switch (step) {
        case ListStep::Previous:
            return at > 0 ? entries.at(at - 1) : nullptr;
        case ListStep::Next:
            return at + 1 < entries.size() ? entries.at(at + 1) : nullptr;
        case ListStep::First:
            return entries.first();
        case ListStep::Last:
            return entries.last();
        case ListStep::PagePrevious:
        case ListStep::PageNext:
            return pageStep(member.column, entries, at, step == ListStep::PageNext);
    }
    return nullptr;
}

QWidget* fieldAt(const QWidget* field, ListStep step) {
    if (!isInputField(field)) {
        return nullptr;
    }
    for (const QWidget* node = field->parentWidget(); node && !node->isWindow();
         node = node->parentWidget()) {
        if (const ListState* state = listState(node)) {
            return state->entries() ? state->entries()->fieldAt(const_cast<QWidget*>(field), step) : nullptr;
        }
    }
    return nullptr;
}

bool stepWithinRows(QAbstractItemView* rows, ListStep step) {
    if (step != ListStep::PagePrevious && step != ListStep::PageNext) {
        return false;
    }
    const int row = rowAt(rows, step);
    if (row >= 0) {
        rows->setCurrentIndex(rows->model()->index(row, 0, rows->rootIndex()));
    }
    return true;
}

bool isListEntry(const QWidget* widget) {
    const Membership member = membershipOf(widget);
    return member.column && member.entry == widget;
}

void setListTabEntry(QWidget* entry) {
    const Membership member = membershipOf(entry);
    // Where the keyboard is in the list already, its entry stays.
    if (!member.state || member.entry != entry || member.state->entry() == entry ||
        member.column->isAncestorOf(QApplication::focusWidget())) {
        return;
    }
    if (QWidget* previous = member.state->entry()) {
        rest(previous);
    }
    wake(entry);
    member.state->setEntry(entry);
}

void enterEntry(QWidget* entry, ListStep step) {
    auto* rows = qobject_cast<QAbstractItemView*>(entry);
    const int count = rows && rows->model() ? rows->model()->rowCount(rows->rootIndex()) : 0;
    if (count > 0) {
        const bool fromAbove =
            step == ListStep::Next || step == ListStep::First || step == ListStep::PageNext;
        rows->setCurrentIndex(rows->model()->index(fromAbove ? 0 : count - 1, 0, rows->rootIndex()));
    }
}

namespace tab_order_detail {

void entryPolished(QWidget* widget) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || isInputField(widget)) {
        return;
    }
    const Membership member = membershipOf(widget);
    if (!member.state) {
        return;
    }
    QWidget* entry = member.state->entry();
    if (!entry) {
        member.state->setEntry(member.entry);
    } else if (entry != member.entry) {
        rest(widget);
    }
}

void entryFocused(QWidget* widget) {
    const Membership member = membershipOf(widget);
    if (!member.state) {
        return;
    }
    // Every other entry rests, those styled before they stood in the list too (a day's lines shown
    // as its section was made, before the section joined the column).
    for (QWidget* other : member.column->findChildren<QWidget*>()) {
        if (other != member.entry && isEntry(other) && (other->focusPolicy() & Qt::TabFocus) &&
            membershipOf(other).column == member.column) {
            rest(other);
        }
    }
    if (member.state->entry() != member.entry) {
        wake(member.entry);
        member.state->setEntry(member.entry);
    }
}

bool isRestingEntry(const QWidget* widget) {
    return widget->property(kResting).isValid();
}

}  // namespace tab_order_detail
