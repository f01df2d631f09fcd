#include "ui/right_to_left.h"

#include "core/digits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <optional>

namespace {

constexpr QChar kRightToLeftMark(0x200F);

bool isRightToLeft(QChar::Direction direction) {
    return direction == QChar::DirR || direction == QChar::DirAL;
}

// One line of text, marked when it needs the mark.
QString rightToLeftLine(QStringView line) {
    std::optional<bool> firstStrongIsRtl;
    bool holdsRtl = false;
    for (const QChar c : line) {
        const QChar::Direction direction = c.direction();
        const bool rtl = isRightToLeft(direction);
        if (!firstStrongIsRtl && (rtl || direction == QChar::DirL)) {
            firstStrongIsRtl = rtl;
        }
        // Persian and Arabic digits belong to a Persian sentence ("۱. Sara"), though they carry no
        // direction of their own.
        holdsRtl = holdsRtl || rtl || isEasternDigit(c);
    }
    if (holdsRtl && firstStrongIsRtl == false) {
        return kRightToLeftMark + line.toString();
    }
    return line.toString();
}

// The default start alignment, which Qt turns to the left for text that starts with a Latin letter.
bool startsAtDefaultEdge(Qt::Alignment alignment) {
    return !(alignment & Qt::AlignAbsolute) && (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
}

Qt::Alignment atRightEdge(Qt::Alignment alignment) {
    return (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight | Qt::AlignAbsolute;
}

// Qt's plain-text wrapping sets a right-to-left line that fills the width up to a space and a pixel
// too far to the left, past the label's edge, which cuts its last word. A wrapped label at the
// right edge keeps that room at its end (left) edge; being part of the label's size, the room is
// counted in its height as well.
constexpr int kWrappedLineSpill = 6;

void keepRoomForWrappedLines(QLabel* label) {
    if (label->wordWrap() && (label->alignment() & Qt::AlignRight) && label->contentsMargins().isNull()) {
        label->setContentsMargins(kWrappedLineSpill, 0, 0, 0);
    }
}

void runRightToLeft(QTextDocument* document) {
    QTextOption option = document->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    document->setDefaultTextOption(option);
}

}  // namespace

QString rightToLeftText(const QString& text) {
    // Each line takes its own direction: a note's second line may start with a Latin word too.
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        lines << rightToLeftLine(line);
    }
    return lines.join(u'\n');
}

void alignTextToStart(QWidget* widget) {
    if (widget->layoutDirection() != Qt::RightToLeft) {
        return;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (startsAtDefaultEdge(label->alignment())) {
            label->setAlignment(atRightEdge(label->alignment()));
        }
        keepRoomForWrappedLines(label);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        if (startsAtDefaultEdge(line->alignment())) {
            line->setAlignment(atRightEdge(line->alignment()));
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        runRightToLeft(plain->document());
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        runRightToLeft(rich->document());
    }
}
