/*
 * Turns a typed mobile number into its one accepted form, builds an sms: link from it, and counts
 * calendar days between two moments. smsMessageUri() passes its number through smsPhone() first,
 * so a number that fails the check throws before any of the link is built. The functions share no
 * state.
 */
#include "core/sms_message.h"

#include <string_view>

#include "core/app_error.h"
#include "core/digits.h"

using namespace Qt::StringLiterals;

namespace {

// White space as a regular expression's \s knows it.
bool isRegexSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

bool isDropped(char16_t c) {
    // U+200E and U+200F are invisible direction marks that can come along when a number is copied
    // out of right-to-left text.
    return isRegexSpace(c) || c == u'(' || c == u')' || c == u'-' || c == 0x200E || c == 0x200F;
}

bool isAcceptedMobile(QStringView number) {
    if (number.size() != 11 || !number.startsWith(u"09")) {
        return false;
    }
    for (const QChar c : number) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool isUnreserved(char byte) {
    // UTF-8 bytes from 0x80 up fall outside these ranges whether char is signed or not, so they
    // get escaped.
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           std::string_view("-_.!~*'()").find(byte) != std::string_view::npos;
}

}  // namespace

QString smsPhone(const QString& typed) {
    QString text;
    const QString trimmed = inDigitScript(typed.trimmed(), DigitScript::Latin);
    text.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (!isDropped(c.unicode())) {
            text += c;
        }
    }

    // Only the first rule that fits applies.
    if (text.startsWith(u"0098")) {
        text = u'0' + text.mid(4);
    } else if (text.startsWith(u"+98")) {
        text = u'0' + text.mid(3);
    } else if (text.startsWith(u"98") && text.size() == 12) {
        // The length test keeps a ten-digit number such as 9812345678 out of this branch; it gets
        // a leading 0 below instead.
        text = u'0' + text.mid(2);
    } else if (text.startsWith(u'9') && text.size() == 10) {
        text.prepend(u'0');
    }

    if (!isAcceptedMobile(text)) {
        throw AppError::format(u"شماره موبایل معتبر ایران وارد کنید؛ مانند ۰۹۱۲۱۲۳۴۵۶۷."_s);
    }
    return text;
}

QString smsMessageUri(const QString& typed, const QString& text) {
    const QString number = smsPhone(typed);
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        if (isUnreserved(byte)) {
            encoded += QLatin1Char(byte);
        } else {
            // A negative char would shift to a negative index; as unsigned, 0xD8 gives 13 and 8,
            // hence "%D8".
            const auto value = static_cast<unsigned char>(byte);
            encoded += u'%';
            encoded += QLatin1Char(hex[value >> 4]);
            encoded += QLatin1Char(hex[value & 0x0F]);
        }
    }
    return u"sms:"_s + number + u"?body="_s + encoded;
}

// From 23:59 to 00:01 the next day counts as 1, though only two minutes pass.
qint64 campaignDaysSince(const QDateTime& earlier, const QDateTime& later) {
    // Counting between the two calendar dates is the same as between their UTC midnights.
    return earlier.date().daysTo(later.date());
}
