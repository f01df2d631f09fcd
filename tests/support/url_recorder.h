#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands for the program the system hands a link to (the SMS application, the browser): install it
// with QDesktopServices::setUrlHandler(scheme, &recorder, "open"); it records the links it is given.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};
