/*
 * Answers a question about the salon by collecting figures and schedule from the database, writing
 * them into a JSON prompt and posting it to the analysis endpoint. ask() drives the whole path:
 * metrics() reads on the store's thread and builds the context on a pool worker, then the device
 * id is fetched, a worker writes the body, and the response goes to replyFrom(), which returns the
 * answer or throws. Each step takes over the result of the one before by move, so the order is
 * fixed and a result must not be used again after it is handed on.
 */
#include "services/ai_advisor_service.h"

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "core/let_go.h"
#include "data/analytics.h"
#include "data/app_database.h"
#include "data/appointments.h"
#include "data/dashboard.h"
#include "data/run_on_pool.h"
#include "data/settings.h"
#include "data/staff_records.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "services/analysis_period.h"
#include "services/device_identity.h"

using namespace Qt::StringLiterals;

namespace {

// The reads of one context, in the order they are made.
struct AdvisorReads {
    Row dashboard;
    Row realProfit;
    Rows topServices;
    Rows staffPerformance;
    double averageVisitValue = 0;
    Rows busyHours;
    Row customerMix;
    Rows appointments;
    Rows activeStaff;
    Row businessHours;
    QList<Rows> timeOff;  // per member of activeStaff
};

// Two time ranges are in play: the figures cover the chosen period from..to, while appointments
// and time off cover today..horizonEnd whatever period was chosen.
AdvisorReads readContext(AppDatabase& db, const QDateTime& from, const QDateTime& to, const QDateTime& today,
                         const QDateTime& horizonEnd) {
    AdvisorReads reads;
    ProfitAnalytics analytics(db);
    reads.dashboard = CashFigures(db).dashboard(from, to);
    reads.realProfit = analytics.realProfitReport(from, to);
    reads.topServices = analytics.topServices(from, to, 5);
    reads.staffPerformance = analytics.staffPerformance(from, to);
    reads.averageVisitValue = analytics.averageVisitValue(from, to);
    reads.busyHours = analytics.busyHours(from, to);
    reads.customerMix = analytics.customerMix(from, to);
    reads.appointments = AppointmentBook(db).appointmentsRange(today, horizonEnd);
    reads.activeStaff = StaffRoster(db).staff(true);
    reads.businessHours = SalonSettings(db).businessHours();
    // One list is appended per member, even an empty one, so timeOff[i] belongs to activeStaff[i].
    // scheduleContext() pairs them by index; skipping a member here would shift the time off to
    // the wrong names.
    for (const Row& member : reads.activeStaff) {
        reads.timeOff.append(
            StaffRoster(db).staffTimeOff(rowInt(member, StaffColumn::id), today, horizonEnd));
    }
    return reads;
}

std::string text(const QString& value) {
    return toStd(value);
}

// The first Saturday strictly after today (a Saturday gives the one a week later).
QDateTime nextSaturday(const QDateTime& today) {
    // Qt counts Monday as 1 to Sunday as 7, with Saturday 6. A Wednesday gives (6 - 3 + 7) % 7 = 3
    // days; a Sunday gives (6 - 7 + 7) % 7 = 6, where the added 7 keeps the result from going
    // negative. A Saturday gives 0, which the next line turns into 7.
    const int daysAhead = (Qt::Saturday - today.date().dayOfWeek() + 7) % 7;
    return daysAfter(today, daysAhead == 0 ? 7 : daysAhead);
}

// The ends are exclusive. If today is a Wednesday, the next seven days run from today up to the
// following Wednesday, and next week runs from the Saturday 3 days ahead up to the Saturday 10
// days ahead.
Json relativeDates(const QDateTime& today) {
    const QDateTime saturday = nextSaturday(today);
    Json dates = Json::object();
    dates["today_jalali"] = text(jalaliDate(today));
    dates["tomorrow_jalali"] = text(jalaliDate(daysAfter(today, 1)));
    dates["next_7_days_from_jalali"] = text(jalaliDate(today));
    dates["next_7_days_to_exclusive_jalali"] = text(jalaliDate(daysAfter(today, 7)));
    dates["next_week_definition"] = "شنبه تا جمعه هفته بعد";
    dates["next_week_from_jalali"] = text(jalaliDate(saturday));
    dates["next_week_to_exclusive_jalali"] = text(jalaliDate(daysAfter(saturday, 7)));
    return dates;
}

Json scheduleContext(const AdvisorReads& reads) {
    Json schedule = Json::object();
    // scheduleDays counts today as well, so 46 days of schedule are reported as a horizon of 45
    // days after today.
    schedule["horizon_days"] = AiAdvisorService::scheduleDays - 1;
    schedule["business_hours"] = jsonFromRow(reads.businessHours);
    Json staffNames = Json::array();
    for (const Row& member : reads.activeStaff) {
        staffNames.push_back(text(rowText(member, StaffColumn::name)));
    }
    schedule["active_staff"] = staffNames;
    // Appointments go with the staff member and the services, never the customer.
    Json appointments = Json::array();
    for (const Row& row : reads.appointments) {
        const QDateTime start = parseIsoDateTime(rowText(row, AppointmentColumn::startAt));
        const QDateTime end = parseIsoDateTime(rowText(row, AppointmentColumn::endAt));
        // The fields are copied one by one on purpose of content: passing the whole row to
        // jsonFromRow would also send whatever other columns the query returns. A new field added
        // here leaves the computer, so check it against the privacy notes in the prompt.
        Json entry = Json::object();
        entry["staff_name"] = text(rowText(row, AppointmentColumn::staffName));
        entry["date_jalali"] = text(jalaliDate(start));
        entry["start_time"] = text(timeOfDay(start));
        entry["end_time"] = text(timeOfDay(end));
        entry["status"] = text(rowText(row, AppointmentColumn::status));
        entry["service"] = text(rowText(row, AppointmentColumn::serviceTitle));
        appointments.push_back(std::move(entry));
    }
    schedule["future_appointments"] = appointments;
    Json timeOff = Json::array();
    for (qsizetype i = 0; i < reads.activeStaff.size(); ++i) {
        const QString name = rowText(reads.activeStaff[i], StaffColumn::name);
        // Safe indexing depends on readContext() having appended exactly one list per active
        // member, in the same order.
        for (const Row& row : reads.timeOff[i]) {
            const QDateTime start = parseIsoDateTime(rowText(row, StaffTimeOffColumn::startAt));
            const QDateTime end = parseIsoDateTime(rowText(row, StaffTimeOffColumn::endAt));
            Json entry = Json::object();
            entry["staff_name"] = text(name);
            entry["date_jalali"] = text(jalaliDate(start));
            entry["start_time"] = text(timeOfDay(start));
            entry["end_time"] = text(timeOfDay(end));
            entry["note"] = text(rowText(row, StaffTimeOffColumn::note));
            timeOff.push_back(std::move(entry));
        }
    }
    schedule["staff_time_off"] = timeOff;
    schedule["privacy_note"] = "برای برنامه کاری، نام مشتری ارسال نمیشود.";
    return schedule;
}

// Turns the reads into the JSON the prompt carries, without touching the database, so it can run
// on any worker. Key names are part of the contract with the instruction text in requestBody(),
// which refers to several of them by name.
Json buildContext(const AdvisorReads& reads, const QDateTime& from, const QDateTime& to,
                  const QDateTime& now) {
    Json context = Json::object();
    Json period = Json::object();
    period["from_jalali"] = text(jalaliDate(from));
    period["to_exclusive_jalali"] = text(jalaliDate(to));
    context["period"] = period;
    context["currency"] = "تومان";
    context["current_datetime_jalali"] = text(jalaliDate(now) + u' ' + timeOfDay(now));
    // Cut to the start of the day from the same now that readingContext() uses, so the relative
    // dates and the schedule agree on which day is today.
    context["relative_dates"] = relativeDates(startOfLocalDay(now.date()));
    context["financial"] = jsonFromRow(reads.dashboard);
    // Tells the model that the two profits are measured differently: the financial one is a cash
    // balance, the real one is earned income less costs, with materials counted when used rather
    // than when bought. It also says that the inventory figures are current, not those at the end
    // of the period. Change it together with the reports it describes.
    context["accounting_basis"] =
        "financial: جریان وجه، profit آن مانده نقدی است. real_profit: درآمد خدمات انجامشده پس از "
        "تخفیف با هزینه مواد زمان مصرف، پورسانت و حقوق؛ خرید مواد فقط خروج وجه است. دریافت پکیج "
        "و اجاره بر مبنای دریافت واقعی است. inventory_value و inventory_debt مانده فعلی هستند، "
        "نه مانده پایان بازه.";
    context["real_profit"] = jsonFromRow(reads.realProfit);
    context["average_visit_value"] = reads.averageVisitValue;
    Json mix = Json::object();
    mix["new"] = jsonFromValue(reads.customerMix.value(CustomerMixColumn::newCustomers));
    mix["returning"] = jsonFromValue(reads.customerMix.value(CustomerMixColumn::returning));
    context["customer_mix"] = mix;
    Json services = Json::array();
    for (const Row& row : reads.topServices) {
        Json entry = Json::object();
        entry["service"] = jsonFromValue(row.value(TopServiceColumn::name));
        entry["count"] = jsonFromValue(row.value(TopServiceColumn::count));
        entry["revenue"] = jsonFromValue(row.value(TopServiceColumn::revenue));
        services.push_back(std::move(entry));
    }
    context["top_services"] = services;
    Json staff = Json::array();
    for (const Row& row : reads.staffPerformance) {
        Json entry = Json::object();
        entry["staff_name"] = jsonFromValue(row.value(StaffPerformanceColumn::name));
        entry["visits"] = jsonFromValue(row.value(StaffPerformanceColumn::visits));
        entry["revenue"] = jsonFromValue(row.value(StaffPerformanceColumn::revenue));
        entry["commission"] = jsonFromValue(row.value(StaffPerformanceColumn::commission));
        staff.push_back(std::move(entry));
    }
    context["staff_performance"] = staff;
    Json hours = Json::array();
    // Keeps the first five rows in the order the analytics returned them; mid() simply gives fewer
    // when there are fewer.
    for (const Row& row : reads.busyHours.mid(0, 5)) {
        Json entry = Json::object();
        entry["hour"] = text(rowText(row, BusyHourColumn::hour));
        entry["count"] = jsonFromValue(row.value(BusyHourColumn::count));
        hours.push_back(std::move(entry));
    }
    context["busy_hours"] = hours;
    context["schedule_context"] = scheduleContext(reads);
    return context;
}

// The reads of the context at now, on the store's thread. The schedule of the coming weeks is
// thousands of appointments on a busy salon: the reads pass through the window's thread as a parcel,
// and are built into the context and freed on a worker.
QFuture<Parcel<AdvisorReads>> readingContext(AppDatabase& store, const QDateTime& from, const QDateTime& to,
                                             const QDateTime& now) {
    // Starting at midnight rather than at now keeps the appointments from earlier today in the
    // schedule. Adding 46 days puts the horizon at the start of a day, so the last whole day
    // covered is the 45th after today.
    const QDateTime today = startOfLocalDay(now.date());
    const QDateTime horizonEnd = daysAfter(today, AiAdvisorService::scheduleDays);
    // The dates are captured by value because the read runs on another thread and may start after
    // this function has returned.
    return store.run([from, to, today, horizonEnd](AppDatabase& db) {
        return Parcel(readContext(db, from, to, today, horizonEnd));
    });
}

// The request's body as sent: the prompt (the question, the conversation so far and the context) as
// text, with the application and the device.
QByteArray requestBody(Json context, const QString& question, const QList<AdvisorMessage>& history,
                       const QString& deviceId) {
    Json conversation = Json::array();
    for (const AdvisorMessage& message : history) {
        Json entry = Json::object();
        entry["role"] = text(message.role);
        entry["content"] = text(message.content);
        conversation.push_back(std::move(entry));
    }
    Json prompt = Json::object();
    prompt["question"] = text(question);
    prompt["conversation_history"] = conversation;
    // The instruction names current_datetime_jalali, relative_dates and schedule_context. Renaming
    // one of these keys where the context is built requires the same change here, or the model is
    // pointed at data it cannot find.
    prompt["conversation_instruction"] =
        "سؤال فعلی را با توجه به سابقه گفتگو و context پاسخ بده. برای سؤالهای زمانی مثل امروز، "
        "فردا، هفت روز آینده و هفته بعد حتماً از current_datetime_jalali و relative_dates "
        "استفاده کن. تمام تاریخهای context شمسی هستند. در پاسخ به کاربر تاریخ را فقط به تقویم "
        "شمسی و با قالب سال/ماه/روز بنویس؛ هرگز تاریخ میلادی، نام ماه میلادی یا تبدیل حدسی تاریخ "
        "ننویس. عدد ماه در تاریخ میلادی را به نام ماه شمسی تفسیر نکن. برای سؤال درباره نوبتها، "
        "برنامه کاری، شلوغی، ظرفیت یا مرخصی پرسنل فقط از schedule_context استفاده کن. اگر برای "
        "یک تاریخ نوبت یا مرخصی ثبت نشده، آن را با نبودن برنامه کاری اشتباه نگیر. اگر کاربر "
        "پرسید برنامه یک پرسنل در تاریخ مشخص پر است، بازه ساعات کاری، نوبتهای ثبتشده و مرخصی "
        "همان فرد را کنار هم بررسی کن و فقط اگر دادهها واقعاً تمام زمان کاری را پوشاندهاند بگو "
        "برنامه پر است؛ در غیر این صورت زمانهای خالی قابل تشخیص را بگو یا اعلام کن برای قضاوت "
        "قطعی درباره ظرفیت، مدت خدمت موردنظر لازم است. سؤالهای ادامهای مثل «چرا؟»، «به او چه "
        "بگویم؟» و «دوستانهترش کن» را با رجوع به پیامهای قبلی بفهم و مستقیم پاسخ بده. گزارش کلی "
        "سالن را بیدلیل تکرار نکن. چیزی خارج از دادهها و سابقه گفتگو نساز.";
    prompt["context"] = std::move(context);
    prompt["privacy_note"] =
        "نام و شماره تماس مشتریان ارسال نشده است. نام پرسنل فقط برای تحلیل عملکرد پرسنل ارسال میشود.";

    Json body = Json::object();
    // The prompt is written out to a string first and then placed in the body as a string value,
    // so it is JSON encoded inside JSON. Assigning the object itself would send a nested object
    // and change the request's format.
    body["prompt"] = prompt.dump();
    body["app_key"] = "beauty_salon";
    body["device_id"] = text(deviceId);
    return QByteArray::fromStdString(body.dump());
}

AppError failure(const QString& sentence) {
    return AppError::state(sentence);
}

}  // namespace

// The database, channel and client are held by reference, and the running tasks use them between
// awaits, so all three and the service itself must outlive any question in progress.
AiAdvisorService::AiAdvisorService(AppDatabase& database, NativeChannel& channel, HttpClient& client,
                                   std::chrono::milliseconds limit)
    : m_database(database), m_channel(channel), m_client(client), m_timeLimit(limit) {}

QString AiAdvisorService::timeoutSentence() {
    return u"زمان پاسخ سرویس هوشمند طولانی شد. اینترنت را بررسی کنید."_s;
}

QString AiAdvisorService::notAuthorisedSentence() {
    return u"اتصال به مشاور هوشمند مجاز نیست؛ کلید برنامه در تنظیمات نصب را بررسی کنید."_s;
}

QString AiAdvisorService::noAnswerSentence() {
    return u"پاسخی از مشاور هوشمند دریافت نشد."_s;
}

QCoro::Task<Json> AiAdvisorService::metrics(QDateTime from, QDateTime to) {
    // Taken once and passed to both the reading and the building. Two separate readings of the
    // clock could fall on either side of midnight and give a schedule that starts on a different
    // day from the relative dates.
    const QDateTime now = Clock::now();
    QFuture<Parcel<AdvisorReads>> reading = readingContext(m_database, from, to, now);
    Parcel<AdvisorReads> reads = co_await std::move(reading);
    // Built on a worker and moved out of its future: the window's thread never copies or frees it.
    QFuture<Parcel<Json>> building =
        runOnPool(*QThreadPool::globalInstance(), [reads = std::move(reads), from, to, now]() mutable {
            return Parcel<Json>(buildContext(reads.take(), from, to, now));
        });
    Parcel<Json> context = co_await std::move(building);
    co_return context.take();
}

// The parameters are taken by value because the coroutine is suspended several times and goes on
// after the caller's expression has ended, when references to temporaries would dangle. The
// endpoint's address is checked only after the context is gathered, but before anything is sent.
QCoro::Task<AiAdvisorReply> AiAdvisorService::ask(QDateTime from, QDateTime to, QString question,
                                                  QList<AdvisorMessage> history) {
    QCoro::Task<Json> gathering = metrics(from, to);
    Json context = co_await std::move(gathering);
    // Drops the oldest messages and keeps the order: with 15 messages and a limit of 12, mid(3)
    // leaves the latest 12, still oldest first.
    if (history.size() > historyLimit) {
        history = history.mid(history.size() - historyLimit);
    }
    QCoro::Task<QString> identifying = DeviceIdentity(m_channel).deviceId();
    const QString deviceId = co_await std::move(identifying);
    // Written out on a worker, which frees the context too: the window's thread only passes the text
    // on.
    QFuture<QByteArray> writing =
        runOnPool(*QThreadPool::globalInstance(),
                  [context = std::move(context), question, history = std::move(history), deviceId]() mutable {
                      // Moving out of a captured value needs the mutable lambda and leaves the
                      // capture empty, so this body can run only once.
                      return requestBody(std::move(context), question, history, deviceId);
                  });
    QByteArray body = co_await std::move(writing);

    QUrl address = InstallationSettings::aiEndpoint();
    // The application key travels in a header: never over plain HTTP.
    if (address.scheme() != u"https"_s) {
        throw AppError::state(u"نشانی سرویس مشاور هوشمند در تنظیمات نصب برنامه باید با https آغاز شود."_s);
    }
    QString path = address.path();
    // Removes trailing slashes so that the joined path has a single one: /api/ and /api both
    // become /api/analyze, and an empty path becomes /analyze.
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    address.setPath(path + u"/analyze"_s);
    HttpRequest request = HttpRequest::post(address, std::move(body), m_timeLimit);
    request.addHeader("Content-Type", "application/json");
    request.addHeader("X-App-Secret", InstallationSettings::applicationKey().toUtf8());

    QFuture<HttpResponse> sending = m_client.send(std::move(request));
    HttpResponse response;
    bool timedOut = false;
    try {
        response = co_await std::move(sending);
    } catch (const AppError& error) {
        // Only a timeout is replaced with this service's own sentence; other kinds are rethrown
        // unchanged and keep their own message and kind.
        if (error.kind() != AppError::Kind::Timeout) {
            throw;
        }
        timedOut = true;
    }
    if (timedOut) {
        throw failure(timeoutSentence());
    }
    co_return replyFrom(response);
}

// The order of the checks decides which sentence the user sees. A 401 is settled before the body
// is read, so its sentence wins over a message in the reply; next come the answer of a successful
// status, the endpoint's own message, and last a general sentence with the status number.
AiAdvisorReply AiAdvisorService::replyFrom(const HttpResponse& response) {
    if (response.status == 401) {
        throw failure(notAuthorisedSentence());
    }
    // The last argument turns off parse exceptions, so a body that is not JSON, such as an HTML
    // error page, yields a discarded value. That is replaced below with an empty object, and the
    // lookups then simply find nothing.
    Json reply = Json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                             nullptr, false);
    if (!reply.is_object()) {
        reply = Json::object();
    }
    if (response.isSuccess()) {
        const auto answer = reply.find("answer");
        // A successful status alone is not enough: a missing answer, one that is not a string, or
        // one of spaces only is a failure. This keeps the promise that a returned reply is never
        // empty.
        if (answer == reply.end() || !answer->is_string()) {
            throw failure(noAnswerSentence());
        }
        const QString trimmed = toQString(answer->get<std::string>()).trimmed();
        if (trimmed.isEmpty()) {
            throw failure(noAnswerSentence());
        }
        return {trimmed};
    }
    // A message that is not a string is shown as its JSON text, so {"message": {"code": 5}} gives
    // {"code":5}. A missing or null message falls through to the sentence with the status number.
    const auto message = reply.find("message");
    if (message != reply.end() && !message->is_null()) {
        throw failure(message->is_string() ? toQString(message->get<std::string>())
                                           : toQString(message->dump()));
    }
    throw failure(u"سرویس هوشمند موقتاً در دسترس نیست ("_s + QString::number(response.status) + u")."_s);
}
