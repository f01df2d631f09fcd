/*
 * Shows the service catalogue and carries out what the user picks on it: adding, editing,
 * switching a service on or off, or opening its materials. reload() fetches the services and
 * showServices() keeps them in m_services and turns them into rows, so a row number from the list
 * is an index into m_services. Changes go through write() or setActive(), which reload after a
 * successful write and then ask the booking sync to run soon. Work that waits on a dialog or the
 * database runs as a coroutine holding its own copy of the service.
 */
#include "screens/catalogue/services_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/app_database.h"
#include "data/catalogue.h"
#include "screens/catalogue/service_dialog.h"
#include "screens/catalogue/service_materials_screen.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/app_bar.h"
#include "ui/dialog_write.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/navigator.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"
#include "ui/snack_bar.h"
#include "ui/tile_list.h"

using namespace Qt::StringLiterals;

ServicesScreen::ServicesScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"خدمات"_s);

    m_list = new TileList(this);
    m_list->setObjectName(u"servicePlaceholder"_s);
    // There is no waiting state: the sentence shows until the first answer arrives.
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);
    // edit() takes the service by value, so the copy is made before its first wait; a reload may
    // replace m_services while the dialog is open.
    connect(m_list, &TileList::rowClicked, this,
            [this](int row) { startTask(this, edit(m_services.at(row))); });
    // choose() can take a reference into m_services because it runs to its end without waiting,
    // and what it starts receives a copy or a plain id.
    connect(m_list, &TileList::menuChosen, this,
            [this](int row, const QString& value) { choose(m_services.at(row), value); });

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"خدمت جدید"_s, this);
    addButton->setObjectName(u"newServiceButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { startTask(this, add()); });

    // Has to be created before the first reload(), which passes it on.
    m_request = new LatestRequest(this);
    startTask(this, reload());
    SharedRefresh::attach(this, [this] { startTask(this, reload()); });
}

QString ServicesScreen::emptySentence() {
    return u"هنوز خدمتی تعریف نشده است."_s;
}

QCoro::Task<> ServicesScreen::reload() {
    // A failed query shows the empty-list sentence.
    return loadLatestOrEmpty(
        m_request, [](AppDatabase& db) { return Catalogue(db).services(); },
        [this](const QList<SalonService>& services) { showServices(services); });
}

void ServicesScreen::showServices(const QList<SalonService>& services) {
    // Stored in the same call and order as the rows given to the list. Sorting or filtering only
    // one of the two would make a click act on another service.
    m_services = services;
    QList<TileRow> rows;
    rows.reserve(services.size());
    for (const SalonService& service : services) {
        // A row reads as category, dot, minutes. Its menu holds the materials entry and only the
        // switch that changes the current state, so an active service offers deactivate.
        rows.append({.title = service.title(),
                     .subtitle = service.category() + u" • "_s + QString::number(service.durationMinutes()) +
                                 u" دقیقه"_s,
                     // Each entry says what it sets: an open menu shows its row as read again,
                     // and the entry chosen does what it read then.
                     .menu = {{u"materials"_s, u"مواد مصرفی خدمت (اختیاری)"_s},
                              service.active() ? TileMenuEntry{u"deactivate"_s, u"غیرفعال کردن"_s}
                                               : TileMenuEntry{u"activate"_s, u"فعال کردن"_s}},
                     .key = QString::number(service.id().value_or(0))});
    }
    m_list->setRows(std::move(rows), emptySentence());
}

// The strings compared here must match the entry values set in showServices(); an unknown value
// does nothing.
void ServicesScreen::choose(const SalonService& service, const QString& value) {
    if (value == u"materials"_s) {
        startTask(this, openMaterials(service));
    } else if (value == u"activate"_s || value == u"deactivate"_s) {
        // Both switch entries share this call: "activate" passes true and "deactivate" passes
        // false.
        startTask(this, setActive(service.id().value_or(0), value == u"activate"_s));
    }
}

// Serves both adding and editing, with added choosing the store call. The service is taken by
// value because the writer needs it after the caller's expression has ended.
QCoro::Task<> ServicesScreen::write(SalonService service, bool added) {
    // A failed write shows no message, asks for no sync and does not reload.
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this,
        [service, added](AppDatabase& db) {
            if (added) {
                Catalogue(db).addService(service);
            } else {
                Catalogue(db).updateService(service);
            }
        },
        [this] { startTask(this, reload()); });
    // An empty result means success, hence the negation. The sync request uses no member of the
    // screen, so no check that the screen still exists is needed here.
    if (!co_await std::move(written)) {
        AutomaticBookingSyncService::instance().requestSoon();
    }
}

QCoro::Task<> ServicesScreen::add() {
    auto* dialog = new ServiceDialog(this);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    const SalonService service = dialog->service();
    // ServiceDialog accepts a blank title for a new service, so this is where that answer is
    // dropped; without the test a nameless service would be sent to the store.
    if (service.title().isEmpty()) {
        co_return;
    }
    QCoro::Task<> written = write(service, true);
    co_await std::move(written);
}

QCoro::Task<> ServicesScreen::edit(SalonService service) {
    auto* dialog = new ServiceDialog(this, service);
    QCoro::Task<bool> asked = accepted(this, dialog);
    if (!co_await std::move(asked)) {
        co_return;
    }
    // No title test is needed here, since the dialog refuses a blank title when editing. The
    // service it returns carries the original id, which tells the store what to overwrite.
    QCoro::Task<> written = write(dialog->service(), false);
    co_await std::move(written);
}

// Sets the requested state rather than flipping the stored one, so a choice made from an outdated
// row cannot reverse a change already made elsewhere.
QCoro::Task<> ServicesScreen::setActive(qint64 serviceId, bool active) {
    QPointer<ServicesScreen> self(this);
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        this, [serviceId, active](AppDatabase& db) { Catalogue(db).setServiceActive(serviceId, active); },
        [this] { startTask(this, reload()); });
    // The sync is requested only when this is empty. The failure branch uses the screen, so it
    // tests self first, as the screen may have been closed during the write.
    const std::optional<QString> failure = co_await std::move(written);
    if (!failure) {
        AutomaticBookingSyncService::instance().requestSoon();
    } else if (self && failure->startsWith(AppError::prefix(AppError::Kind::State))) {
        // The store's refusal (the service already stands so) says why, and the list shows how the
        // service stands; any other failure shows no message, the list as it was.
        showSnackBar(this, withoutStatePrefix(*failure));
        // Needed because writeThenReload() reloads only after a successful write; otherwise the
        // row would keep offering the switch that was just refused.
        startTask(this, reload());
    }
}

QCoro::Task<> ServicesScreen::openMaterials(SalonService service) {
    // Without a navigator around this screen the menu entry does nothing.
    if (Navigator* navigator = Navigator::of(this)) {
        // Nothing reloads after it: the catalogue does not show materials.
        QCoro::Task<QVariant> closed =
            navigator->push(new ServiceMaterialsScreen(service.id().value_or(0), service.title()));
        // Waits until the materials screen is closed and ignores the value it returns.
        co_await std::move(closed);
    }
}
