#pragma once

#include <QDateTime>
#include <QString>

// The one accepted form of an Iranian mobile number, "09" and nine ASCII digits, from what the user
// typed; anything else raises AppError::format with the sentence the screens show.
QString smsPhone(const QString& typed);

// "sms:<number>?body=<text>" for the system's SMS application: the number through smsPhone (its
// format error passes), the text as UTF-8 percent-encoded like a URI component.
QString smsMessageUri(const QString& typed, const QString& text);

// Whole calendar days from the earlier moment's date to the later one's, each date taken in the
// moment's own zone; negative when the later date comes first. Times of day never count.
qint64 campaignDaysSince(const QDateTime& earlier, const QDateTime& later);
