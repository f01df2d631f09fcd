#include <QAccessible>

#include "ui/accessible_rows.h"
#include "ui/check_list.h"

// A check list as a screen reader reads it: a list named by its label (its buddy, as a field is),
// whose rows are check boxes that say whether they are ticked, tick from the reader, and read as
// focused as every list's rows do (see focusedRow).

namespace {

class CheckRow : public AccessibleViewRow, public QAccessibleActionInterface {
public:
    CheckRow(CheckList* list, int row) : AccessibleViewRow(list, row), m_list(list) {}

    QAccessible::Role role() const override { return QAccessible::CheckBox; }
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

private:
    QPointer<CheckList> m_list;
};

class CheckListAccessible : public AccessibleViewRows {
public:
    explicit CheckListAccessible(CheckList* list) : AccessibleViewRows(list) {}

protected:
    QAccessibleInterface* makeRow(int row) const override {
        return new CheckRow(static_cast<CheckList*>(view()), row);
    }
};

}  // namespace

namespace check_list_detail {

void installAccessible() {
    installAccessibleFor<CheckList, CheckListAccessible>();
}

}  // namespace check_list_detail
