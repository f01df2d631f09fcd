/*
 * Turns a typed name into a backup file name ending in ".db", or throws a Format error with the
 * sentence to show.
 */
#include "core/backup_filename.h"

#include <QRegularExpression>

#include "core/app_error.h"

using namespace Qt::StringLiterals;

namespace {

// Counted in UTF-8 bytes before ".db" is added, so a result has at most 183 bytes; Persian letters
// take two bytes each.
constexpr int kMaxNameBytes = 180;

bool isForbidden(QChar c) {
    static const QString kForbidden = u"<>:\"/\\|?*"_s;
    return c.unicode() < 32 || c.unicode() == 127 || kForbidden.contains(c);
}

}  // namespace

QString backupFileName(const QString& typed) {
    QString name = typed.trimmed();
    // One ending is removed in any case, then added back at the end: "salon .DB" gives "salon.db",
    // and ".db" alone counts as empty.
    if (name.endsWith(u".db"_s, Qt::CaseInsensitive)) {
        name.chop(3);
        name = name.trimmed();
    }
    if (name.isEmpty() || name == u"."_s || name == u".."_s) {
        throw AppError::format(u"نام فایل را وارد کنید."_s);
    }
    if (name.endsWith(u'.') || std::any_of(name.cbegin(), name.cend(), isForbidden)) {
        throw AppError::format(u"نام فایل نباید شامل / \\ : * ? \" < > | باشد یا با نقطه تمام شود."_s);
    }
    // Windows device names are refused with an extension too: "con.txt" matches, "console" does
    // not.
    static const QRegularExpression reserved(u"^(con|prn|aux|nul|com[1-9]|lpt[1-9])(?:\\.|$)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch()) {
        throw AppError::format(u"لطفاً نام دیگری برای فایل انتخاب کنید."_s);
    }
    if (name.toUtf8().size() > kMaxNameBytes) {
        throw AppError::format(u"نام فایل طولانی است؛ نام کوتاهتری وارد کنید."_s);
    }
    return name + u".db"_s;
}
