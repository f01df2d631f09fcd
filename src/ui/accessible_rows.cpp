#include "ui/accessible_rows.h"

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

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    static QList<QAccessible::InterfaceFactory> installed;
    if (!installed.contains(factory)) {
        installed.append(factory);
        QAccessible::installFactory(factory);
    }
}
