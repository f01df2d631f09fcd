#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>

#include "core/json.h"

class AppDatabase;
class HttpClient;
class NativeChannel;
struct HttpResponse;

// One message of an advisor conversation: role "user" (the manager) or "assistant" (an answer).
struct AdvisorMessage {
    QString role;
    QString content;
};

namespace AdvisorRole {
inline const QString user = QStringLiteral("user");
inline const QString assistant = QStringLiteral("assistant");
}  // namespace AdvisorRole

struct AiAdvisorReply {
    QString answer;  // trimmed, never empty
};

// Answers a manager's question by posting it, with the conversation so far and the salon's aggregated
// figures and coming schedule, to the AI analysis endpoint. No customer's name, phone or note is ever
// part of what is sent. Local mode only; keeps no state between questions.
class AiAdvisorService {
public:
    static constexpr std::chrono::seconds timeLimit{45};
    static constexpr int historyLimit = 12;
    // The schedule sent covers today and the 45 days after it.
    static constexpr int scheduleDays = 46;

    // limit: the whole exchange's time limit (shorter in tests).
    AiAdvisorService(AppDatabase& database, NativeChannel& channel, HttpClient& client,
                     std::chrono::milliseconds limit = timeLimit);

    // The context of the period [from, to): aggregated figures and the schedule of the coming days.
    QCoro::Task<Json> metrics(QDateTime from, QDateTime to);
    // question: non-empty, trimmed; history: the earlier messages, oldest first, without question.
    // Fails with a state error holding one Persian sentence for the endpoint's refusals and the time
    // limit; errors of the reads, the settings, the device identity and the connection pass through.
    QCoro::Task<AiAdvisorReply> ask(QDateTime from, QDateTime to, QString question, QList<AdvisorMessage> history);

    // The reply's answer, or the failure the reply means.
    static AiAdvisorReply replyFrom(const HttpResponse& response);

    static QString timeoutSentence();
    static QString notAuthorisedSentence();
    static QString noAnswerSentence();

private:
    AppDatabase& m_database;
    NativeChannel& m_channel;
    HttpClient& m_client;
    std::chrono::milliseconds m_timeLimit;
};
