/*
 * Answers a screen reader's questions about list views and supplies the base that table cells
 * share. AccessibleViewRows stands for the list and makes a row's interface on request, while
 * AccessibleRows keeps it by place. A row stores its number, not its model index, and looks the
 * index up at each question, so it describes whatever stands at that place now. Focus goes through
 * focusedRow() for the list and its rows alike, so the two agree. The factories at the end bring
 * these interfaces into use.
 */
#include "ui/accessible_rows.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QList>

#include "ui/accessible_table.h"

// Registering gave the interfaces to Qt's registry, so they are deleted through it by id, not with
// delete.
AccessibleRows::~AccessibleRows() {
    for (const QAccessible::Id id : std::as_const(m_cells)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* AccessibleRows::cell(int row, int column,
                                           const std::function<QAccessibleInterface*()>& make) {
    const auto known = m_cells.constFind({row, column});
    if (known != m_cells.cend()) {
        // An id may outlive its interface. The lookup then gives null, and a new interface takes
        // over the same place below.
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(*known)) {
            return kept;
        }
    }
    QAccessibleInterface* made = make();
    // make must return a new, unregistered object, since the registry takes ownership here.
    m_cells.insert({row, column}, QAccessible::registerAccessibleInterface(made));
    return made;
}

int focusedRow(const QWidget* list, int keyboardRow) {
    const QWidget* keyboard = QApplication::focusWidget();
    // The keyboard may be on a child, such as an open cell editor. isAncestorOf() stops at window
    // borders, so a separate popup does not count.
    const bool within = list && keyboard && (keyboard == list || list->isAncestorOf(keyboard));
    return within && keyboardRow >= 0 ? keyboardRow : -1;
}

QWindow* AccessibleViewItem::window() const {
    // The handle is asked of the top-level widget, as a child widget often has no native window of
    // its own.
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleViewItem::parent() const {
    return QAccessible::queryAccessibleInterface(m_view);
}

QString AccessibleViewItem::text(QAccessible::Text kind) const {
    const QModelIndex at = index();
    if (!at.isValid()) {
        return {};
    }
    if (kind == QAccessible::Description) {
        return at.data(Qt::AccessibleDescriptionRole).toString();
    }
    if (kind != QAccessible::Name) {
        return {};
    }
    QString read = at.data(Qt::AccessibleTextRole).toString();
    // The displayed text stands in where the model gives no accessible text. A description has no
    // such fallback.
    if (read.isEmpty()) {
        read = at.data().toString();
    }
    // Its lines read as one: the title, then the rest.
    return read.replace(u'\n', u' ');
}

QRect AccessibleViewItem::rect() const {
    const QModelIndex at = index();
    if (!at.isValid()) {
        return {};
    }
    const QRect item = m_view->visualRect(at);
    // visualRect() is in viewport coordinates, so the corner is mapped from the viewport, not from
    // the view with its frame.
    return {m_view->viewport()->mapToGlobal(item.topLeft()), item.size()};
}

QAccessible::State AccessibleViewItem::state() const {
    QAccessible::State state;
    const QModelIndex at = index();
    if (!at.isValid()) {
        state.invalid = true;
        return state;
    }
    const Qt::ItemFlags flags = at.flags();
    state.disabled = !(flags & Qt::ItemIsEnabled);
    state.focusable = !state.disabled;
    state.focused = hasKeyboard();
    if (m_view->selectionMode() != QAbstractItemView::NoSelection && (flags & Qt::ItemIsSelectable)) {
        state.selectable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(at);
    }
    if (flags & Qt::ItemIsUserCheckable) {
        state.checkable = true;
        // A partly checked item reads as not checked.
        state.checked = at.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Scrolled away, by the view or by the page around it.
    state.offscreen = !m_view->viewport()->visibleRegion().intersects(m_view->visualRect(at));
    return state;
}

QModelIndex AccessibleViewRow::index() const {
    const QListView* list = view();
    // A row removed from the model yields an invalid index here, which makes isValid() false and
    // the texts empty.
    return list && list->model() ? list->model()->index(m_row, list->modelColumn(), list->rootIndex())
                                 : QModelIndex();
}

bool AccessibleViewRow::hasKeyboard() const {
    const QListView* list = view();
    // child() makes rows from 0 up, so the -1 that means no focus matches none of them.
    return list && focusedRow(list, list->currentIndex().row()) == m_row;
}

AccessibleViewRows::AccessibleViewRows(QListView* view) : QAccessibleWidget(view, QAccessible::List) {}

QListView* AccessibleViewRows::view() const {
    return static_cast<QListView*>(widget());
}

int AccessibleViewRows::childCount() const {
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

QAccessibleInterface* AccessibleViewRows::child(int index) const {
    // The live count is tested before the cache, so a kept row past the model's new end is not
    // handed out.
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    return m_rows.row(index, [this, index] { return makeRow(index); });
}

QAccessibleInterface* AccessibleViewRows::makeRow(int row) const {
    return new AccessibleViewRow(view(), row);
}

int AccessibleViewRows::indexOfChild(const QAccessibleInterface* child) const {
    const auto* row = dynamic_cast<const AccessibleViewRow*>(child);
    return row && row->view() == view() ? row->row() : -1;
}

QAccessibleInterface* AccessibleViewRows::focusChild() const {
    // With no focused row this asks for child(-1), which is null.
    return child(focusedRow(view(), view()->currentIndex().row()));
}

QAccessibleInterface* AccessibleViewRows::childAt(int x, int y) const {
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? child(at.row()) : nullptr;
}

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    static QList<QAccessible::InterfaceFactory> installed;
    if (!installed.contains(factory)) {
        installed.append(factory);
        QAccessible::installFactory(factory);
    }
}

void installListAccessible() {
    // The factory asked first is the one installed last, and Qt's own, which takes these views too,
    // comes with the application.
    for (const QAccessible::InterfaceFactory factory : {accessibleFactory<QListView, AccessibleViewRows>,
                                                        accessibleFactory<QTableView, AccessibleTableView>}) {
        // Removing first lets a repeated call move the factory to the end of the order instead of
        // leaving it in its old place.
        QAccessible::removeFactory(factory);
        QAccessible::installFactory(factory);
    }
}
