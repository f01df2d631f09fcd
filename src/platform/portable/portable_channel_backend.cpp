/*
 * The machine identifier is read from a file on the caller's thread, while slot values go through
 * keyring jobs on a thread of their own. readStored and writeStored give startKeyringJob a
 * function that makes the job; it posts the work to m_keyringContext and returns a future at once.
 * A shared PendingKeyringJob settles that future, and the then() steps turn keyring error codes
 * into the value or exception the dispatcher expects.
 */
#include "platform/portable/portable_channel_backend.h"

#include <qt6keychain/keychain.h>
#include <QFile>
#include <QPromise>
#include <QTimer>
#include <atomic>
#include <memory>

#include "core/app_error.h"

namespace {
// The identifier is short; a longer file is not a machine-id file.
constexpr qint64 kMaxMachineIdBytes = 255;

// The error starts as OtherError, so a result nobody filled in does not read as success.
struct KeyringResult {
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// One keyring job's outcome, settled once: the job's end, or the error reply when the time limit
// comes first or the keyring thread stops before an answer.
class PendingKeyringJob {
public:
    PendingKeyringJob() { m_promise.start(); }
    // Runs when the last lambda sharing this object is gone. If the keyring thread ended first,
    // the waiting caller gets an error; after finish() this does nothing.
    ~PendingKeyringJob() { fail(); }
    PendingKeyringJob(const PendingKeyringJob&) = delete;
    PendingKeyringJob& operator=(const PendingKeyringJob&) = delete;

    QFuture<KeyringResult> future() { return m_promise.future(); }

    void finish(const KeyringResult& result) {
        // exchange() returns the old value, so only the first caller sees false and settles the
        // promise. With the default limit, a job ending after 31 seconds finds it already failed
        // at 30, and its result is dropped.
        if (!m_settled.exchange(true)) {
            m_promise.addResult(result);
            m_promise.finish();
        }
    }

    void fail() {
        if (!m_settled.exchange(true)) {
            m_promise.setException(std::make_exception_ptr(nativePlatformError()));
            m_promise.finish();
        }
    }

private:
    QPromise<KeyringResult> m_promise;
    std::atomic<bool> m_settled = false;
};

// Starts a job on the keyring thread; its outcome arrives in the future, there too.
template <typename MakeJob>
QFuture<KeyringResult> startKeyringJob(QObject* context, const PortableBackendOptions& options,
                                       MakeJob makeJob) {
    auto pending = std::make_shared<PendingKeyringJob>();
    QFuture<KeyringResult> outcome = pending->future();
    // The context lives on the keyring thread, so a call from another thread is queued there. The
    // lambda may run after this function has returned, which is why the options it needs are
    // copied.
    QMetaObject::invokeMethod(context, [context, makeJob, pending, timeout = options.keyringTimeout,
                                        start = options.startKeyringJob] {
        // Owned by the context until it finishes (then it deletes itself), so a job that never
        // answers goes with the keyring thread.
        QKeychain::Job* job = makeJob(context);
        // Connected before the job starts, so even an immediate end is seen.
        QObject::connect(job, &QKeychain::Job::finished, context, [pending](QKeychain::Job* finished) {
            KeyringResult result{finished->error(), {}};
            // The cast gives null for a write job, whose data stays empty.
            if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) {
                result.data = read->binaryData();
            }
            pending->finish(result);
        });
        // The time runs from when the keyring thread takes up the request. The timer is not
        // cancelled when the job ends; its fail() then has no effect.
        QTimer::singleShot(timeout, context, [pending] { pending->fail(); });
        if (start) {
            start(job);
        } else {
            job->start();
        }
    });
    return outcome;
}
}  // namespace

PortableChannelBackend::PortableChannelBackend(Options options)
    : m_options(std::move(options)), m_keyringContext(new QObject) {
    m_keyringThread.setObjectName(QStringLiteral("keyring"));
    // moveToThread refuses an object that has a parent, so the context is created without one.
    m_keyringContext->moveToThread(&m_keyringThread);
    // The context is deleted as the thread ends, and the unfinished jobs it owns go with it.
    QObject::connect(&m_keyringThread, &QThread::finished, m_keyringContext, &QObject::deleteLater);
    m_keyringThread.start();
}

PortableChannelBackend::~PortableChannelBackend() {
    // quit() only asks the event loop to stop. Without wait(), m_keyringThread could be destroyed
    // while still running, which Qt treats as fatal.
    m_keyringThread.quit();
    m_keyringThread.wait();
}

QString PortableChannelBackend::machineId() {
    QFile file(m_options.machineIdPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw nativePlatformError();
    }
    // The extra byte leaves room for a line end: 255 bytes and a newline pass, 256 bytes without
    // one are refused.
    QByteArray id = file.read(kMaxMachineIdBytes + 1);
    if (id.endsWith('\n')) {
        id.chop(1);
    }
    if (id.isEmpty() || id.size() > kMaxMachineIdBytes) {
        throw nativePlatformError();
    }
    return QString::fromUtf8(id);
}

QFuture<std::optional<QByteArray>> PortableChannelBackend::readStored(const ProtectedSlot& slot) {
    const QString service = m_options.keyringService;
    return startKeyringJob(m_keyringContext, m_options,
                           [service, slot](QObject* owner) {
                               auto* job = new QKeychain::ReadPasswordJob(service, owner);
                               job->setKey(slot.valueName);
                               return job;
                           })
        .then([](KeyringResult result) -> std::optional<QByteArray> {
            // A missing entry is a normal answer, not a failure; it becomes the null reply of
            // "read".
            if (result.error == QKeychain::EntryNotFound) {
                return std::nullopt;
            }
            if (result.error != QKeychain::NoError) {
                throw nativePlatformError();
            }
            return result.data;
        });
}

QFuture<void> PortableChannelBackend::writeStored(const ProtectedSlot& slot, const QByteArray& value) {
    const QString service = m_options.keyringService;
    return startKeyringJob(m_keyringContext, m_options,
                           [service, slot, value](QObject* owner) {
                               auto* job = new QKeychain::WritePasswordJob(service, owner);
                               job->setKey(slot.valueName);
                               job->setBinaryData(value);
                               return job;
                           })
        .then([](KeyringResult result) {
            if (result.error != QKeychain::NoError) {
                throw nativePlatformError();
            }
        });
}
