#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/app_error.h"
#include "core/json.h"
#include "net/http_client.h"

// One request as the fake received it.
struct FakeRequest {
    QByteArray method;
    QString path;   // without the query
    QString query;  // the text after "?", empty when there is none
    HttpHeaders headers;
    QByteArray body;
    std::optional<Json> json;       // the body read as JSON with its key order, when it is JSON
    int connection = 0;             // the connection it came on, counted from 1
    bool reusedConnection = false;  // an earlier request was answered on the same connection

    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
    bool hasHeader(QByteArrayView name) const { return !headerValues(headers, name).isEmpty(); }
};

// What the fake does with one request: answer (after an optional delay), never answer, or close the
// connection without a word (reset, or closed in order as a server ending an idle keep-alive connection).
struct FakeReply {
    enum class Delivery { Answer, NeverAnswer, CloseConnection, CloseQuietly };

    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Delivery delivery = Delivery::Answer;
    qsizetype stallAt = -1;  // body bytes sent before falling silent, the connection left open
    qsizetype chunkBytes = 0;
    std::chrono::milliseconds chunkGap{0};

    static FakeReply json(const Json& value, int status = 200);
    static FakeReply text(QByteArray body, int status = 200,
                          QByteArray contentType = QByteArrayLiteral("text/plain; charset=utf-8"));
    // A JSON content type with a body that is not JSON.
    static FakeReply brokenJson(int status = 200);
    static FakeReply redirect(QByteArray location, int status = 302);
    static FakeReply neverAnswer();
    static FakeReply closeConnection();
    static FakeReply closeQuietly();

    FakeReply& withHeader(QByteArray name, QByteArray value);
    // One Set-Cookie line; several calls give several lines.
    FakeReply& withCookie(QByteArray line);
    FakeReply& after(std::chrono::milliseconds wait);
    // The headers and the body's first bodyBytes, then silence (a server that stalls mid-answer).
    FakeReply& stallAfter(qsizetype bodyBytes);
    // The body in pieces of chunk bytes, gap apart (a slow but living download).
    FakeReply& trickle(qsizetype chunk, std::chrono::milliseconds gap);
};

// An in-process web service on 127.0.0.1 with a free port, plain HTTP or TLS with the test
// certificates, running on a thread of its own so a test may block while waiting on it. Every request
// is recorded; replies are scripted per method and path (an unscripted path answers 404 with
// {"ok": false, "message": "not found"}). Handlers run on the fake's thread.
// The error an exchange failed with, or nothing when it brought a response.
std::optional<AppError> failureOf(QFuture<HttpResponse> future);

class FakeWebService {
public:
    enum class Transport { Http, Https };
    using Handler = std::function<FakeReply(const FakeRequest&)>;

    explicit FakeWebService(Transport transport = Transport::Http);
    ~FakeWebService();
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    // "http://127.0.0.1:port" or "https://127.0.0.1:port".
    QUrl origin() const;
    // The origin with this path (and query) on it.
    QUrl url(const QString& pathAndQuery) const;

    // Every later request with this method and path gets this reply (replacing an earlier script).
    void on(const QByteArray& method, const QString& path, FakeReply reply);
    void on(const QByteArray& method, const QString& path, Handler handler);

    // Keep each connection open after an answer for the client's next request (HTTP/1.1 keep-alive);
    // by default every answer closes its connection.
    void keepConnectionsAlive(bool keep = true);

    QList<FakeRequest> requests() const;
    QList<FakeRequest> requests(const QByteArray& method, const QString& path) const;
    void clearRequests();

    struct State;

private:
    std::shared_ptr<State> m_state;
    Transport m_transport;
    QThread m_thread;
    QObject* m_context;  // lives on m_thread and owns the server
    quint16 m_port = 0;
};
