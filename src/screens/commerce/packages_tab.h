#pragma once

#include "core/row.h"
#include "screens/commerce/list_tab.h"

class ListTile;

// The packages: the new-package dialog followed by the new package's contents, and one card per
// package (price and validity) that opens its contents.
class PackagesTab : public ListTab {
    Q_OBJECT
public:
    explicit PackagesTab(QWidget* parent = nullptr);

    static QString emptySentence();
    QCoro::Task<> reload() override;

private:
    void showPackages(const Rows& packages);
    ListTile* packageTile(const Row& package);
    QCoro::Task<> add();
    // Opens the contents dialog of the package once its services are read.
    QCoro::Task<> editServices(qint64 packageId, QString title);
};
