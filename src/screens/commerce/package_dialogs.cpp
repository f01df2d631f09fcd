#include "screens/commerce/package_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/formatters.h"
#include "data/catalogue.h"
#include "ui/card_rows.h"
#include "ui/dialog_write.h"
#include "ui/focus_keeper.h"
#include "ui/list_tile.h"
#include "ui/long_page.h"
#include "ui/number_fields.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDefaultValidityDays = 30;
// A century: beyond it the expiry of a sale no longer makes a date.
constexpr qint64 kLongestValidityDays = 36500;
// The contents dialog's list: as wide as a service's row was, and from it the room its rows have.
constexpr int kServiceListWidth = 420;

QLineEdit* numberField(const QString& text, const char* name, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    markNumberField(field);
    return field;
}

// The services of a package: as tall as all its rows where the dialog has room, else as tall as the
// dialog lets it be, scrolling its rows itself.
class ServiceRowsPage : public LongPage {
public:
    explicit ServiceRowsPage(QWidget* parent) : LongPage(parent) {
        setInsets(0, 0, 0);
        connect(this, &LongPage::contentHeightChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override { return {kServiceListWidth, contentHeight()}; }
    QSize minimumSizeHint() const override { return {kServiceListWidth, 0}; }
};

}  // namespace

NewPackageDialog::NewPackageDialog(QWidget* parent) : FormDialog(u"پکیج خدمات جدید"_s, parent) {
    setObjectName(u"newPackageDialog"_s);
    m_title = new QLineEdit(this);
    m_title->setObjectName(u"packageTitle"_s);
    m_price = numberField(u"0"_s, "packagePrice", this);
    m_validity = numberField(QString::number(kDefaultValidityDays), "packageValidity", this);
    addField(u"عنوان پکیج"_s, m_title);
    addField(u"قیمت پکیج (تومان)"_s, m_price);
    addField(u"اعتبار (روز)"_s, m_validity);
    setButtons(u"ساخت"_s, u"انصراف"_s);
    setMinimumWidth(380);
    setSubmit([this] { return submit(); });
}

QString NewPackageDialog::unreadablePriceSentence() {
    return u"قیمت خوانده نشد؛ آن را با رقم و بدون اعشار بنویسید، مانند 1500000 یا ۱٬۵۰۰٬۰۰۰."_s;
}

QString NewPackageDialog::negativePriceSentence() {
    return u"قیمت نمیتواند منفی باشد."_s;
}

QString NewPackageDialog::badValiditySentence() {
    return u"اعتبار را به روز با رقم بنویسید، از ۰ تا ۳۶۵۰۰، مانند 30."_s;
}

QString NewPackageDialog::packageTitle() const {
    return m_title->text().trimmed();
}

QCoro::Task<bool> NewPackageDialog::submit() {
    const QString title = packageTitle();
    if (title.isEmpty()) {
        co_return true;  // a blank title saves nothing, without a message
    }
    const std::optional<qint64> price = readTypedAmountOr(m_price->text(), 0);
    if (!price || *price < 0) {
        setError(price ? negativePriceSentence() : unreadablePriceSentence());
        co_return false;
    }
    const std::optional<qint64> validity = readTypedAmountOr(m_validity->text(), kDefaultValidityDays);
    if (!validity || *validity < 0 || *validity > kLongestValidityDays) {
        setError(badValiditySentence());
        co_return false;
    }
    QPointer<NewPackageDialog> self(this);
    auto newId = std::make_shared<qint64>(0);
    QCoro::Task<bool> written = writeInDialog(
        this,
        [title, price = *price, validity = *validity, newId](AppDatabase& db) {
            *newId = Catalogue(db).addPackage(title, price, validity);
        },
        true);
    const bool done = co_await std::move(written);
    if (done && self) {
        self->m_newId = *newId;
    }
    co_return done;
}

PackageContentsDialog::PackageContentsDialog(qint64 packageId, const QString& packageTitle,
                                             const Rows& services, QWidget* parent)
    : FormDialog(u"خدمات • "_s + packageTitle, parent), m_packageId(packageId), m_services(services) {
    setObjectName(u"packageContentsDialog"_s);
    auto* page = new ServiceRowsPage(this);
    page->setFixedWidth(kServiceListWidth);
    body()->addWidget(page);
    setButtons(u"ذخیره"_s, QString());
    setSubmit([this] { return submit(); });
    // The salon's whole catalogue: each service's row is made as the list nears it; what is typed
    // is kept by service, whether its row is made or not.
    m_typed.resize(m_services.size());
    m_rows = page->addCards();
    m_rows->setRows(int(m_services.size()), [this](int index) { return serviceRow(index); });
}

QString PackageContentsDialog::quantityText(int index) const {
    const QString& typed = m_typed.at(index);
    return typed.isNull() ? QString::number(rowInt(m_services.at(index), PackageServiceColumn::quantity))
                          : typed;
}

QWidget* PackageContentsDialog::serviceRow(int index) {
    const Row& service = m_services.at(index);
    auto* tile = new ListTile;
    tile->setObjectName(u"packageServiceTile"_s);
    tile->setTitle(rowText(service, PackageServiceColumn::title));
    tile->setSubtitle(u"قیمت عادی: "_s + toman(rowInt(service, PackageServiceColumn::price)));
    auto* quantity = new QWidget(tile);
    auto* column = new QVBoxLayout(quantity);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(u"تعداد"_s, quantity);
    caption->setProperty("role", u"fieldLabel"_s);
    QLineEdit* field = numberField(quantityText(index), "packageQuantity", quantity);
    field->setFixedWidth(70);
    connect(field, &QLineEdit::textEdited, this,
            [this, index](const QString& text) { m_typed[index] = text; });
    column->addWidget(caption);
    column->addWidget(field);
    tile->setTrailing(quantity);
    return tile;
}

QString PackageContentsDialog::badQuantitySentence() {
    return u"تعداد هر خدمت را با رقم و بدون اعشار بنویسید؛ صفر یعنی این خدمت در پکیج نیست."_s;
}

QCoro::Task<bool> PackageContentsDialog::submit() {
    // Every field is read before the first write, so a typo never leaves the package half saved.
    QList<std::pair<qint64, qint64>> lines;
    for (int i = 0; i < m_services.size(); ++i) {
        // A row never typed into stands as stored.
        const std::optional<qint64> quantity = readTypedAmountOr(quantityText(i), 0);
        if (!quantity || *quantity < 0) {
            if (auto* field = m_rows->card(i)->findChild<QLineEdit*>(u"packageQuantity"_s)) {
                moveKeyboardTo(field);
            }
            setError(badQuantitySentence());
            co_return false;
        }
        lines.append({rowInt(m_services.at(i), PackageServiceColumn::id), *quantity});
    }
    const qint64 packageId = m_packageId;
    QCoro::Task<bool> written = writeInDialog(
        this,
        [packageId, lines](AppDatabase& db) {
            // One write per service, every one whether changed or not.
            for (const auto& [serviceId, quantity] : lines) {
                Catalogue(db).setPackageService(packageId, serviceId, quantity);
            }
        },
        true);
    co_return co_await std::move(written);
}
