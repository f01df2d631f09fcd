#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <chrono>

class HttpClient;
class NativeChannel;
struct HttpResponse;

// Has the backup service seal a plain database image for this installation and open a sealed backup
// file again, and checks what comes back. This program knows only the sealed file's header: the six
// letters "VYRBK1" and a zero byte, then the service's own content. Local mode only.
class DeviceBackupTransport {
public:
    static constexpr qint64 sizeLimit = 17'825'792;
    static constexpr std::chrono::seconds timeLimit{90};
    static const QByteArray header;

    static bool isSealed(const QByteArray& bytes);
    // Seals (open false) or opens (open true) bytes; nothing larger than sizeLimit is ever sent.
    static QCoro::Task<QByteArray> transfer(NativeChannel& channel, HttpClient& client, QByteArray bytes,
                                            bool open);

private:
    // The file of the service's answer, checked as an opened image or a sealed file.
    static QByteArray returnedFile(const HttpResponse& response, bool open);
};
