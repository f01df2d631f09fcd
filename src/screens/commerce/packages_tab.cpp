/*
 * Lists the salon's packages as tiles and runs the dialogs that create a package and set its
 * contents. A load hands its rows to the list, which asks for tiles as it needs them. The button
 * leads through the new-package dialog straight into the contents dialog and then reloads, while a
 * click on a tile opens the contents dialog alone. Both flows are coroutines holding a guarded
 * pointer to the tab, which may be destroyed while they wait.
 */
#include "screens/commerce/packages_tab.h"

#include <QPointer>
#include <QPushButton>

#include "core/formatters.h"
#include "data/catalogue.h"
#include "screens/commerce/package_dialogs.h"
#include "ui/card_list.h"
#include "ui/list_tile.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"

using namespace Qt::StringLiterals;

PackagesTab::PackagesTab(QWidget* parent) : ListTab(u"پکیج جدید"_s, u"packageList"_s, parent) {
    button()->setObjectName(u"newPackageButton"_s);
    connect(button(), &QPushButton::clicked, this, [this] { startTask(this, add()); });
    list()->showEmpty(emptySentence());
    startTask(this, reload());
}

QString PackagesTab::emptySentence() {
    return u"هنوز پکیجی ساخته نشده است."_s;
}

QCoro::Task<> PackagesTab::reload() {
    // A failed read puts its reason in the list, so it cannot be mistaken for a salon without
    // packages.
    return loadLatest(
        request(), [](AppDatabase& db) { return Catalogue(db).packages(); },
        [this](const Rows& packages) { showPackages(packages); },
        [this](const QString& failure) { list()->showError(u"خطا در دریافت پکیجها: "_s + failure); });
}

void PackagesTab::showPackages(const Rows& packages) {
    // Each tile is made as the view nears it, so opening the screen styles a screenful only.
    list()->setCards(
        int(packages.size()), [this, packages](int index) { return packageTile(packages.at(index)); },
        emptySentence(), CardList::Place::Kept, {},
        [packages](int index) { return rowText(packages.at(index), PackageColumn::id); });
}

ListTile* PackagesTab::packageTile(const Row& package) {
    // The id and title are copied out of the row because the click comes long after this reference
    // has ended.
    const qint64 id = rowInt(package, PackageColumn::id);
    const QString title = rowText(package, PackageColumn::title);
    auto* tile = new ListTile;
    tile->setObjectName(u"packageTile"_s);
    tile->setTitle(title);
    tile->setSubtitle(toman(rowInt(package, PackageColumn::price)) + u" • اعتبار "_s +
                      QString::number(rowInt(package, PackageColumn::validityDays)) + u" روز"_s);
    tile->setTrailingIcon(AppIconName::Tune, 22);
    // The list shows no contents, so editing them reloads nothing.
    connect(tile, &ListTile::clicked, this, [this, id, title] { startTask(this, editServices(id, title)); });
    return tile;
}

QCoro::Task<> PackagesTab::add() {
    QPointer<PackagesTab> self(this);
    auto* dialog = new NewPackageDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    const bool answered = co_await std::move(asked);
    // The dialog can close with nothing saved, so the answer alone does not prove that there is a
    // package to edit.
    if (!answered || !dialog->newPackageId()) {
        co_return;
    }
    const qint64 id = *dialog->newPackageId();
    QCoro::Task<> edited = editServices(id, dialog->packageTitle());
    co_await std::move(edited);
    // The package is already stored by now, so the list is read again even when its contents were
    // cancelled.
    if (self) {
        QCoro::Task<> reloaded = reload();
        co_await std::move(reloaded);
    }
}

// The title is taken by value: a reference could dangle once the coroutine has suspended.
QCoro::Task<> PackagesTab::editServices(qint64 packageId, QString title) {
    QPointer<PackagesTab> self(this);
    std::optional<Rows> services;
    std::optional<QString> failure;
    try {
        auto reading = AppDatabase::instance().run(
            [packageId](AppDatabase& db) { return Catalogue(db).packageServices(packageId); });
        services = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Checked before the failure is looked at, since the snack bar and the dialog both need a
    // living tab.
    if (!self) {
        co_return;
    }
    if (failure) {
        showSnackBar(this, u"خطا در دریافت خدمات پکیج: "_s + *failure);
        co_return;
    }
    auto* dialog = new PackageContentsDialog(packageId, title, *services, this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    co_await std::move(asked);
}
