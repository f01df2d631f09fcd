#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include "ui/accessible_rows.h"
#include "ui/card_rows.h"

// A long list of cards as a screen reader reads it: a list of every row, whether its card is made or
// not. A made row is its card; a row not made is an item that reads as its card would.

namespace {

class RowItem : public QAccessibleInterface {
public:
    RowItem(CardRows* rows, int row) : m_rows(rows), m_row(row) {}

    bool isValid() const override { return m_rows && m_row < m_rows->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_rows ? m_rows->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_rows); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? m_rows->rowText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        return state;
    }

    int row() const { return m_row; }
    const CardRows* rows() const { return m_rows; }

private:
    QPointer<CardRows> m_rows;
    int m_row;
};

class CardRowsAccessible : public QAccessibleWidget {
public:
    explicit CardRowsAccessible(CardRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}

    int childCount() const override { return rows()->rowCount(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= rows()->rowCount()) {
            return nullptr;
        }
        if (QWidget* card = rows()->madeCard(index)) {
            return QAccessible::queryAccessibleInterface(card);
        }
        // One item a row, kept by the list's accessible side until the rows change.
        return m_items.row(index, [this, index] { return new RowItem(rows(), index); });
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) {
            return -1;
        }
        if (const auto* item = dynamic_cast<const RowItem*>(child)) {
            return item->rows() == rows() ? item->row() : -1;
        }
        const auto* widget = qobject_cast<const QWidget*>(child->object());
        return widget && widget->parentWidget() == rows() ? rows()->rowOf(widget) : -1;
    }

    // The keyboard's card while the keyboard is on it or in it (Qt's would name the card it left).
    QAccessibleInterface* focusChild() const override {
        return child(focusedRow(rows(), rows()->rowOf(QApplication::focusWidget())));
    }

private:
    CardRows* rows() const { return static_cast<CardRows*>(widget()); }

    mutable AccessibleRows m_items;
};

}  // namespace

namespace card_rows_detail {

void installAccessible() {
    installAccessibleFor<CardRows, CardRowsAccessible>();
}

}  // namespace card_rows_detail
