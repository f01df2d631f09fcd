/*
 * Lists the free start times of one fixed day as chips, for the staff member and service picked in
 * two drop-downs. A change in either box runs load(), which reads the availability through
 * m_request and passes the times to showTimes(). The placeholder moves between the progress
 * indicator, the empty sentence and the chips. The chips in the flow layout are the only record of
 * the answer, so freeTimes() reads its texts back from them.
 */
#include "screens/front_desk/free_times_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "core/formatters.h"
#include "data/booking_availability.h"
#include "data/staff_records.h"
#include "ui/flow_layout.h"
#include "ui/latest_request.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"

using namespace Qt::StringLiterals;

QString serviceChoiceText(const SalonService& service) {
    return service.title() + u" • "_s + QString::number(service.durationMinutes()) + u" دقیقه"_s;
}

FreeTimesDialog::FreeTimesDialog(QDate day, Rows staff, QList<SalonService> services, QWidget* parent)
    : FormDialog(u"زمانهای آزاد • "_s + jalaliDate(day.startOfDay()), parent),
      m_day(day),
      m_staff(std::move(staff)),
      m_services(std::move(services)) {
    setObjectName(u"freeTimesDialog"_s);

    m_staffBox = new QComboBox(this);
    m_staffBox->setObjectName(u"freeTimesStaff"_s);
    for (const Row& member : m_staff) {
        // The staff id travels as item data; load() reads it back from the current row.
        m_staffBox->addItem(rowText(member, StaffColumn::name), rowInt(member, StaffColumn::id));
    }
    addField(u"پرسنل"_s, m_staffBox);

    m_serviceBox = new QComboBox(this);
    m_serviceBox->setObjectName(u"freeTimesService"_s);
    for (const SalonService& service : m_services) {
        m_serviceBox->addItem(serviceChoiceText(service), service.id().value_or(0));
    }
    addField(u"خدمت"_s, m_serviceBox);

    m_chips = new QWidget(this);
    m_chips->setMinimumWidth(420);
    m_flow = new FlowLayout(m_chips);
    m_placeholder = new PlaceholderView(this);
    m_placeholder->setObjectName(u"freeTimesPlaceholder"_s);
    m_placeholder->setContent(m_chips);
    body()->addWidget(m_placeholder, 1);
    setButtons(u"بستن"_s, QString());

    m_request = new LatestRequest(this);
    // Connected only after both boxes are filled: the first item added to an empty combo box
    // becomes current and would start a load by itself. The first load is the explicit one below.
    connect(m_staffBox, &QComboBox::currentIndexChanged, this, [this] { startTask(this, load()); });
    connect(m_serviceBox, &QComboBox::currentIndexChanged, this, [this] { startTask(this, load()); });
    startTask(this, load());
}

QString FreeTimesDialog::emptySentence() {
    return u"در این تاریخ برای این پرسنل زمان آزادی وجود ندارد؛ ممکن است روز تعطیل یا بازه مرخصی باشد."_s;
}

QStringList FreeTimesDialog::freeTimes() const {
    QStringList texts;
    for (int i = 0; i < m_flow->count(); ++i) {
        if (auto* chip = qobject_cast<QLabel*>(m_flow->itemAt(i)->widget())) {
            texts.append(chip->text());
        }
    }
    return texts;
}

QCoro::Task<> FreeTimesDialog::load() {
    const qint64 staffId = m_staffBox->currentData().toLongLong();
    // Box rows and m_services share one order, so the row is the index. No current row (-1) is
    // raised to 0, which still needs a non-empty list.
    const qint64 minutes = m_services.at(std::max(0, m_serviceBox->currentIndex())).durationMinutes();
    m_loading = true;
    m_placeholder->showProgress();
    const QDateTime day = m_day.startOfDay();
    // A failed query leaves the progress indicator; another choice loads again.
    return loadLatest(
        m_request,
        [day, minutes, staffId](AppDatabase& db) {
            return BookingAvailability(db).availableSlots(day, minutes, staffId);
        },
        [this](const QList<QDateTime>& times) { showTimes(times); }, [](const QString&) {});
}

void FreeTimesDialog::showTimes(const QList<QDateTime>& times) {
    m_loading = false;
    // Cleared before the empty check, so that an earlier choice's times don't linger in
    // freeTimes().
    m_flow->clear();
    if (times.isEmpty()) {
        m_placeholder->showEmpty(emptySentence());
        return;
    }
    for (const QDateTime& start : times) {
        auto* chip = new QLabel(timeOfDay(start), m_chips);
        chip->setTextFormat(Qt::PlainText);
        chip->setProperty("role", u"chip"_s);
        m_flow->addWidget(chip);
    }
    m_placeholder->showContent();
}
