#pragma once

#include <QAccessible>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <functional>

// The rows of a list as a screen reader asks for them: one interface a row, made the first time it
// is asked for and kept by its row number until the list's own interface goes (which deletes them).
class AccessibleRows {
public:
    AccessibleRows() = default;
    ~AccessibleRows();
    AccessibleRows(const AccessibleRows&) = delete;
    AccessibleRows& operator=(const AccessibleRows&) = delete;

    // The interface of row, made by make where there is none yet.
    QAccessibleInterface* row(int row, const std::function<QAccessibleInterface*()>& make);

private:
    QHash<int, QAccessible::Id> m_rows;
};

// Installs factory for the program's life, once however often it is asked.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// The same for the factory that gives every Widget the interface Accessible(widget).
template <class Widget, class Accessible>
void installAccessibleFor() {
    installAccessibleFactory([](const QString& key, QObject* object) -> QAccessibleInterface* {
        Widget* widget = key == QLatin1String(Widget::staticMetaObject.className())
                             ? qobject_cast<Widget*>(object)
                             : nullptr;
        return widget ? new Accessible(widget) : nullptr;
    });
}
