#include "ui/row_button.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace {

// On a view whose rows have buttons: whether the keyboard is on the current row's button.
constexpr char kOnButton[] = "keyboardOnRowButton";
// On a table whose cells in a column are their rows' buttons: that column.
constexpr char kButtonColumn[] = "rowButtonColumn";

// Moves the keyboard between a row and its button as Tab and Shift+Tab go.
class RowButtonKeys : public QObject {
public:
    RowButtonKeys(QAbstractItemView* view, std::function<bool(const QModelIndex&)> hasButton)
        : QObject(view), m_view(view), m_hasButton(std::move(hasButton)) {
        view->installEventFilter(this);
        // Another row: the keyboard is on the row itself. The same row made current again once the
        // rows were read again (what its button did saved) keeps it on the button.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex&, const QModelIndex& previous) {
                    if (previous.isValid()) {
                        setKeyboardOnRowButton(m_view, false);
                    }
                });
    }

    bool hasButton(const QModelIndex& index) const { return index.isValid() && m_hasButton(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_view) {
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            return tabPressed(static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::FocusIn) {
            switch (static_cast<QFocusEvent*>(event)->reason()) {
                case Qt::BacktabFocusReason:
                    // Come back to by Shift+Tab: on the row's button, the stop before the one left.
                    setKeyboardOnRowButton(m_view, hasButton(m_view->currentIndex()));
                    break;
                case Qt::TabFocusReason:
                case Qt::MouseFocusReason:
                    setKeyboardOnRowButton(m_view, false);
                    break;
                default:
                    // Back from the button's menu, another window, or the list's progress page.
                    break;
            }
        }
        return false;
    }

private:
    // Tab or Shift+Tab on the view: between the row and its button first.
    bool tabPressed(const QKeyEvent* event) {
        const bool next = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        const bool back = event->key() == Qt::Key_Backtab ||
                          (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
        if ((!next && !back) || !hasButton(m_view->currentIndex()) || keyboardOnRowButton(m_view) == next) {
            return false;
        }
        setKeyboardOnRowButton(m_view, next);
        return true;
    }

    QAbstractItemView* m_view;
    std::function<bool(const QModelIndex&)> m_hasButton;
};

}  // namespace

void setRowButtons(QAbstractItemView* view, std::function<bool(const QModelIndex&)> hasButton) {
    new RowButtonKeys(view, std::move(hasButton));
}

void setRowButtonColumn(QAbstractItemView* view, int column) {
    view->setProperty(kButtonColumn, column);
    setRowButtons(view, [view, column](const QModelIndex& index) {
        return view->model()->index(index.row(), column, index.parent()).isValid();
    });
}

int rowButtonColumn(const QAbstractItemView* view) {
    const QVariant column = view->property(kButtonColumn);
    return column.isValid() ? column.toInt() : -1;
}

bool keyboardOnRowButton(const QAbstractItemView* view) {
    return view->property(kOnButton).toBool();
}

void setKeyboardOnRowButton(QAbstractItemView* view, bool onButton) {
    if (keyboardOnRowButton(view) == onButton) {
        return;
    }
    view->setProperty(kOnButton, onButton);
    // The row's ring moves between the row and its button: the whole row is drawn again.
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) {
        const QRect row = view->visualRect(current);
        view->viewport()->update(QRect(0, row.top(), view->viewport()->width(), row.height()));
    }
}
