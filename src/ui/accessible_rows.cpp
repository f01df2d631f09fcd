#include "ui/accessible_rows.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QList>

AccessibleRows::~AccessibleRows() {
    for (const QAccessible::Id id : std::as_const(m_rows)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* AccessibleRows::row(int row, const std::function<QAccessibleInterface*()>& make) {
    const auto known = m_rows.constFind(row);
    if (known != m_rows.cend()) {
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(*known)) {
            return kept;
        }
    }
    QAccessibleInterface* made = make();
    m_rows.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

int focusedRow(const QWidget* list, int keyboardRow) {
    const QWidget* keyboard = QApplication::focusWidget();
    const bool within = list && keyboard && (keyboard == list || list->isAncestorOf(keyboard));
    return within && keyboardRow >= 0 ? keyboardRow : -1;
}

AccessibleViewRow::AccessibleViewRow(QListView* view, int row) : m_view(view), m_row(row) {}

QModelIndex AccessibleViewRow::index() const {
    return m_view && m_view->model()
               ? m_view->model()->index(m_row, m_view->modelColumn(), m_view->rootIndex())
               : QModelIndex();
}

bool AccessibleViewRow::isValid() const {
    return m_view && m_view->model() && m_row < m_view->model()->rowCount(m_view->rootIndex());
}

QWindow* AccessibleViewRow::window() const {
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleViewRow::parent() const {
    return QAccessible::queryAccessibleInterface(m_view);
}

QString AccessibleViewRow::text(QAccessible::Text kind) const {
    if (!isValid()) {
        return {};
    }
    if (kind == QAccessible::Description) {
        return index().data(Qt::AccessibleDescriptionRole).toString();
    }
    if (kind != QAccessible::Name) {
        return {};
    }
    QString read = index().data(Qt::AccessibleTextRole).toString();
    if (read.isEmpty()) {
        read = index().data().toString();
    }
    // Its lines read as one: the title, then the rest.
    return read.replace(u'\n', u' ');
}

QRect AccessibleViewRow::rect() const {
    if (!isValid()) {
        return {};
    }
    const QRect row = m_view->visualRect(index());
    return {m_view->viewport()->mapToGlobal(row.topLeft()), row.size()};
}

QAccessible::State AccessibleViewRow::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QModelIndex at = index();
    const Qt::ItemFlags flags = at.flags();
    state.disabled = !(flags & Qt::ItemIsEnabled);
    state.focusable = !state.disabled;
    state.focused = focusedRow(m_view, m_view->currentIndex().row()) == m_row;
    if (m_view->selectionMode() != QAbstractItemView::NoSelection && (flags & Qt::ItemIsSelectable)) {
        state.selectable = true;
        state.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(at);
    }
    if (flags & Qt::ItemIsUserCheckable) {
        state.checkable = true;
        state.checked = at.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Scrolled away, by the list or by the page around it.
    state.offscreen = !m_view->viewport()->visibleRegion().intersects(m_view->visualRect(at));
    return state;
}

AccessibleViewRows::AccessibleViewRows(QListView* view) : QAccessibleWidget(view, QAccessible::List) {}

QListView* AccessibleViewRows::view() const {
    return static_cast<QListView*>(widget());
}

int AccessibleViewRows::childCount() const {
    return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0;
}

QAccessibleInterface* AccessibleViewRows::child(int index) const {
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

namespace {

QAccessibleInterface* listViewFactory(const QString& key, QObject* object) {
    auto* view = key == QLatin1String(QListView::staticMetaObject.className())
                     ? qobject_cast<QListView*>(object)
                     : nullptr;
    return view ? new AccessibleViewRows(view) : nullptr;
}

}  // namespace

void installListAccessible() {
    // The factory asked first is the one installed last, and Qt's own, which takes QListView too,
    // comes with the application.
    QAccessible::removeFactory(listViewFactory);
    QAccessible::installFactory(listViewFactory);
}
