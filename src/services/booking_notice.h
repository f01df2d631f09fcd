#pragma once

#include <QObject>
#include <QString>
#include <optional>

// One in-app booking notice: what the banner over the shared account's shell shows.
struct BookingNotice {
    QString title;
    QString body;
};

// The latest in-app booking notice, or none (none at start). The booking alerts set it; the shared
// account's banner shows it and clears it when closed and on sign-out. UI thread only.
class BookingNoticeBoard : public QObject {
    Q_OBJECT
public:
    static BookingNoticeBoard& instance();

    const std::optional<BookingNotice>& notice() const { return m_notice; }
    void setNotice(std::optional<BookingNotice> notice);

signals:
    void changed();

private:
    std::optional<BookingNotice> m_notice;
};
