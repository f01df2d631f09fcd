/*
 * Remembers the key of the row last acted on as a dynamic property of its list, beside a shared
 * register of such lists. noteRowAct() writes both and spendRowAct() clears both, so rowActedOn()
 * has to be asked before the act is spent.
 */
#include "ui/row_acts.h"

#include <QApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kActProperty[] = "rowAct";

// The lists that hold an act, to be found from their screen.
QList<QPointer<QWidget>>& actedLists() {
    static QList<QPointer<QWidget>> lists;
    return lists;
}

}  // namespace

void noteRowAct(QWidget* list, const QString& key) {
    if (!list || key.isEmpty()) {
        return;
    }
    list->setProperty(kActProperty, key);
    QList<QPointer<QWidget>>& lists = actedLists();
    // Lists destroyed since the last act have left null pointers here.
    lists.removeAll(nullptr);
    if (!lists.contains(list)) {
        lists.append(list);
    }
}

bool rowActedOn(const QWidget* list, const QString& key) {
    const QWidget* focus = QApplication::focusWidget();
    return list && !key.isEmpty() && list->property(kActProperty).toString() == key &&
           (!focus || focus->window() == list->window());
}

void spendRowAct(QWidget* list) {
    if (list && list->property(kActProperty).isValid()) {
        // Setting an invalid QVariant removes a dynamic property, so the isValid() test above
        // fails next time.
        list->setProperty(kActProperty, QVariant());
        actedLists().removeAll(list);
    }
}

void forgetRowActs(QWidget* screen) {
    // A copy, because spendRowAct() removes entries from the register during the loop.
    const QList<QPointer<QWidget>> lists = actedLists();
    for (const QPointer<QWidget>& list : lists) {
        if (list && screen && (screen == list || screen->isAncestorOf(list))) {
            spendRowAct(list);
        }
    }
}

void tellRowWent(QWidget* list) {
    showSnackBar(list, u"ردیفی که روی آن بودید با تغییری در جای دیگر از فهرست رفت."_s);
}
