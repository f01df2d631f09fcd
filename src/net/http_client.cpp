#include "net/http_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <cstring>
#include <functional>
#include <mutex>

#include "core/app_error.h"
#include "net/windows_tls.h"

namespace {

AppError timeoutError() {
    return {AppError::Kind::Timeout, QStringLiteral("پاسخ سرور در زمان مقرر نرسید؛ دوباره تلاش کنید.")};
}

AppError networkError(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            return {AppError::Kind::Network,
                    QStringLiteral("اتصال امن به سرور برقرار نشد؛ گواهی امنیتی سرور پذیرفته نشد.")};
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:  // closed before the answer; never sent again
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return {AppError::Kind::Network,
                    QStringLiteral("ارتباط با سرور پیش از رسیدن پاسخ قطع شد؛ دوباره تلاش کنید.")};
        default:
            return {
                AppError::Kind::Network,
                QStringLiteral("اتصال به سرور برقرار نشد؛ اتصال اینترنت را بررسی کنید و دوباره تلاش کنید.")};
    }
}

// Errors below 200 are about the connection itself (1-99) or the proxy (101-199); the rest come with
// an HTTP answer whose status the caller judges.
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError);
}

HttpResponse responseOf(QNetworkReply& reply) {
    HttpResponse response;
    response.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        // Qt joins repeated Set-Cookie lines with a newline (a character no header value holds).
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& line : value.split('\n')) {
                response.headers.append({name, line});
            }
        } else {
            response.headers.append({name, value});
        }
    }
    response.body = reply.readAll();
    return response;
}

// Why the client itself aborted a reply, if it did.
enum class Abort { None, Timeout, NotWritten };

struct Outcome {
    Abort abort = Abort::None;
    QString writeFailure;  // why the body's file could not be written
};

bool isSuccessStatus(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2;
}

void complete(QPromise<HttpResponse>& promise, QNetworkReply& reply, const Outcome& outcome) {
    const QNetworkReply::NetworkError error = reply.error();
    if (outcome.abort == Abort::NotWritten) {
        promise.setException(std::make_exception_ptr(
            AppError::state(QStringLiteral("پاسخ سرور در فایل نوشته نشد: ") + outcome.writeFailure)));
    } else if (outcome.abort == Abort::Timeout || error == QNetworkReply::TimeoutError) {
        promise.setException(std::make_exception_ptr(timeoutError()));
    } else if (isTransportError(error) ||
               !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        promise.setException(std::make_exception_ptr(networkError(error)));
    } else {
        promise.addResult(responseOf(reply));
    }
    promise.finish();
}

// Request content that can be read once. When a connection closes before the answer, Qt's HTTP layer
// rewinds the request's content and sends the request again on a new connection, GETs and POSTs
// alike; this content cannot be rewound, so the exchange fails there (ContentReSendError) and the
// server has seen the request once. A request without content gets an empty one for the same reason.
class SentOnce final : public QIODevice {
public:
    SentOnce(QByteArray content, QObject* parent) : QIODevice(parent), m_content(std::move(content)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_content.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, m_content.size() - m_read);
        if (count <= 0) {
            return -1;
        }
        std::memcpy(data, m_content.constData() + m_read, static_cast<size_t>(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_content;
    qint64 m_read = 0;
};

// Writes the body of a 2xx answer to its file as it arrives; another answer's body is dropped.
void streamBody(QNetworkReply* reply, const QString& path, const std::shared_ptr<Outcome>& outcome,
                const std::function<void(Abort)>& abortFor) {
    auto file = std::make_shared<QFile>(path);
    auto write = [reply, file, outcome, abortFor] {
        const QByteArray bytes = reply->readAll();
        if (!isSuccessStatus(*reply) || outcome->abort != Abort::None) {
            return;
        }
        if ((!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) ||
            file->write(bytes) != bytes.size()) {
            outcome->writeFailure = file->errorString();
            abortFor(Abort::NotWritten);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, write);
    // Before the reply's own finished handler: the file is whole and closed when the caller hears.
    QObject::connect(reply, &QNetworkReply::finished, reply, [file, outcome, write] {
        write();  // what is left, and the file of an empty body
        if (file->isOpen() && !file->flush() && outcome->abort == Abort::None) {
            outcome->writeFailure = file->errorString();
            outcome->abort = Abort::NotWritten;
        }
        file->close();
    });
}

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}
HttpClient*& instancePointer() {
    static HttpClient* client = nullptr;
    return client;
}
void destroyInstance() {
    std::lock_guard lock(instanceMutex());
    delete instancePointer();
    instancePointer() = nullptr;
}

}  // namespace

QList<QByteArray> headerValues(const HttpHeaders& headers, QByteArrayView name) {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            values.append(value);
        }
    }
    return values;
}

QByteArray headerValue(const HttpHeaders& headers, QByteArrayView name) {
    return headerValues(headers, name).value(0);
}

HttpClient::HttpClient() : m_context(new QObject) {
    m_thread.setObjectName(QStringLiteral("network"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

HttpClient::~HttpClient() {
    // Aborting answers every open request (its future fails) before the manager goes.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            if (m_manager) {
                for (QNetworkReply* reply : m_manager->findChildren<QNetworkReply*>()) {
                    reply->abort();
                }
            }
            delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

HttpClient& HttpClient::instance() {
    std::lock_guard lock(instanceMutex());
    if (!instancePointer()) {
        instancePointer() = new HttpClient;
        // Its thread must stop while Qt is still whole, not among the static destructors.
        qAddPostRoutine(destroyInstance);
    }
    return *instancePointer();
}

QFuture<HttpResponse> HttpClient::send(HttpRequest request) {
    auto promise = std::make_shared<QPromise<HttpResponse>>();
    QFuture<HttpResponse> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_context, [this, promise, request = std::move(request)] { start(request, promise); },
        Qt::QueuedConnection);
    return future;
}

void HttpClient::start(const HttpRequest& request, const std::shared_ptr<QPromise<HttpResponse>>& promise) {
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(m_context);
    }
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setSslConfiguration(httpTlsConfiguration());

    // Every request carries content that can be read once (see SentOnce), its length declared.
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* content = new SentOnce(request.body, m_context);
    QNetworkReply* reply = m_manager->sendCustomRequest(networkRequest, request.method, content);
    content->setParent(reply);

    auto outcome = std::make_shared<Outcome>();
    std::function<void(Abort)> abortFor = [reply, outcome](Abort why) {
        if (outcome->abort == Abort::None) {
            outcome->abort = why;
            reply->abort();
        }
    };
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [abortFor] { abortFor(Abort::Timeout); });
    if (request.timeout > HttpRequest::noTimeout) {
        timer->start(request.timeout);
    }
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    if (request.idleTimeout > HttpRequest::noTimeout) {
        QObject::connect(idle, &QTimer::timeout, reply, [abortFor] { abortFor(Abort::Timeout); });
        // Any sign of life (request bytes leaving, headers or body bytes arriving) starts it afresh.
        auto alive = [idle] { idle->start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, idle, alive);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, alive);
        QObject::connect(reply, &QNetworkReply::downloadProgress, idle, alive);
        idle->start(request.idleTimeout);
    }
    if (!request.bodyFile.isEmpty()) {
        streamBody(reply, request.bodyFile, outcome, abortFor);
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, timer, idle, promise, outcome] {
        timer->stop();
        idle->stop();
        complete(*promise, *reply, *outcome);
        reply->deleteLater();
    });
}
