/*
 * Presses keys in a platform window, reads back which input holds the keyboard, and compares the
 * order Tab takes with the order the layout suggests. tabWalk finds the first by really moving the
 * focus, while tabStopsInReadingOrder works out the second from geometry alone. Both count a
 * number field or drop-down instead of the editor inside it, so their lists can be compared
 * pointer by pointer.
 */
#include "support/keyboard_walk.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

QWindow* platformWindow(QWidget* widget) {
    // The handle is null until the top-level window has been created, so show the window before
    // sending keys.
    return widget->window()->windowHandle();
}

// A number field or drop-down owns the line editor inside it.
QWidget* owningInput(QWidget* widget) {
    // Only the direct parent is looked at, and a null widget comes back as null.
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent))) {
        return parent;
    }
    return widget;
}

QString nameOf(const QWidget* widget) {
    if (!widget) {
        return QStringLiteral("(none)");
    }
    if (!widget->objectName().isEmpty()) {
        return widget->objectName();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return QString::fromLatin1(widget->metaObject()->className());
}

QString names(const QList<QWidget*>& widgets) {
    QStringList all;
    for (const QWidget* widget : widgets) {
        all << nameOf(widget);
    }
    return all.join(QStringLiteral(", "));
}

}  // namespace

void typeIntoWindow(QWidget* widget, const QString& latin) {
    for (const QChar ch : latin) {
        // toLatin1 gives 0 for a character outside Latin-1, so Persian text cannot be typed this
        // way.
        QTest::keyClick(platformWindow(widget), ch.toLatin1());
    }
}

void pressInWindow(QWidget* widget, int key) {
    QTest::keyClick(platformWindow(widget), Qt::Key(key));
}

QWidget* keyboardHolder(QWidget* widget) {
    return owningInput(widget->window()->focusWidget());
}

QList<QWidget*> tabWalk(QWidget* window, int limit) {
    QList<QWidget*> walk;
    QWidget* start = keyboardHolder(window);
    if (!start) {
        return walk;
    }
    walk << start;
    for (int step = 0; step < limit; ++step) {
        pressInWindow(window, Qt::Key_Tab);
        QWidget* next = keyboardHolder(window);
        // The start is not added twice: stops A, B and C take three presses and give A, B, C. If
        // the focus circles without meeting the start, limit ends the walk with at most limit + 1
        // entries.
        if (next == start || !next) {
            break;
        }
        walk << next;
    }
    return walk;
}

QList<QWidget*> tabStopsInReadingOrder(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
            owningInput(widget) == widget) {
            stops << widget;
        }
    }
    // Positions are relative to each widget's parent, so they are mapped to the window before
    // being compared.
    const auto box = [window](const QWidget* widget) {
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    std::sort(stops.begin(), stops.end(),
              [&](const QWidget* a, const QWidget* b) { return box(a).top() < box(b).top(); });
    // Rows: a widget whose middle lies within the row's height belongs to it.
    QList<QList<QWidget*>> rows;
    // Needs the stops sorted by top edge. With a first widget spanning 10 to 39, one spanning 20
    // to 43 has its middle at 31 and joins the row, which now reaches 43. One spanning 45 to 64
    // has its middle at 54 and starts a new row.
    int rowBottom = -1;
    for (QWidget* widget : stops) {
        const QRect rect = box(widget);
        if (rows.isEmpty() || rect.center().y() > rowBottom) {
            rows.append(QList<QWidget*>());
            rowBottom = rect.bottom();
        }
        rows.last().append(widget);
        rowBottom = std::max(rowBottom, rect.bottom());
    }
    const bool rightToLeft = window->layoutDirection() == Qt::RightToLeft;
    QList<QWidget*> ordered;
    for (QList<QWidget*>& row : rows) {
        std::sort(row.begin(), row.end(), [&](const QWidget* a, const QWidget* b) {
            return rightToLeft ? box(a).right() > box(b).right() : box(a).left() < box(b).left();
        });
        ordered << row;
    }
    return ordered;
}

QString tabOrderMismatch(QWidget* window) {
    const QList<QWidget*> walk = tabWalk(window);
    QList<QWidget*> reading = tabStopsInReadingOrder(window);
    // The walk starts wherever the keyboard is; reading order is a ring too.
    const qsizetype start = walk.isEmpty() ? -1 : reading.indexOf(walk.first());
    // With reading order A, B, C, D and a walk starting at C, the list becomes C, D, A, B. A start
    // that is not among the stops gives -1, and the lists then differ.
    if (start > 0) {
        std::rotate(reading.begin(), reading.begin() + start, reading.end());
    }
    if (walk == reading) {
        return {};
    }
    return QStringLiteral("Tab walk: %1\nreading order: %2").arg(names(walk), names(reading));
}
