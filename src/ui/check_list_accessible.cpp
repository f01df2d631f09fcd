#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include "ui/accessible_rows.h"
#include "ui/check_list.h"

// A check list as a screen reader reads it: a list named by its label (its buddy, as a field is),
// whose rows are check boxes that say whether they are ticked, tick from the reader, and read as
// focused only while the keyboard is in the list (Qt's own rows keep the current row focused once
// the keyboard has left).

namespace {

class CheckRow : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CheckRow(CheckList* list, int row) : m_list(list), m_row(row) {}

    bool isValid() const override { return m_list && m_row < m_list->checkModel()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        // Its lines read as one: the title, then the rest.
        return kind == QAccessible::Name && isValid() ? index().data().toString().replace(u'\n', u' ')
                                                      : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect row = m_list->visualRect(index());
        return {m_list->viewport()->mapToGlobal(row.topLeft()), row.size()};
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == index();
        state.checkable = true;
        state.checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The page around the list scrolls its rows out of view.
        state.offscreen = !m_list->viewport()->visibleRegion().intersects(m_list->visualRect(index()));
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() && isValid()) {
            const bool ticked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
            m_list->checkModel()->setData(index(), ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return m_row; }
    const CheckList* list() const { return m_list; }

private:
    QModelIndex index() const { return m_list->checkModel()->index(m_row); }

    QPointer<CheckList> m_list;
    int m_row;
};

class CheckListAccessible : public QAccessibleWidget {
public:
    explicit CheckListAccessible(CheckList* list) : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override { return list()->checkModel()->rowCount(); }

    // A row by its number, as the view's focus events name it.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        return m_rows.row(index, [this, index] { return new CheckRow(list(), index); });
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const CheckRow*>(child);
        return row && row->list() == list() ? row->row() : -1;
    }

    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

private:
    CheckList* list() const { return static_cast<CheckList*>(widget()); }

    mutable AccessibleRows m_rows;
};

}  // namespace

namespace check_list_detail {

void installAccessible() {
    installAccessibleFor<CheckList, CheckListAccessible>();
}

}  // namespace check_list_detail
