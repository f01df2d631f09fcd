/*
 * Drives the advisor service against a fake HTTPS endpoint and checks both what it posts and how
 * it turns replies into an answer or an error text. A test builds an AdvisorFixture, sets a canned
 * reply on its endpoint, calls ask(), then compares the returned text or reads the recorded
 * request back through sentPrompt(). The relative dates test skips the endpoint and reads the
 * context straight from metrics(). Where the expected values depend on today, a PinnedClock is
 * created before the fixture and stays alive for the whole test.
 */
#include <QCoro/QCoroTask>
#include <QTest>

#include "core/app_error.h"
#include "core/clock.h"
#include "core/json.h"
#include "data/app_database.h"
#include "fakes/fake_web_service.h"
#include "fakes/test_certificates.h"
#include "net/http_client.h"
#include "net/installation_settings.h"
#include "platform/fake_native_channel.h"
#include "services/ai_advisor_service.h"
#include "services/device_identity.h"
#include "support/money_fixture.h"
#include "support/scoped_installation_settings.h"
#include "support/test_main.h"

using namespace std::chrono_literals;

// QTest stores data columns in QVariant, so both types must be registered before addColumn and
// QFETCH use them. The macro has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Json)

namespace {

// Keeps the object's own iteration order, so comparing the result with a QStringList checks the
// order of the keys as well as their presence.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items()) {
        keys << QString::fromStdString(key);
    }
    return keys;
}

// JSON compared as its text, key order included.
QString dumped(const Json& value) {
    return QString::fromStdString(value.dump());
}

// Both at() and get() throw when the key is missing or its value is not a string, so a wrong shape
// cannot pass as empty text.
QString textAt(const Json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}

// Roles alternate from the user: even numbers are the user, odd ones the assistant. The number in
// each text shows which messages survived a cut; history(13) holds 0 to 12.
QList<AdvisorMessage> history(int size) {
    QList<AdvisorMessage> messages;
    for (int i = 0; i < size; ++i) {
        messages.append({i % 2 == 0 ? AdvisorRole::user : AdvisorRole::assistant, "پیام " + QString::number(i)});
    }
    return messages;
}

// One salon, one fake endpoint over HTTPS and the settings that point at it.
class AdvisorFixture {
public:
    // The service takes the store, channel and client, so those members must be declared before
    // it; members are built in declaration order and destroyed in reverse. The limit is a
    // parameter so that the timeout test need not wait for the real one.
    explicit AdvisorFixture(std::chrono::milliseconds limit = AiAdvisorService::timeLimit)
        : service(salon.store(), channel, client, limit) {
        // Set after the service has been constructed, so the service has to read its settings when
        // a question is asked. The trailing slash is deliberate input: the posted path is still
        // expected to be /analyze, without a doubled slash.
        settings.set(InstallationSettings::aiEndpointKey, endpoint.origin().toString() + "/");
        settings.set(InstallationSettings::applicationKeyKey, "test-app-key");
    }

    // The answer, or the error's text.
    QString ask(const QString& question = "سود چطور است؟", const QList<AdvisorMessage>& earlier = {}) {
        // The period is half open: 1 March up to, but not including, 16 March.
        const QDateTime from(QDate(2025, 3, 1), QTime(0, 0));
        const QDateTime to(QDate(2025, 3, 16), QTime(0, 0));
        QString outcome;
        // The coroutine reaches its captures through the closure object, so the lambda is kept in
        // a named local that outlives the wait. Calling a temporary lambda here would leave
        // dangling references if the coroutine outlived that expression.
        auto run = [&]() -> QCoro::Task<void> {
            try {
                const AiAdvisorReply reply = co_await service.ask(from, to, question, earlier);
                outcome = reply.answer;
            } catch (const AppError& error) {
                // An AppError becomes the returned text, so success and failure are compared the
                // same way. Other exception types are not caught here.
                outcome = error.text();
            }
        };
        QCoro::waitFor(run());
        return outcome;
    }

    // The prompt field is itself a string holding JSON, hence the second parse. The newest request
    // is used, so after several questions this shows the latest one. At least one /analyze request
    // must have been recorded, because last() needs a non-empty list.
    Json sentPrompt() const {
        const QList<FakeRequest> sent = endpoint.requests("POST", "/analyze");
        return Json::parse(sent.last().json->at("prompt").get<std::string>());
    }

    TrustedTestRoot trust;
    ScopedInstallationSettings settings;
    FakeWebService endpoint{FakeWebService::Transport::Https};
    MoneyFixture salon;
    FakeNativeChannel channel;
    HttpClient client;
    AiAdvisorService service;
};

}  // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data is not a test itself but
// fills the rows for the slot of the same name, which then runs once per row.
class TestAiAdvisor : public QObject {
    Q_OBJECT

private slots:
    // The wire as posted: path, headers, body keys, the prompt and its context, nothing of customers.
    void postsTheQuestionWithTheSalonsContext() {
        const PinnedClock clock(QDateTime(QDate(2025, 3, 15), QTime(10, 30)));  // a Saturday
        AdvisorFixture advisor;
        // The blanks and newline around the answer must be gone from what ask() returns.
        advisor.endpoint.on("POST", "/analyze", FakeReply::json(Json{{"answer", "  رشد خوب است.\n"}}));
        MoneyFixture& salon = advisor.salon;
        const qint64 customer = salon.customer("Zoya Hidden", "09121112233");
        const qint64 sara = salon.staff("سارا");
        const qint64 gone = salon.staff("Old Staff");
        // Made inactive after being added, so the staff table holds two people while active_staff
        // must list one.
        salon.db().execute("UPDATE staff SET active=0 WHERE id=?", {gone});
        // The three bookings straddle the end of the horizon: tomorrow and 29 April must be sent,
        // 30 April must not, which leaves two. Counting whole days matters, since the second one
        // starts at 23:00 on the last day, more than 45 times 24 hours after the pinned 10:30.
        salon.appointment(customer, sara, "2025-03-16T11:00:00.000", "booked", 500, {"رنگ مو"});
        salon.appointment(customer, sara, "2025-04-29T23:00:00.000", "booked", 500, {"Keratin"});  // today + 45 days
        salon.appointment(customer, sara, "2025-04-30T00:00:00.000", "booked", 500, {"کوتاهی مو"});  // + 46 days
        // This absence began the day before the pinned time and ends the day after, so it must be
        // listed although its start is past.
        salon.db().execute("INSERT INTO staff_time_off(staff_id, start_at, end_at, note) VALUES(?,?,?,?)",
                           {sara, "2025-03-14T10:00:00.000", "2025-03-16T12:00:00.000", "دندانپزشکی"});

        // Thirteen earlier messages are one more than the twelve that are sent, so the oldest must
        // be dropped.
        QCOMPARE(advisor.ask("برنامه فردا؟", history(13)), QString("رشد خوب است."));

        const QList<FakeRequest> sent = advisor.endpoint.requests();
        // QCOMPARE leaves the test on a mismatch, so first() below is not reached with an empty
        // list. The count covers requests to every path, so an extra call elsewhere fails too.
        QCOMPARE(sent.size(), 1);
        const FakeRequest& request = sent.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QString("/analyze"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("X-App-Secret"), QByteArray("test-app-key"));
        QVERIFY(!request.hasHeader("Cookie"));
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(keysOf(*request.json), QStringList({"prompt", "app_key", "device_id"}));
        QCOMPARE(textAt(*request.json, "app_key"), QString("beauty_salon"));
        QCOMPARE(textAt(*request.json, "device_id"), DeviceIdentity::localDeviceId(advisor.channel.machineId));
        // Searched in the raw body rather than in chosen fields, so a leak anywhere is found. The
        // values are plain ASCII, which JSON escaping leaves readable even inside the nested
        // prompt string.
        for (const char* secret : {"Zoya", "Hidden", "09121112233"}) {
            QVERIFY2(!request.body.contains(secret), secret);
        }

        const Json prompt = advisor.sentPrompt();
        QCOMPARE(keysOf(prompt), QStringList({"question", "conversation_history", "conversation_instruction",
                                              "context", "privacy_note"}));
        QCOMPARE(textAt(prompt, "question"), QString("برنامه فردا؟"));
        const Json& conversation = prompt.at("conversation_history");
        QCOMPARE(conversation.size(), size_t(12));
        // Message 0 was cut and the order kept, so the list now opens with message 1, an assistant
        // turn.
        QCOMPARE(textAt(conversation.front(), "content"), QString("پیام 1"));
        QCOMPARE(textAt(conversation.front(), "role"), QString("assistant"));
        QCOMPARE(textAt(conversation.back(), "content"), QString("پیام 12"));

        const Json& context = prompt.at("context");
        QCOMPARE(keysOf(context),
                 QStringList({"period", "currency", "current_datetime_jalali", "relative_dates", "financial",
                              "accounting_basis", "real_profit", "average_visit_value", "customer_mix",
                              "top_services", "staff_performance", "busy_hours", "schedule_context"}));
        // The end stays exclusive in the Jalali form: 16 March becomes 1403/12/26, the day after
        // the last one counted.
        QCOMPARE(textAt(context.at("period"), "from_jalali"), QString("1403/12/11"));
        QCOMPARE(textAt(context.at("period"), "to_exclusive_jalali"), QString("1403/12/26"));
        QCOMPARE(textAt(context, "current_datetime_jalali"), QString("1403/12/25 10:30"));
        QCOMPARE(keysOf(context.at("financial")),
                 QStringList({"income", "expenses", "profit", "appointments", "done", "cancelled"}));
        QCOMPARE(context.at("real_profit").size(), size_t(16));

        const Json& schedule = context.at("schedule_context");
        QCOMPARE(keysOf(schedule), QStringList({"horizon_days", "business_hours", "active_staff",
                                                "future_appointments", "staff_time_off", "privacy_note"}));
        QCOMPARE(schedule.at("horizon_days").get<int>(), 45);
        QCOMPARE(dumped(schedule.at("active_staff")), dumped(Json::array({"سارا"})));
        const Json& appointments = schedule.at("future_appointments");
        QCOMPARE(appointments.size(), size_t(2));
        QCOMPARE(keysOf(appointments.front()),
                 QStringList({"staff_name", "date_jalali", "start_time", "end_time", "status", "service"}));
        QCOMPARE(textAt(appointments.front(), "service"), QString("رنگ مو"));
        // 29 April 2025 is 1404/02/09, which shows that the appointment on the last day of the
        // horizon is the second one sent.
        QCOMPARE(textAt(appointments.back(), "date_jalali"), QString("1404/02/09"));
        QCOMPARE(textAt(appointments.back(), "start_time"), QString("23:00"));
        const Json& timeOff = schedule.at("staff_time_off");
        QCOMPARE(timeOff.size(), size_t(1));
        // The entry carries one date, that of the start (14 March, 1403/12/24), while end_time is
        // the clock time on 16 March. Comparing the dumped text also fixes the order of the keys.
        QCOMPARE(dumped(timeOff.front()), dumped(Json({{"staff_name", "سارا"},
                                        {"date_jalali", "1403/12/24"},
                                        {"start_time", "10:00"},
                                        {"end_time", "12:00"},
                                        {"note", "دندانپزشکی"}})));
    }

    void relativeDates_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Json>("expected");
        // The seven days run from 15 March up to 22 March. The year 1403 has 30 days in its last
        // month, so 21 March is 1404/01/01 and 22 March is 1404/01/02. Next week begins on that
        // same Saturday, not on today.
        QTest::newRow("a Saturday: next week starts a week later")
            << QDate(2025, 3, 15)
            << Json{{"today_jalali", "1403/12/25"},
                    {"tomorrow_jalali", "1403/12/26"},
                    {"next_7_days_from_jalali", "1403/12/25"},
                    {"next_7_days_to_exclusive_jalali", "1404/01/02"},
                    {"next_week_definition", "شنبه تا جمعه هفته بعد"},
                    {"next_week_from_jalali", "1404/01/02"},
                    {"next_week_to_exclusive_jalali", "1404/01/09"}};
        // Weeks start on Saturday, so next week begins on 15 March, one day ahead, while the
        // seven-day window still starts today. The two ranges therefore overlap here, unlike in
        // the row above.
        QTest::newRow("a Friday: next week starts tomorrow")
            << QDate(2025, 3, 14)
            << Json{{"today_jalali", "1403/12/24"},
                    {"tomorrow_jalali", "1403/12/25"},
                    {"next_7_days_from_jalali", "1403/12/24"},
                    {"next_7_days_to_exclusive_jalali", "1404/01/01"},
                    {"next_week_definition", "شنبه تا جمعه هفته بعد"},
                    {"next_week_from_jalali", "1403/12/25"},
                    {"next_week_to_exclusive_jalali", "1404/01/02"}};
    }

    void relativeDates() {
        QFETCH(QDate, today);
        QFETCH(Json, expected);
        const PinnedClock clock(QDateTime(today, QTime(18, 0)));
        AdvisorFixture advisor;
        // Calls metrics() directly, so no reply has to be set on the endpoint. The requested
        // period is just today; the relative dates come from the pinned clock.
        const Json context = QCoro::waitFor(advisor.service.metrics(QDateTime(today, QTime(0, 0)),
                                                                    QDateTime(today.addDays(1), QTime(0, 0))));
        QCOMPARE(dumped(context.at("relative_dates")), dumped(expected));
    }

    void historyUpToTwelveIsSentWhole() {
        AdvisorFixture advisor;
        advisor.endpoint.on("POST", "/analyze", FakeReply::json(Json{{"answer", "باشه"}}));
        // Twelve is the largest history that passes uncut, so message 0 must still be in front.
        advisor.ask("ادامه", history(12));
        QCOMPARE(advisor.sentPrompt().at("conversation_history").size(), size_t(12));
        QCOMPARE(textAt(advisor.sentPrompt().at("conversation_history").front(), "content"), QString("پیام 0"));
        // With no earlier messages given, the list must be empty, so the service may not carry
        // over the twelve from the previous call.
        advisor.ask("ادامه");
        QVERIFY(advisor.sentPrompt().at("conversation_history").empty());
    }

    void replies_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("outcome");
        // Every 2xx reply without usable answer text, whatever its shape, must end in this one
        // sentence.
        const QString noAnswer = "Bad state: " + AiAdvisorService::noAnswerSentence();
        QTest::newRow("answer") << FakeReply::json(Json{{"answer", " پیشنهاد "}}) << "پیشنهاد";
        // An answer that is blank once trimmed counts as no answer, and 201 is handled as success
        // just like 200.
        QTest::newRow("2xx, blank answer") << FakeReply::json(Json{{"answer", " \n "}}, 201) << noAnswer;
        QTest::newRow("2xx, no answer") << FakeReply::json(Json{{"ok", true}}) << noAnswer;
        QTest::newRow("2xx, answer not a text") << FakeReply::json(Json{{"answer", 5}}) << noAnswer;
        QTest::newRow("2xx, not JSON") << FakeReply::brokenJson() << noAnswer;
        QTest::newRow("2xx, not an object") << FakeReply::json(Json::array({"answer"})) << noAnswer;
        // The body offers both a message and an answer, and neither may show through: the status
        // alone decides the sentence.
        QTest::newRow("401 whatever it says")
            << FakeReply::json(Json{{"message", "bad key"}, {"answer", "x"}}, 401)
            << "Bad state: " + AiAdvisorService::notAuthorisedSentence();
        // For other error statuses the server's own message is passed on. The next two rows cover
        // a body that is not JSON and a null message, where a general sentence carrying the status
        // code takes its place.
        QTest::newRow("500 with a message") << FakeReply::json(Json{{"message", "سرور مشغول است"}}, 500)
                                            << "Bad state: سرور مشغول است";
        QTest::newRow("503 without a message") << FakeReply::text("down", 503)
                                               << "Bad state: سرویس هوشمند موقتاً در دسترس نیست (503).";
        QTest::newRow("429 with a null message") << FakeReply::json(Json{{"message", nullptr}}, 429)
                                                 << "Bad state: سرویس هوشمند موقتاً در دسترس نیست (429).";
    }

    void replies() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, outcome);
        AdvisorFixture advisor;
        advisor.endpoint.on("POST", "/analyze", reply);
        QCOMPARE(advisor.ask(), outcome);
    }

    void theTimeLimitEndsTheQuestion_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("never answered") << FakeReply::neverAnswer();
        // The late reply is a valid answer, so nothing but the time limit can turn it into an
        // error. The delay has to stay longer than the limit used by the test.
        QTest::newRow("answered late") << FakeReply::json(Json{{"answer", "دیر"}}).after(kWaitLimit);
    }

    void theTimeLimitEndsTheQuestion() {
        QFETCH(FakeReply, reply);
        AdvisorFixture advisor(300ms);
        advisor.endpoint.on("POST", "/analyze", reply);
        QCOMPARE(advisor.ask(), "Bad state: " + AiAdvisorService::timeoutSentence());
    }

    // The key travels in a header: an endpoint over plain HTTP, or none, gets nothing.
    void refusesAnEndpointItCannotUse_data() {
        QTest::addColumn<QVariant>("endpoint");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("plain http") << QVariant("http://127.0.0.1:9")
                                    << "Bad state: نشانی سرویس مشاور هوشمند در تنظیمات نصب برنامه باید با https آغاز شود.";
        // An invalid QVariant marks the row in which the setting is removed rather than set to a
        // value.
        QTest::newRow("missing") << QVariant()
                                 << "Bad state: نشانی سرویس مشاور هوشمند در تنظیمات نصب برنامه تعیین نشده است.";
    }

    void refusesAnEndpointItCannotUse() {
        QFETCH(QVariant, endpoint);
        QFETCH(QString, outcome);
        AdvisorFixture advisor;
        // Overrides the working endpoint that the fixture's constructor has already stored, so
        // this must come before ask().
        if (endpoint.isValid()) {
            advisor.settings.set(InstallationSettings::aiEndpointKey, endpoint);
        } else {
            advisor.settings.remove(InstallationSettings::aiEndpointKey);
        }
        // The whole sentence is compared, which tells a refusal over the scheme from one over a
        // missing setting, and both from a failed connection.
        QCOMPARE(advisor.ask(), outcome);
        QVERIFY(advisor.endpoint.requests().isEmpty());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it;
// without that the Q_OBJECT members would be undefined at link time.
VYR_TEST_MAIN(TestAiAdvisor)
#include "tst_ai_advisor.moc"
