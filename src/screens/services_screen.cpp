/*
 * Lists the salon's services as cards and lets the user add, edit, switch on or off and open the
 * materials page of a service. Reading goes through reload, which fetches the catalogue from the
 * database and hands it to showServices to build the cards. The add, edit and toggle paths each
 * build a complete SalonService and pass a small database job to write, which on success asks for
 * a booking sync and starts a reload, so the cards change after the database has. These steps are
 * coroutines that may resume after the screen is gone, so they test a guarded pointer before
 * touching it again.
 */
#include "screens/services_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/records.h"
#include "data/app_database.h"
#include "data/catalogue.h"
#include "screens/unbuilt_section_page.h"
#include "services/automatic_booking_sync_service.h"
#include "ui/app_bar.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/latest_request.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"
#include "ui/number_fields.h"
#include "ui/silent_write.h"

using namespace Qt::StringLiterals;

namespace {

// Text that is empty or only spaces becomes the group named in the help line under the field, so
// both dialogs store a category that is never blank.
QString categoryOrOther(const QString& text) {
    const QString category = text.trimmed();
    return category.isEmpty() ? u"سایر"_s : category;
}

// The four fields that the new-service and the edit dialog share.
struct ServiceFields {
    QLineEdit* title;
    QLineEdit* category;
    QLineEdit* price;
    QLineEdit* duration;
};

// Builds the shared part of both dialogs and returns plain pointers to the inputs. The dialog owns
// these inputs, so the pointers are good only while it exists; callers must test their guarded
// dialog pointer before reading them after a wait.
ServiceFields addServiceFields(FormDialog* dialog, const QString& durationCaption) {
    dialog->makeScrollable();
    dialog->body()->setSpacing(8);
    ServiceFields fields{new QLineEdit(dialog), new QLineEdit(dialog), new QLineEdit(dialog),
                         new QLineEdit(dialog)};
    fields.title->setObjectName(u"serviceTitle"_s);
    fields.category->setObjectName(u"serviceCategory"_s);
    fields.category->setPlaceholderText(u"مثلاً مو، ناخن یا پوست"_s);
    fields.price->setObjectName(u"servicePrice"_s);
    fields.duration->setObjectName(u"serviceDuration"_s);
    for (QLineEdit* number : {fields.price, fields.duration}) {
        number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    dialog->addField(u"عنوان خدمت"_s, fields.title);
    dialog->addField(u"گروه خدمت (اختیاری)"_s, fields.category);
    auto* help = new QLabel(u"برای گروهبندی خدمات است؛ خالی باشد «سایر» ثبت میشود."_s, dialog);
    help->setProperty("role", u"smallNote"_s);
    help->setWordWrap(true);
    // Caps the note at two lines of its own font plus 4 pixels.
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 2 + 4);
    dialog->body()->addWidget(help);
    dialog->addField(u"قیمت پایه (تومان)"_s, fields.price);
    dialog->addField(durationCaption, fields.duration);
    dialog->setButtons(u"ذخیره"_s, u"انصراف"_s);
    dialog->setMinimumWidth(400);
    return fields;
}

// The price as the new-service dialog reads it: commas removed, then a plain whole number. Empty
// text is 0; unreadable text is nothing.
std::optional<qint64> readPrice(const QString& text) {
    // "150,000" becomes "150000" and reads as 150000. The emptiness test comes after the commas
    // are removed, so a lone comma counts as empty and gives 0 too. Callers decide what an
    // unreadable text means.
    const QString withoutCommas = QString(text).remove(u',');
    if (withoutCommas.trimmed().isEmpty()) {
        return 0;
    }
    return readWholeNumber(withoutCommas);
}

}  // namespace

ServicesScreen::ServicesScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"خدمات"_s);

    m_list = new CardList(this);
    m_list->setObjectName(u"servicePlaceholder"_s);
    // There is no waiting state: the sentence shows until the first answer arrives.
    m_list->showEmpty(emptySentence());
    layout->addWidget(m_list, 1);

    auto* addButton = new FloatingActionButton(AppIconName::Add, u"خدمت جدید"_s, this);
    addButton->setObjectName(u"newServiceButton"_s);
    connect(addButton, &QPushButton::clicked, this, [this] { add(); });

    // Must exist before reload, which uses it at once.
    m_request = new LatestRequest(this);
    reload();
}

QString ServicesScreen::emptySentence() {
    return u"هنوز خدمتی تعریف نشده است."_s;
}

QString ServicesScreen::unreadablePriceSentence() {
    return u"قیمت خوانده نشد؛ آن را فقط با رقمهای انگلیسی بنویسید، مانند 150000 یا 150,000."_s;
}

// The query runs on the database's side while this coroutine waits, and the screen may be
// destroyed in between; self turns null then. When the request gives no value, the cards on show
// are left as they are.
QCoro::Task<> ServicesScreen::reload() {
    QPointer<ServicesScreen> self(this);
    QFuture<QList<SalonService>> work =
        AppDatabase::instance().run([](AppDatabase& db) { return Catalogue(db).services(); });
    // A failed query shows the empty-list sentence.
    const std::optional<QList<SalonService>> services = co_await m_request->loadOrEmpty(std::move(work));
    if (self && services) {
        showServices(*services);
    }
}

// Builds a fresh set of cards on each call instead of updating the old ones. The click and menu
// handlers keep their own copy of the service, because the list passed in may be gone by the time
// the user clicks.
void ServicesScreen::showServices(const QList<SalonService>& services) {
    QList<QWidget*> cards;
    for (const SalonService& service : services) {
        auto* tile = new ListTile;
        tile->setObjectName(u"serviceTile"_s);
        tile->setTitle(service.title());
        tile->setSubtitle(service.category() + u" • "_s + QString::number(service.durationMinutes()) +
                          u" دقیقه"_s);
        auto* menu = new PopupMenuButton(tile);
        menu->addEntry(u"materials"_s, u"مواد مصرفی خدمت (اختیاری)"_s);
        menu->addEntry(u"toggle"_s, service.active() ? u"غیرفعال کردن"_s : u"فعال کردن"_s);
        tile->setTrailing(menu);
        connect(tile, &ListTile::clicked, this, [this, service] { edit(service); });
        // Whatever value is not "materials" is taken as the toggle, so a third menu entry needs a
        // branch of its own here.
        connect(menu, &PopupMenuButton::chosen, this, [this, service](const QString& value) {
            if (value == u"materials"_s) {
                openMaterials(service);
            } else {
                toggle(service);
            }
        });
        cards.append(tile);
    }
    m_list->setCards(cards, emptySentence());
}

// The common path of every change. work is a callable that receives the database, so it must hold
// its data by value: the caller's screen may be gone before it runs.
template <class Work>
QCoro::Task<> ServicesScreen::write(Work work) {
    QPointer<ServicesScreen> self(this);
    QFuture<void> written = AppDatabase::instance().run(std::move(work));
    // A failed write shows no message, asks for no sync and does not reload.
    if (!co_await finishedWithoutError(std::move(written))) {
        co_return;
    }
    // Asked for before the screen is tested, because the change is already stored and has to reach
    // the sync even if the user has left the page.
    AutomaticBookingSyncService::instance().requestSoon();
    if (self) {
        // Started but not awaited: write ends without waiting for the new list.
        reload();
    }
}

// Shows the dialog, then reads the inputs and stores a new, active service. Nothing is written
// when the dialog is cancelled or the title is blank. A duration that cannot be read becomes 60,
// the same number the field starts with.
QCoro::Task<> ServicesScreen::add() {
    QPointer<ServicesScreen> self(this);
    QPointer<FormDialog> dialog = new FormDialog(u"خدمت جدید"_s, this);
    dialog->setObjectName(u"newServiceDialog"_s);
    const ServiceFields fields = addServiceFields(dialog, u"مدت تقریبی (دقیقه)"_s);
    fields.duration->setText(u"60"_s);

    const int answer = co_await openDialog(dialog);
    // The dialog is a child of this screen and is destroyed with it. In that case the pointers in
    // fields dangle, so this test has to come before they are read.
    if (!dialog) {
        co_return;
    }
    // Deletion waits for the event loop, so the inputs can still be read in the lines below.
    dialog->deleteLater();
    const QString title = fields.title->text().trimmed();
    if (answer != QDialog::Accepted || title.isEmpty() || !self) {
        co_return;
    }
    const SalonService service(title, categoryOrOther(fields.category->text()),
                               readPrice(fields.price->text()).value_or(0),
                               wholeNumberOr(fields.duration->text(), 60), true);
    QCoro::Task<> written = write([service](AppDatabase& db) { Catalogue(db).addService(service); });
    co_await std::move(written);
}

// Takes the service by value because the coroutine needs it after the dialog closes, when the card
// and handler that started it may have been replaced by a reload.
QCoro::Task<> ServicesScreen::edit(SalonService service) {
    QPointer<ServicesScreen> self(this);
    QPointer<FormDialog> dialog = new FormDialog(u"ویرایش خدمت"_s, this);
    dialog->setObjectName(u"editServiceDialog"_s);
    const ServiceFields fields = addServiceFields(dialog, u"مدت (دقیقه)"_s);
    fields.title->setText(service.title());
    fields.category->setText(service.category());
    fields.price->setText(QString::number(service.price()));
    fields.duration->setText(QString::number(service.durationMinutes()));
    // A price with group separators reads as in the new-service dialog; one that cannot be read
    // keeps the dialog open instead of overwriting the stored price with 0.
    FormDialog* form = dialog;
    // The check has no wait inside, so the captured form and price field cannot disappear while it
    // runs. An emptied price field passes, since readPrice gives 0 for it.
    dialog->setSubmit([form, price = fields.price]() -> QCoro::Task<bool> {
        if (!readPrice(price->text())) {
            form->setError(unreadablePriceSentence());
            co_return false;
        }
        co_return true;
    });

    const int answer = co_await openDialog(dialog);
    if (!dialog) {
        co_return;
    }
    dialog->deleteLater();
    if (answer != QDialog::Accepted || !self) {
        co_return;
    }
    // The id and the active state are carried over from the record, as the dialog has no input for
    // them; the id tells updateService which service to change. The fallback to the old price
    // means that unreadable text can never replace it.
    const SalonService edited(fields.title->text().trimmed(), categoryOrOther(fields.category->text()),
                              readPrice(fields.price->text()).value_or(service.price()),
                              wholeNumberOr(fields.duration->text(), 60), service.active(), service.id());
    QCoro::Task<> written = write([edited](AppDatabase& db) { Catalogue(db).updateService(edited); });
    co_await std::move(written);
}

// Rebuilds the whole record with the active state inverted, because updateService takes a complete
// service. The remaining values come from the copy that the card was made with.
QCoro::Task<> ServicesScreen::toggle(SalonService service) {
    const SalonService switched(service.title(), service.category(), service.price(),
                                service.durationMinutes(), !service.active(), service.id());
    QCoro::Task<> written = write([switched](AppDatabase& db) { Catalogue(db).updateService(switched); });
    co_await std::move(written);
}

QCoro::Task<> ServicesScreen::openMaterials(SalonService service) {
    // When no navigator is found for this screen, the choice does nothing.
    if (Navigator* navigator = Navigator::of(this)) {
        // The service materials screen is not built yet; nothing reloads after it.
        QCoro::Task<QVariant> closed =
            navigator->push(new UnbuiltSectionPage(u"مواد مصرفی (اختیاری) • "_s + service.title()));
        co_await std::move(closed);
    }
}
