#include "ui/list_ends.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

// The row index stands in made current, in the column the keyboard is in.
void makeCurrent(QAbstractItemView* view, int row) {
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    view->setCurrentIndex(model->index(row, column, root));
}

// Takes the keyboard on to a list's last row once its rest is read, unless another row was made
// current meanwhile (the user moved on) or the list was read anew (another search).
class EndOnceRead : public QObject {
public:
    static constexpr char kName[] = "endOnceRead";

    EndOnceRead(QAbstractItemView* view, RowsReadInPages* pages)
        : QObject(view), m_view(view), m_pages(pages) {
        setObjectName(QString::fromLatin1(kName));
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &EndOnceRead::check);
        connect(model, &QAbstractItemModel::modelReset, this, &EndOnceRead::finish);
        connect(model, &QObject::destroyed, this, &EndOnceRead::finish);
    }

    // Waits from the row current now.
    void waitFrom(const QModelIndex& current) { m_from = current; }

private:
    void check() {
        if (!m_pages->allRowsRead()) {
            return;
        }
        if (m_view->currentIndex() == m_from) {
            makeCurrent(m_view, m_view->model()->rowCount(m_view->rootIndex()) - 1);
        }
        finish();
    }
    // Gone, and no longer found by a later End of this turn.
    void finish() {
        disconnect();
        setObjectName(QString());
        deleteLater();
    }

    QAbstractItemView* m_view;
    RowsReadInPages* m_pages;
    QPersistentModelIndex m_from;
};

}  // namespace

bool goToListEnd(QAbstractItemView* view, const QKeyEvent* event) {
    const bool home = event->key() == Qt::Key_Home;
    if ((!home && event->key() != Qt::Key_End) ||
        (event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier)) || !view->model() ||
        view->window()->windowType() == Qt::Popup) {
        return false;
    }
    QAbstractItemModel* model = view->model();
    const int count = model->rowCount(view->rootIndex());
    if (count == 0) {
        return false;
    }
    makeCurrent(view, home ? 0 : count - 1);
    auto* pages = dynamic_cast<RowsReadInPages*>(model);
    if (!home && pages && !pages->allRowsRead()) {
        // Only this kind carries the name.
        auto* waiting = static_cast<EndOnceRead*>(
            view->findChild<QObject*>(QString::fromLatin1(EndOnceRead::kName), Qt::FindDirectChildrenOnly));
        if (!waiting) {
            waiting = new EndOnceRead(view, pages);
        }
        waiting->waitFrom(view->currentIndex());
        pages->readRest();
    }
    return true;
}
