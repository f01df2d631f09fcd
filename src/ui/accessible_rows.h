#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLatin1String>
#include <QListView>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

// The rows of a list (the cells of a table) as a screen reader asks for them: one interface a row,
// made the first time it is asked for and kept by its place until the list's own interface goes
// (which deletes them).
class AccessibleRows {
public:
    AccessibleRows() = default;
    ~AccessibleRows();
    AccessibleRows(const AccessibleRows&) = delete;
    AccessibleRows& operator=(const AccessibleRows&) = delete;

    // The interface of row, made by make where there is none yet.
    QAccessibleInterface* row(int row, const std::function<QAccessibleInterface*()>& make) {
        return cell(row, 0, make);
    }
    // The same for the cell at row and column.
    QAccessibleInterface* cell(int row, int column, const std::function<QAccessibleInterface*()>& make);

private:
    QHash<std::pair<int, int>, QAccessible::Id> m_cells;
};

// The row of list that reads as focused to a screen reader, the one rule every list's rows follow:
// the keyboard's row (keyboardRow), and only while the keyboard is in the list (on it, or in a widget
// of it); -1 for none. Qt's own rows go on reading their current row as focused once the keyboard
// has left, a drop-down's closed list's too.
int focusedRow(const QWidget* list, int keyboardRow);

// An item of a view as a screen reader reads it: its text (its lines as one), where it stands, and
// whether it is the keyboard's (see focusedRow), chosen, ticked, or out of view.
class AccessibleViewItem : public QAccessibleInterface {
public:
    explicit AccessibleViewItem(QAbstractItemView* view) : m_view(view) {}

    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::State state() const override;

protected:
    // The item's index now; invalid once the view or its place has gone.
    virtual QModelIndex index() const = 0;
    // Whether the keyboard is on the item.
    virtual bool hasKeyboard() const = 0;
    QAbstractItemView* itemView() const { return m_view; }

private:
    QPointer<QAbstractItemView> m_view;
};

// A row of a list view, as above: the keyboard's while it is the focused row (see focusedRow).
class AccessibleViewRow : public AccessibleViewItem {
public:
    AccessibleViewRow(QListView* view, int row) : AccessibleViewItem(view), m_row(row) {}

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    int row() const { return m_row; }
    const QListView* view() const { return static_cast<const QListView*>(itemView()); }

protected:
    QModelIndex index() const override;
    bool hasKeyboard() const override;

private:
    int m_row;
};

// A list view as a screen reader reads it: a list named as a field is (its own name, else the label
// whose buddy it is), a row a child by its row number, as the view's focus events name them. Every
// list view has it (see installListAccessible()); one of the kit's lists gives its rows more.
class AccessibleViewRows : public QAccessibleWidget {
public:
    explicit AccessibleViewRows(QListView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

protected:
    QListView* view() const;
    // A new interface for row.
    virtual QAccessibleInterface* makeRow(int row) const;

private:
    mutable AccessibleRows m_rows;
};

// Installs factory for the program's life, once however often it is asked.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// The factory that gives every Widget (of that very class) the interface Accessible(widget).
template <class Widget, class Accessible>
QAccessibleInterface* accessibleFactory(const QString& key, QObject* object) {
    Widget* widget =
        key == QLatin1String(Widget::staticMetaObject.className()) ? qobject_cast<Widget*>(object) : nullptr;
    return widget ? new Accessible(widget) : nullptr;
}

// Installs that factory (see installAccessibleFactory()).
template <class Widget, class Accessible>
void installAccessibleFor() {
    installAccessibleFactory(accessibleFactory<Widget, Accessible>);
}

// Gives every list view (a drop-down's open list too) the rows above, and every table view the cells
// of accessible_table.h, in place of Qt's: called once the application stands (Qt installs its own
// as it is made), it goes before it.
void installListAccessible();
