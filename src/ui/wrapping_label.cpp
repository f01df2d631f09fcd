/*
 * Remembers the sizes QLabel works out for plain text, so labels alike in everything measured
 * share one calculation. heightForWidth() and hints() describe the label as a Measure, look that
 * up in one hash kept for the whole process, and on a miss ask QLabel and store the answer. The
 * key is taken afresh from the label at each call, so a changed text or font leads to another
 * entry and nothing has to be invalidated. The hash has no lock and relies on widgets staying on
 * the GUI thread.
 */
#include "ui/wrapping_label.h"

#include <QHash>
#include <optional>

namespace {

// Everything QLabel's measure of a plain text depends on, and the width asked (kHints for the
// size hints).
struct Measure {
    QString text;
    QFont font;
    int dpi = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int minimumWidth = 0;
    int minimumHeight = 0;
    int maximumWidth = 0;
    int margin = 0;
    int indent = 0;
    int frame = 0;
    int alignment = 0;
    int interaction = 0;
    bool buddy = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int width = 0;
    bool operator==(const Measure&) const = default;
};

// Takes in every field that operator== compares. One left out here would only cost collisions; a
// property missing from Measure would hand a label another one's size.
size_t qHash(const Measure& m, size_t seed = 0) {
    return qHashMulti(seed, m.text, m.font, m.dpi, m.left, m.top, m.right, m.bottom, m.minimumWidth,
                      m.minimumHeight, m.maximumWidth, m.margin, m.indent, m.frame, m.alignment,
                      m.interaction, m.buddy, int(m.direction), m.width);
}

// No real width is this low, so a label's hints never share an entry with one of its heights.
constexpr int kHints = std::numeric_limits<int>::min();
// Enough for the pages of several screens; dropped whole beyond it.
constexpr qsizetype kKept = 4096;

// An entry for a real width fills only size; minimum has meaning under kHints alone.
struct Measured {
    QSize size;
    QSize minimum;
};

QHash<Measure, Measured>& measured() {
    static QHash<Measure, Measured> sizes;
    return sizes;
}

// The measure of label for width, or none for a label QLabel measures otherwise (rich text,
// images, no text).
std::optional<Measure> measureOf(const QLabel& label, int width) {
    // QLabel's default AutoText is turned down too, even where the text happens to be plain.
    if (label.textFormat() != Qt::PlainText || label.text().isEmpty()) {
        return std::nullopt;
    }
    const QMargins contents = label.contentsMargins();
    // Filled by position: the order must follow Measure's fields, and two swapped ints would still
    // compile.
    return Measure{label.text(),
                   label.font(),
                   label.logicalDpiY(),
                   contents.left(),
                   contents.top(),
                   contents.right(),
                   contents.bottom(),
                   label.minimumWidth(),
                   label.minimumHeight(),
                   label.maximumWidth(),
                   label.margin(),
                   label.indent(),
                   label.frameWidth(),
                   int(label.alignment()) | (label.wordWrap() ? int(Qt::TextWordWrap) : 0),
                   int(label.textInteractionFlags()),
                   label.buddy() != nullptr,
                   label.layoutDirection(),
                   width};
}

// A copy: a reference into the hash would move with its next insert.
Measured keep(Measure measure, Measured sizes) {
    QHash<Measure, Measured>& all = measured();
    // With 4096 entries held, the next new measure empties the hash and becomes its only entry.
    if (all.size() >= kKept) {
        all.clear();
    }
    return *all.insert(std::move(measure), sizes);
}

}  // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Without this explicit format measureOf() would refuse the label and nothing would be
    // remembered.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const {
    std::optional<Measure> measure = measureOf(*this, width);
    if (!measure) {
        return QLabel::heightForWidth(width);
    }
    if (const auto found = measured().constFind(*measure); found != measured().cend()) {
        return found->size.height();
    }
    return keep(std::move(*measure), {QSize(width, QLabel::heightForWidth(width)), {}}).size.height();
}

std::pair<QSize, QSize> WrappingLabel::hints() const {
    // Polishing can change the font and margins, so it comes before they are read into the key;
    // otherwise sizes for the styled font could be stored under the unstyled one.
    ensurePolished();
    std::optional<Measure> measure = measureOf(*this, kHints);
    if (!measure) {
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    }
    if (const auto found = measured().constFind(*measure); found != measured().cend()) {
        return {found->size, found->minimum};
    }
    // Both hints go into one entry, so asking for either leaves the other ready.
    const Measured sizes = keep(std::move(*measure), {QLabel::sizeHint(), QLabel::minimumSizeHint()});
    return {sizes.size, sizes.minimum};
}

QSize WrappingLabel::sizeHint() const {
    return hints().first;
}

QSize WrappingLabel::minimumSizeHint() const {
    return hints().second;
}
