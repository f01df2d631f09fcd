#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <memory>

class QNetworkAccessManager;
template <typename T>
class QPromise;

// Header lines in the order they were written or received.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Every value of a header, in order (names compare case-insensitively).
QList<QByteArray> headerValues(const HttpHeaders& headers, QByteArrayView name);
// The first value of a header, or an empty array.
QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name);

struct HttpRequest {
    // Every request names its time limit for the whole exchange; noTimeout lets it run unbounded.
    HttpRequest(QByteArray verb, QUrl address, std::chrono::milliseconds limit)
        : method(std::move(verb)), url(std::move(address)), timeout(limit) {}

    static HttpRequest get(QUrl address, std::chrono::milliseconds limit) {
        return {QByteArrayLiteral("GET"), std::move(address), limit};
    }
    static HttpRequest post(QUrl address, QByteArray content, std::chrono::milliseconds limit) {
        HttpRequest request(QByteArrayLiteral("POST"), std::move(address), limit);
        request.body = std::move(content);
        return request;
    }
    HttpRequest& addHeader(QByteArray name, QByteArray value) {
        headers.append({std::move(name), std::move(value)});
        return *this;
    }

    // For long downloads in place of a whole-exchange limit: the body of a 2xx answer is written to the
    // file at path (made anew) as it arrives, never held whole in memory, and the exchange fails when
    // nothing arrives for idle. Another answer's body is read and dropped.
    HttpRequest& downloadTo(QString path, std::chrono::milliseconds idle) {
        bodyFile = std::move(path);
        idleTimeout = idle;
        return *this;
    }

    static constexpr std::chrono::milliseconds noTimeout{0};

    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds idleTimeout = noTimeout;
    QString bodyFile;
};

// Any answer the server gave, whatever its status: a 4xx or 5xx reply is a response, not a failure.
struct HttpResponse {
    int status = 0;
    // In the order received; every Set-Cookie line is an entry of its own.
    HttpHeaders headers;
    QByteArray body;  // empty when the request wrote it to a file

    bool isSuccess() const { return status / 100 == 2; }
    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
    QList<QByteArray> setCookies() const { return headerValues(headers, "Set-Cookie"); }
};

// One QNetworkAccessManager on a network thread of its own. send() may be called from any thread; the
// future fails with AppError of kind Timeout when the time limit (or the inactivity limit) passes, of
// kind Network when no connection could be made, the TLS handshake failed or the connection broke
// before the answer, and of kind State when a body could not be written to its file.
// Every request is sent once: when its connection closes before the answer, the exchange fails and
// nothing is sent again, whatever the method. Redirects are never followed and no cookie jar is used:
// cookies are the caller's business.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The program's default client, shut down with the application object.
    static HttpClient& instance();

    QFuture<HttpResponse> send(HttpRequest request);

private:
    void start(const HttpRequest& request, const std::shared_ptr<QPromise<HttpResponse>>& promise);

    QThread m_thread;
    QObject* m_context;                          // lives on m_thread
    QNetworkAccessManager* m_manager = nullptr;  // created and used on m_thread only
};
