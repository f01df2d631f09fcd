#include "net/http_client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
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
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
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
enum class Abort { None, Timeout, TooLarge };

AppError tooLargeError() {
    return {AppError::Kind::State, QStringLiteral("پاسخ سرور از اندازهٔ مجاز بزرگتر است."),
            QLatin1String(HttpClient::tooLargeCode)};
}

void complete(QPromise<HttpResponse>& promise, QNetworkReply& reply, Abort abort) {
    const QNetworkReply::NetworkError error = reply.error();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (abort == Abort::TooLarge && status >= 200 && status < 300) {
        promise.setException(std::make_exception_ptr(tooLargeError()));
    } else if (abort == Abort::TooLarge) {
        // A refusal with a long body is still the refusal its status says; its body is not kept.
        HttpResponse refused;
        refused.status = status;
        promise.addResult(refused);
    } else if (abort == Abort::Timeout || error == QNetworkReply::TimeoutError) {
        promise.setException(std::make_exception_ptr(timeoutError()));
    } else if (isTransportError(error) ||
               !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        promise.setException(std::make_exception_ptr(networkError(error)));
    } else {
        promise.addResult(responseOf(reply));
    }
    promise.finish();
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

    QNetworkReply* reply = nullptr;
    if (request.method == "GET" && request.body.isEmpty()) {
        reply = m_manager->get(networkRequest);
    } else if (request.method == "POST") {
        reply = m_manager->post(networkRequest, request.body);
    } else if (request.method == "PUT") {
        reply = m_manager->put(networkRequest, request.body);
    } else {
        reply = m_manager->sendCustomRequest(networkRequest, request.method, request.body);
    }

    auto aborted = std::make_shared<Abort>(Abort::None);
    auto abortFor = [reply, aborted](Abort why) {
        if (*aborted == Abort::None) {
            *aborted = why;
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
    if (request.maxBodyBytes > 0) {
        // The declared length refuses early; the count refuses a body that runs past what it declared.
        const qint64 limit = request.maxBodyBytes;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortFor, limit] {
            if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
                abortFor(Abort::TooLarge);
            }
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [abortFor, limit](qint64 received, qint64 total) {
                             if (received > limit || total > limit) {
                                 abortFor(Abort::TooLarge);
                             }
                         });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, timer, idle, promise, aborted] {
        timer->stop();
        idle->stop();
        complete(*promise, *reply, *aborted);
        reply->deleteLater();
    });
}
