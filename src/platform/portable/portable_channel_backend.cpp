#include "platform/portable/portable_channel_backend.h"

#include <qt6keychain/keychain.h>
#include <QFile>
#include <future>
#include <memory>

#include "core/app_error.h"

namespace {
// The identifier is short; a longer file is not a machine-id file.
constexpr qint64 kMaxMachineIdBytes = 255;

struct KeyringResult {
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts a job on the keyring thread and waits for its end (no event loop runs here meanwhile).
template <typename MakeJob>
KeyringResult runKeyringJob(QObject* context, std::chrono::milliseconds timeout, MakeJob makeJob) {
    auto promise = std::make_shared<std::promise<KeyringResult>>();
    std::future<KeyringResult> future = promise->get_future();
    QMetaObject::invokeMethod(context, [makeJob, promise] {
        QKeychain::Job* job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job* finished) {
            KeyringResult result{finished->error(), {}};
            if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) {
                result.data = read->binaryData();
            }
            promise->set_value(result);
        });
        job->start();
    });
    if (future.wait_for(timeout) != std::future_status::ready) {
        throw nativePlatformError();
    }
    return future.get();
}
}  // namespace

PortableChannelBackend::PortableChannelBackend(Options options)
    : m_options(std::move(options)), m_keyringContext(new QObject) {
    m_keyringThread.setObjectName(QStringLiteral("keyring"));
    m_keyringContext->moveToThread(&m_keyringThread);
    QObject::connect(&m_keyringThread, &QThread::finished, m_keyringContext, &QObject::deleteLater);
    m_keyringThread.start();
}

PortableChannelBackend::~PortableChannelBackend() {
    m_keyringThread.quit();
    m_keyringThread.wait();
}

QString PortableChannelBackend::machineId() {
    QFile file(m_options.machineIdPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw nativePlatformError();
    }
    QByteArray id = file.read(kMaxMachineIdBytes + 1);
    if (id.endsWith('\n')) {
        id.chop(1);
    }
    if (id.isEmpty() || id.size() > kMaxMachineIdBytes) {
        throw nativePlatformError();
    }
    return QString::fromUtf8(id);
}

std::optional<QByteArray> PortableChannelBackend::readStored(const ProtectedSlot& slot) {
    const QString service = m_options.keyringService;
    const KeyringResult result = runKeyringJob(m_keyringContext, m_options.keyringTimeout, [service, slot] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(slot.valueName);
        return job;
    });
    if (result.error == QKeychain::EntryNotFound) {
        return std::nullopt;
    }
    if (result.error != QKeychain::NoError) {
        throw nativePlatformError();
    }
    return result.data;
}

void PortableChannelBackend::writeStored(const ProtectedSlot& slot, const QByteArray& value) {
    const QString service = m_options.keyringService;
    const KeyringResult result =
        runKeyringJob(m_keyringContext, m_options.keyringTimeout, [service, slot, value] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(slot.valueName);
            job->setBinaryData(value);
            return job;
        });
    if (result.error != QKeychain::NoError) {
        throw nativePlatformError();
    }
}
