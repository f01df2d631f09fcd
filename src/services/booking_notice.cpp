/*
 * Holds the current in-app notice and signals on every set, even an unchanged one.
 */
#include "services/booking_notice.h"

BookingNoticeBoard& BookingNoticeBoard::instance() {
    static BookingNoticeBoard* const board = new BookingNoticeBoard;
    return *board;
}

void BookingNoticeBoard::setNotice(std::optional<BookingNotice> notice) {
    m_notice = std::move(notice);
    emit changed();
}
