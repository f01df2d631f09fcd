/*
 * Runs a scripted HTTP or HTTPS server inside the test process. The bytes of a client gather per
 * connection until parseRequest finds a whole request; State then records it and picks the
 * handler, whose reply is sent at once, late, in pieces or not at all. The test's thread writes
 * the script and reads the record while the server's thread answers, and both go through State
 * under its mutex. The constructor returns only when the port is known, and the destructor only
 * when the server's thread has ended.
 */
#include "fakes/fake_web_service.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <mutex>

#include "fakes/test_certificates.h"

namespace {

// The body goes last and unchanged, because answer() finds the length of the head by subtracting
// the body's size from the whole.
QByteArray serialize(const FakeReply& reply, bool keepAlive) {
    // Clients read the status code only; the reason phrase is free text.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
    }
    if (headerValues(reply.headers, "Content-Length").isEmpty()) {
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out + reply.body;
}

// Parses the first request of buffer once all of it has arrived, and says how many bytes it took;
// std::nullopt while more is to come.
std::optional<std::pair<FakeRequest, qsizetype>> parseRequest(const QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    FakeRequest request;
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // For the target /app/sync?x=1 the mark is at index 9, which gives the path /app/sync and the
    // query x=1.
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
    }
    // Without the header the value is empty and converts to 0, so the request ends at its blank
    // line.
    const qsizetype length = headerValue(request.headers, "Content-Length").toLongLong();
    const qsizetype bodyStart = headerEnd + 4;
    // The buffer is left as it was, so a later call parses the same head again with more bytes
    // behind it.
    if (buffer.size() - bodyStart < length) {
        return std::nullopt;
    }
    request.body = buffer.mid(bodyStart, length);
    // With exceptions turned off, a body that is not JSON, an empty one too, comes back as
    // discarded and json stays unset.
    Json json =
        Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
    if (!json.is_discarded()) {
        request.json = std::move(json);
    }
    // The count covers head, blank line and body: a head of 60 bytes with Content-Length 10 gives
    // 74, and what lies behind belongs to the next request.
    return std::pair{request, bodyStart + length};
}

}  // namespace

struct FakeWebService::State {
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };

    // Guards the four fields below, which the test's thread and the server's thread both use.
    mutable std::mutex mutex;
    QList<Route> routes;
    QList<FakeRequest> requests;
    bool keepAlive = false;
    int connections = 0;

    // Returns a copy of the handler, so it runs after the lock is released and may itself call
    // on() or requests(), which take this same mutex. The request is stored before a reply is
    // chosen, so one that gets no answer is recorded too.
    Handler record(const FakeRequest& request) {
        std::lock_guard lock(mutex);
        requests.append(request);
        for (const Route& route : routes) {
            if (route.method == request.method && route.path == request.path) {
                return route.handler;
            }
        }
        return [](const FakeRequest&) {
            return FakeReply::json(Json{{"ok", false}, {"message", "not found"}}, 404);
        };
    }

    int newConnection() {
        std::lock_guard lock(mutex);
        return ++connections;
    }

    bool keepsAlive() const {
        std::lock_guard lock(mutex);
        return keepAlive;
    }
};

namespace {

// One client connection: the bytes not yet read as a request, and whether a request is being answered
// (requests are answered one after another, never pipelined).
struct Connection {
    int number = 0;
    int served = 0;
    bool busy = false;
    QByteArray buffer;
};

class FakeServer : public QTcpServer {
public:
    FakeServer(std::shared_ptr<FakeWebService::State> state, bool tls, QObject* parent)
        : QTcpServer(parent), m_state(std::move(state)), m_tls(tls) {}

protected:
    // Runs on the thread the server lives on, so the sockets made here belong to that thread; as
    // children of the server they are deleted with it at the latest.
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket = nullptr;
        if (m_tls) {
            auto* secure = new QSslSocket(this);
            secure->setSocketDescriptor(descriptor);
            const TestCertificates& certificates = TestCertificates::shared();
            // Certificate and key have to be in place before startServerEncryption(), which begins
            // the handshake that uses them.
            secure->setLocalCertificate(certificates.server);
            secure->setPrivateKey(certificates.serverKey);
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        serve(socket);
    }

private:
    void serve(QTcpSocket* socket) {
        auto connection = std::make_shared<Connection>();
        connection->number = m_state->newConnection();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer.append(socket->readAll());
            next(socket, connection);
        });
    }

    // Answers the next whole request waiting on the connection, unless one is being answered.
    void next(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
        if (connection->busy) {
            return;
        }
        std::optional<std::pair<FakeRequest, qsizetype>> parsed = parseRequest(connection->buffer);
        if (!parsed) {
            return;
        }
        auto& [request, length] = *parsed;
        // The request leaves the buffer before it is answered, so the next() call made when the
        // answer is done starts at the following one.
        connection->buffer.remove(0, length);
        connection->busy = true;
        request.connection = connection->number;
        // The first request compares 0 > 0 and is no reuse; the second compares 1 > 0 and is.
        request.reusedConnection = connection->served++ > 0;
        const Handler handler = m_state->record(request);
        // Read once per request, so the Connection header and what happens to the socket
        // afterwards agree even if the test changes the setting meanwhile.
        const bool keepAlive = m_state->keepsAlive();
        answer(socket, handler(request), keepAlive, [this, socket, connection, keepAlive] {
            // Done with this answer: close, or wait for the next request on the same connection.
            if (!keepAlive) {
                socket->disconnectFromHost();
                return;
            }
            connection->busy = false;
            // A request that arrived in full during the answer may bring no further readyRead, so
            // it has to be picked up here.
            next(socket, connection);
        });
    }

    // Calls done once the last byte is handed to the socket. An unanswered, closed or stalled
    // exchange never calls it, so its connection stays busy. The delay counts for Delivery::Answer
    // alone.
    static void answer(QTcpSocket* socket, const FakeReply& reply, bool keepAlive,
                       std::function<void()> done) {
        switch (reply.delivery) {
            case FakeReply::Delivery::NeverAnswer:
                return;
            case FakeReply::Delivery::CloseConnection:
                // abort() drops the connection at once along with unsent data, whereas
                // disconnectFromHost() below writes out what is pending and then closes.
                socket->abort();
                socket->deleteLater();
                return;
            case FakeReply::Delivery::CloseQuietly:
                socket->disconnectFromHost();
                return;
            case FakeReply::Delivery::Answer:
                break;
        }
        // The socket is the timer's context, so the callback is dropped once the socket is
        // deleted. The reply is captured by copy because the caller's is a temporary.
        QTimer::singleShot(reply.delay, socket, [socket, reply, keepAlive, done = std::move(done)] {
            const QByteArray bytes = serialize(reply, keepAlive);
            const qsizetype head = bytes.size() - reply.body.size();
            // A stall wins over sending in pieces. The head still announces the whole body: with
            // 100 bytes and stallAt 10, the client gets 10 and waits for 90 more, unless the
            // script set its own Content-Length.
            if (reply.stallAt >= 0) {
                socket->write(bytes.left(head + reply.stallAt));
            } else if (reply.chunkBytes > 0) {
                socket->write(bytes.left(head));
                writeInPieces(socket, reply.body, reply.chunkBytes, reply.chunkGap, done);
            } else {
                socket->write(bytes);
                done();
            }
        });
    }

    // Writes one piece and schedules the rest: 300003 bytes in pieces of 65536 make four full ones
    // and a last one of 37859. A body that fits in one piece, an empty one included, ends within
    // the first call.
    static void writeInPieces(QTcpSocket* socket, const QByteArray& rest, qsizetype chunk,
                              std::chrono::milliseconds gap, std::function<void()> done) {
        socket->write(rest.left(chunk));
        if (rest.size() <= chunk) {
            done();
            return;
        }
        QTimer::singleShot(gap, socket, [socket, rest = rest.mid(chunk), chunk, gap, done = std::move(done)] {
            writeInPieces(socket, rest, chunk, gap, done);
        });
    }

    using Handler = FakeWebService::Handler;
    std::shared_ptr<FakeWebService::State> m_state;
    bool m_tls;
};

}  // namespace

std::optional<AppError> failureOf(QFuture<HttpResponse> future) {
    // result() blocks until the exchange is over and rethrows its failure; an exception of another
    // type passes on to the caller.
    try {
        future.result();
    } catch (const AppError& error) {
        return error;
    }
    return std::nullopt;
}

FakeReply FakeReply::json(const Json& value, int status) {
    return text(QByteArray::fromStdString(value.dump()), status, "application/json; charset=utf-8");
}

FakeReply FakeReply::text(QByteArray body, int status, QByteArray contentType) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.append({"Content-Type", std::move(contentType)});
    return reply;
}

FakeReply FakeReply::brokenJson(int status) {
    return text(R"({"ok": true, "items": [1, 2)", status, "application/json; charset=utf-8");
}

FakeReply FakeReply::redirect(QByteArray location, int status) {
    FakeReply reply = text("moved", status);
    reply.headers.append({"Location", std::move(location)});
    return reply;
}

FakeReply FakeReply::neverAnswer() {
    FakeReply reply;
    reply.delivery = Delivery::NeverAnswer;
    return reply;
}

FakeReply FakeReply::closeConnection() {
    FakeReply reply;
    reply.delivery = Delivery::CloseConnection;
    return reply;
}

FakeReply FakeReply::closeQuietly() {
    FakeReply reply;
    reply.delivery = Delivery::CloseQuietly;
    return reply;
}

FakeReply& FakeReply::withHeader(QByteArray name, QByteArray value) {
    // Appends without replacing, so a name given twice is sent as two lines.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeReply& FakeReply::withCookie(QByteArray line) {
    return withHeader("Set-Cookie", std::move(line));
}

FakeReply& FakeReply::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

FakeReply& FakeReply::stallAfter(qsizetype bodyBytes) {
    stallAt = bodyBytes;
    return *this;
}

FakeReply& FakeReply::trickle(qsizetype chunk, std::chrono::milliseconds gap) {
    chunkBytes = chunk;
    chunkGap = gap;
    return *this;
}

FakeWebService::FakeWebService(Transport transport)
    : m_state(std::make_shared<State>()), m_transport(transport), m_context(new QObject) {
    const bool tls = transport == Transport::Https;
    if (tls) {
        TestCertificates::shared();  // made here, not on the server's thread in the middle of a handshake
    }
    m_thread.setObjectName("fake-web-service");
    // The context has to be moved by the thread it lives on. The server is created later, inside
    // the call below, because a QObject and its parent must live on the same thread.
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the lambda has run, so m_port is set before a test can ask for origin().
    QMetaObject::invokeMethod(
        m_context,
        [this, tls] {
            auto* server = new FakeServer(m_state, tls, m_context);
            if (!server->listen(QHostAddress::LocalHost, 0)) {
                qFatal("fake web service: cannot listen on 127.0.0.1");
            }
            m_port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FakeWebService::~FakeWebService() {
    // The server and its sockets hang below the context, so this deletes them on their own thread
    // while its event loop still runs. The wait at the end is needed because a QThread must not be
    // destroyed while running.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl FakeWebService::origin() const {
    QUrl origin;
    origin.setScheme(m_transport == Transport::Https ? "https" : "http");
    origin.setHost("127.0.0.1");
    origin.setPort(m_port);
    return origin;
}

QUrl FakeWebService::url(const QString& pathAndQuery) const {
    // Joined as text and parsed again, so a question mark in pathAndQuery starts the query;
    // setPath() would take it as part of the path.
    return QUrl(origin().toString() + pathAndQuery);
}

void FakeWebService::on(const QByteArray& method, const QString& path, FakeReply reply) {
    on(method, path, [reply](const FakeRequest&) { return reply; });
}

void FakeWebService::on(const QByteArray& method, const QString& path, Handler handler) {
    std::lock_guard lock(m_state->mutex);
    // record() takes the first match, so an older route left in the list would hide the new one.
    m_state->routes.removeIf(
        [&](const State::Route& route) { return route.method == method && route.path == path; });
    m_state->routes.append({method, path, std::move(handler)});
}

QList<FakeRequest> FakeWebService::requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

QList<FakeRequest> FakeWebService::requests(const QByteArray& method, const QString& path) const {
    QList<FakeRequest> matching;
    // No lock is taken here, since requests() locks the mutex itself and one thread must not lock
    // it twice. The query plays no part in the match.
    for (const FakeRequest& request : requests()) {
        if (request.method == method && request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

void FakeWebService::keepConnectionsAlive(bool keep) {
    std::lock_guard lock(m_state->mutex);
    // next() reads the setting for each request, so a change also reaches connections that are
    // already open.
    m_state->keepAlive = keep;
}

void FakeWebService::clearRequests() {
    std::lock_guard lock(m_state->mutex);
    // The routes and the connection count stay, so later connections are numbered on from the
    // earlier ones.
    m_state->requests.clear();
}
