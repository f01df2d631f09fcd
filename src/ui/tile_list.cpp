#include "ui/tile_list.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "ui/current_row.h"
#include "ui/delegate_layout.h"
#include "ui/focus_ring.h"
#include "ui/into_view.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/open_popup.h"
#include "ui/right_to_left.h"
#include "ui/row_acts.h"
#include "ui/row_button.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// The cards' geometry, as the widget tiles of CardList lay theirs out.
constexpr int kSide = 16;          // from the view's edges to a card
constexpr int kGap = 8;            // above each card
constexpr int kCardHeight = 66;    // with one line of subtitle
constexpr int kSubtitleLine = 18;  // each further line of subtitle
constexpr int kStartPadding = 16;
constexpr int kEndPadding = 8;
constexpr int kSpacing = 16;
constexpr int kAvatar = 40;
constexpr int kEndIcon = 20;
constexpr int kButton = 40;
constexpr int kMenuIcon = 24;
constexpr int kLeadingBox = 64;  // the time box's width
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kFigureHeight = 22;
constexpr int kUnderFigure = 2;  // between a figure and the button under it
constexpr int kBottomRoom = 88;  // under the last card, so the floating button does not cover it

// From the view's edges to a card: none for a list inside a column of cards.
int cardSide(const QWidget* view) {
    const auto* list = qobject_cast<const TileListView*>(view);
    return list && list->inColumn() ? 0 : kSide;
}

int cardHeight(int subtitleLines) {
    return kCardHeight + (subtitleLines - 1) * kSubtitleLine;
}

int cardHeight(const QWidget* view) {
    const auto* list = qobject_cast<const TileListView*>(view);
    return cardHeight(list ? list->subtitleLines() : 1);
}

QRect cardRect(const QRect& row, int side) {
    return QRect(row.left() + side, row.top() + kGap, row.width() - 2 * side, row.height() - kGap);
}

QFont chipFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

// The "more" button's size: the round icon button, or the chip fitted to its text.
QSize buttonSize(const QModelIndex& index, const QFont& font) {
    const QString text = index.data(TileListModel::MenuTextRole).toString();
    if (text.isEmpty()) {
        return {kButton, kButton};
    }
    return {QFontMetrics(chipFont(font)).horizontalAdvance(text) + 2 * kChipPadding, kChipHeight};
}

// The tint under a card's button while the pointer is over it.
QColor buttonHoverTint() {
    QColor tint = AppTheme::current().primary;
    tint.setAlphaF(0.08f);
    return tint;
}

QFont figureFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

bool hasMenu(const QModelIndex& index) {
    return !index.data(TileListModel::MenuValuesRole).toStringList().isEmpty();
}

bool hasButtonUnderFigure(const QModelIndex& index) {
    return !index.data(TileListModel::TrailingButtonRole).toString().isEmpty();
}

// The card's end button: its "more" menu, a chip or icon button of its own without a menu, or the
// text button under its figure.
bool hasButton(const QModelIndex& index) {
    return hasMenu(index) || !index.data(TileListModel::MenuTextRole).toString().isEmpty() ||
           !index.data(TileListModel::ButtonIconRole).isNull() || hasButtonUnderFigure(index);
}

// A figure over its text button at the card's end edge, each centred in the column of the wider.
struct FigureOverButton {
    int width;
    QRect figure;
    QRect button;
};

FigureOverButton figureOverButton(const QModelIndex& index, const QRect& card, Qt::LayoutDirection direction,
                                  const QFont& font) {
    const int buttonWidth = QFontMetrics(chipFont(font))
                                .horizontalAdvance(index.data(TileListModel::TrailingButtonRole).toString()) +
                            2 * kChipPadding;
    const int width = std::max(
        QFontMetrics(figureFont(font)).horizontalAdvance(index.data(TileListModel::TrailingRole).toString()),
        buttonWidth);
    const int start = card.width() - kEndPadding - width;
    const int top = (card.height() - kFigureHeight - kUnderFigure - kChipHeight) / 2;
    return {width, fromStart(card, direction, start, top, width, kFigureHeight),
            fromStart(card, direction, start + (width - buttonWidth) / 2, top + kFigureHeight + kUnderFigure,
                      buttonWidth, kChipHeight)};
}

// Where the card's end button stands (see hasButton()).
QRect buttonRect(const QModelIndex& index, const QRect& row, int side, Qt::LayoutDirection direction,
                 const QFont& font) {
    const QRect card = cardRect(row, side);
    if (hasButtonUnderFigure(index)) {
        return figureOverButton(index, card, direction, font).button;
    }
    const QSize size = buttonSize(index, font);
    return fromStart(card, direction, card.width() - kEndPadding - size.width(),
                     (card.height() - size.height()) / 2, size.width(), size.height());
}

// The round button's icon and colour: the row's own, else the "more" menu's.
std::pair<AppIconName, QColor> buttonIcon(const QModelIndex& index) {
    const QVariant icon = index.data(TileListModel::ButtonIconRole);
    const QColor color = index.data(TileListModel::ButtonColorRole).value<QColor>();
    if (hasMenu(index) || icon.isNull()) {
        return {AppIconName::MoreVertical, AppTheme::current().onSurfaceVariant};
    }
    return {AppIconName(icon.toInt()), color.isValid() ? color : AppTheme::current().onSurfaceVariant};
}

class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {200, kGap + cardHeight(option.widget)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        const qreal ratio = painter->device()->devicePixelRatioF();
        const int side = cardSide(option.widget);
        const QRect card = cardRect(option.rect, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), theme.cardRadius,
                               theme.cardRadius);
        painter->fillPath(outline, theme.surface);
        if (option.state & QStyle::State_MouseOver) {
            QColor tint = theme.primary;
            tint.setAlphaF(0.04f);
            painter->fillPath(outline, tint);
        }
        const auto* view = qobject_cast<const TileListView*>(option.widget);
        const bool marked = (option.state & QStyle::State_HasFocus) && keyboardMarkShown(option.widget);
        const bool buttonMarked = marked && view && keyboardOnRowButton(view) && hasButton(index);
        if (marked && !buttonMarked) {
            paintFocusRing(*painter, card, theme.cardRadius);
        }

        int textStart = kStartPadding;
        textStart += paintLeading(*painter, option, index, card);
        const QRect circle =
            fromStart(card, option.direction, kStartPadding, (card.height() - kAvatar) / 2, kAvatar, kAvatar);
        const QVariant avatar = index.data(TileListModel::AvatarRole);
        const QString badge = index.data(TileListModel::BadgeRole).toString();
        if (!avatar.isNull()) {
            paintAvatar(*painter, circle, AppIconName(avatar.toInt()), ratio);
            textStart += kAvatar + kSpacing;
        } else if (!badge.isEmpty()) {
            paintBadge(*painter, option, circle, badge);
            textStart += kAvatar + kSpacing;
        }
        int textEnd = kEndPadding;
        const QRect button =
            hasButton(index) ? buttonRect(index, option.rect, side, option.direction, option.font) : QRect();
        if (hasButton(index) && !hasButtonUnderFigure(index)) {
            const bool hovered = view && button.contains(view->hoverPosition());
            const QString chip = index.data(TileListModel::MenuTextRole).toString();
            if (chip.isEmpty()) {
                if (hovered) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(buttonHoverTint());
                    painter->drawEllipse(button);
                }
                const int inset = (kButton - kMenuIcon) / 2;
                const auto [icon, color] = buttonIcon(index);
                painter->drawPixmap(button.topLeft() + QPoint(inset, inset),
                                    appIconPixmap(icon, color, kMenuIcon, ratio));
            } else {
                paintChip(*painter, option, button, chip, hovered);
            }
            textEnd += button.width() + kSpacing;
        }
        if (buttonMarked) {
            paintFocusRing(*painter, button, button.height() / 2);
        }

        const QVariant endIcon = index.data(TileListModel::EndIconRole);
        if (!endIcon.isNull()) {
            const int top = (card.height() - kEndIcon) / 2;
            painter->drawPixmap(
                fromStart(card, option.direction, card.width() - textEnd - kEndIcon, top, kEndIcon, kEndIcon)
                    .topLeft(),
                appIconPixmap(AppIconName(endIcon.toInt()), theme.onSurfaceVariant, kEndIcon, ratio));
            textEnd += kEndIcon + kSpacing;
        }

        textEnd += paintTrailing(*painter, option, index, card, textEnd);

        const int textWidth = std::max(0, card.width() - textStart - textEnd);
        const QString subtitle = index.data(TileListModel::SubtitleRole).toString();
        QFont titleFont = option.font;
        titleFont.setPixelSize(15);
        titleFont.setWeight(QFont::DemiBold);
        const QString title = rightToLeftText(index.data(Qt::DisplayRole).toString());
        painter->setFont(titleFont);
        painter->setPen(theme.onSurface);
        const int titleTop = subtitle.isEmpty() ? (card.height() - 22) / 2 : 11;
        painter->drawText(fromStart(card, option.direction, textStart, titleTop, textWidth, 22),
                          startAlignment(option),
                          QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, textWidth));
        if (!subtitle.isEmpty()) {
            QFont subtitleFont = option.font;
            subtitleFont.setPixelSize(13);
            painter->setFont(subtitleFont);
            painter->setPen(theme.onSurfaceVariant);
            const QFontMetrics metrics(subtitleFont);
            const int room = (card.height() - kCardHeight) / kSubtitleLine + 1;
            const QStringList lines = room > 1 ? subtitle.split(u'\n') : QStringList{subtitle};
            const int shown = std::min(int(lines.size()), room);
            for (int line = 0; line < shown; ++line) {
                painter->drawText(
                    fromStart(card, option.direction, textStart, 35 + line * kSubtitleLine, textWidth, 20),
                    startAlignment(option),
                    metrics.elidedText(rightToLeftText(lines.at(line)), Qt::ElideRight, textWidth));
            }
        }
        painter->restore();
    }

    // The leading box's bold text over its note, both centred; answers the room it takes, spacing
    // included (none when the row has no leading text).
    static int paintLeading(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                            const QRect& card) {
        const QString text = index.data(TileListModel::LeadingRole).toString();
        if (text.isEmpty()) {
            return 0;
        }
        const AppTheme& theme = AppTheme::current();
        QFont bold = option.font;
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(theme.onSurface);
        const QString note = index.data(TileListModel::LeadingNoteRole).toString();
        const int top = note.isEmpty() ? (card.height() - 22) / 2 : 11;
        painter.drawText(fromStart(card, option.direction, kStartPadding, top, kLeadingBox, 22),
                         Qt::AlignCenter, text);
        if (!note.isEmpty()) {
            QFont small = option.font;
            small.setPixelSize(12);
            painter.setFont(small);
            painter.setPen(theme.onSurfaceVariant);
            painter.drawText(fromStart(card, option.direction, kStartPadding, 33, kLeadingBox, 20),
                             Qt::AlignCenter, note);
        }
        return kLeadingBox + kSpacing;
    }

    // A short text in an outlined circle the avatar's size.
    static void paintBadge(QPainter& painter, const QStyleOptionViewItem& option, const QRect& box,
                           const QString& text) {
        const AppTheme& theme = AppTheme::current();
        QPainterPath outline;
        outline.addEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(outline, theme.surface);
        painter.setPen(QPen(theme.outlineVariant, 1));
        painter.drawPath(outline);
        painter.setFont(option.font);
        painter.setPen(theme.onSurface);
        painter.drawText(box, Qt::AlignCenter, text);
    }

    // The menu button drawn as an outlined chip with its text.
    static void paintChip(QPainter& painter, const QStyleOptionViewItem& option, const QRect& button,
                          const QString& text, bool hovered) {
        const AppTheme& theme = AppTheme::current();
        QPainterPath outline;
        const qreal radius = button.height() / 2.0;
        outline.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        if (hovered) {
            painter.fillPath(outline, buttonHoverTint());
        }
        painter.setPen(QPen(theme.outline, 1));
        painter.drawPath(outline);
        painter.setFont(chipFont(option.font));
        painter.setPen(theme.onSurface);
        painter.drawText(button, Qt::AlignCenter, text);
    }

    // The bold figure over its note or its text button, lined up at the end edge textEnd pixels in;
    // answers the room they take, spacing included (none when the row has no figure).
    static int paintTrailing(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             const QRect& card, int textEnd) {
        const QString figure = index.data(TileListModel::TrailingRole).toString();
        if (figure.isEmpty()) {
            return 0;
        }
        if (hasButtonUnderFigure(index)) {
            return paintFigureOverButton(painter, option, index, card);
        }
        const QString note = index.data(TileListModel::TrailingNoteRole).toString();
        const AppTheme& theme = AppTheme::current();
        painter.setFont(figureFont(option.font));
        QFont noteFont = option.font;
        noteFont.setPixelSize(12);
        const int width = std::max(painter.fontMetrics().horizontalAdvance(figure),
                                   QFontMetrics(noteFont).horizontalAdvance(note));
        const int start = card.width() - textEnd - width;
        const Qt::Alignment end = Qt::AlignAbsolute | Qt::AlignVCenter |
                                  (option.direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
        painter.setPen(theme.onSurface);
        const int figureTop = note.isEmpty() ? (card.height() - 22) / 2 : 11;
        painter.drawText(fromStart(card, option.direction, start, figureTop, width, 22), end, figure);
        if (!note.isEmpty()) {
            painter.setFont(noteFont);
            painter.setPen(index.data(TileListModel::TrailingNoteAlertRole).toBool()
                               ? theme.error
                               : theme.onSurfaceVariant);
            painter.drawText(fromStart(card, option.direction, start, 35, width, 20), end, note);
        }
        return width + kSpacing;
    }

    // The figure over the text button that acts on it (the remaining debt over "receive").
    static int paintFigureOverButton(QPainter& painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const QRect& card) {
        const AppTheme& theme = AppTheme::current();
        const FigureOverButton place = figureOverButton(index, card, option.direction, option.font);
        painter.setFont(figureFont(option.font));
        painter.setPen(theme.onSurface);
        painter.drawText(place.figure, Qt::AlignCenter, index.data(TileListModel::TrailingRole).toString());
        const auto* view = qobject_cast<const TileListView*>(option.widget);
        if (view && place.button.contains(view->hoverPosition())) {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(place.button), place.button.height() / 2.0,
                                   place.button.height() / 2.0);
            painter.fillPath(outline, buttonHoverTint());
        }
        painter.setFont(chipFont(option.font));
        painter.setPen(theme.primary);
        painter.drawText(place.button, Qt::AlignCenter,
                         index.data(TileListModel::TrailingButtonRole).toString());
        return place.width + kSpacing;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const QString tip =
            hasMenu(index) ? u"گزینههای بیشتر"_s : index.data(TileListModel::ButtonTipRole).toString();
        if (event->type() == QEvent::ToolTip && hasButton(index) && !tip.isEmpty() &&
            buttonRect(index, option.rect, cardSide(view), option.direction, option.font)
                .contains(event->pos()) &&
            index.data(TileListModel::MenuTextRole).toString().isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
};

}  // namespace

namespace {

// Whether two reads of a row stand for the same row: by their keys, else by all they show.
bool sameRow(const TileRow& shown, const TileRow& read) {
    return shown.key.isEmpty() && read.key.isEmpty() ? shown == read : shown.key == read.key;
}

// Where each key of rows [from, to) stands; nothing where a row has no key or one stands twice.
std::optional<QHash<QString, int>> rowsByKey(const QList<TileRow>& rows, qsizetype from, qsizetype to) {
    QHash<QString, int> byKey;
    byKey.reserve(to - from);
    for (qsizetype row = from; row < to; ++row) {
        const QString& key = rows.at(row).key;
        if (key.isEmpty() || byKey.contains(key)) {
            return std::nullopt;
        }
        byKey.insert(key, int(row));
    }
    return byKey;
}

bool sameKey(const TileRow& shown, const TileRow& read) {
    return !shown.key.isEmpty() && shown.key == read.key;
}

}  // namespace

void TileListModel::setRows(QList<TileRow> rows) {
    const qsizetype count = rows.size();
    if (count == m_rows.size() && std::equal(m_rows.cbegin(), m_rows.cend(), rows.cbegin(), sameRow)) {
        // The same rows read again: only what they show may have changed.
        m_rows = std::move(rows);
        if (count > 0) {
            emit dataChanged(index(0), index(int(count) - 1));
        }
        return;
    }
    if (!moveToKeys(rows)) {
        resetRows(std::move(rows));
    }
}

void TileListModel::resetRows(QList<TileRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

bool TileListModel::moveToKeys(QList<TileRow>& next) {
    if (m_rows.isEmpty() || next.isEmpty()) {
        return false;
    }
    // The rows at either end that stand as they stood are left where they are: a long list read again
    // mostly changes near its top, and only the rows between are looked up by their keys.
    const qsizetype shorter = std::min(m_rows.size(), next.size());
    qsizetype head = 0;
    while (head < shorter && sameKey(m_rows.at(head), next.at(head))) {
        ++head;
    }
    qsizetype tail = 0;
    while (head + tail < shorter &&
           sameKey(m_rows.at(m_rows.size() - 1 - tail), next.at(next.size() - 1 - tail))) {
        ++tail;
    }
    const qsizetype shownEnd = m_rows.size() - tail;
    const qsizetype nextEnd = next.size() - tail;
    const std::optional<QHash<QString, int>> shownRows = rowsByKey(m_rows, head, shownEnd);
    const std::optional<QHash<QString, int>> nextRows =
        shownRows ? rowsByKey(next, head, nextEnd) : std::nullopt;
    if (!nextRows) {
        return false;
    }
    // Of the rows between the ends.
    const auto stays = [&](const TileRow& row) { return nextRows->contains(row.key); };
    const auto isNew = [&](const TileRow& row) { return !shownRows->contains(row.key); };
    // The runs [first, last] of rows within [from, to) of rows, from the top down.
    using Runs = QList<std::pair<qsizetype, qsizetype>>;
    const auto runsOf = [](const QList<TileRow>& rows, qsizetype from, qsizetype to, auto within) {
        Runs runs;
        for (qsizetype row = from; row < to; ++row) {
            if (within(rows.at(row))) {
                if (runs.isEmpty() || runs.last().second != row - 1) {
                    runs.append({row, row});
                } else {
                    runs.last().second = row;
                }
            }
        }
        return runs;
    };
    const Runs gone = runsOf(m_rows, head, shownEnd, std::not_fn(stays));
    const Runs come = runsOf(next, head, nextEnd, isNew);
    const auto newPlace = [&](qsizetype row) { return nextRows->value(m_rows.at(row).key); };
    bool inOrder = true;
    for (qsizetype row = head, before = -1; row < shownEnd && inOrder; ++row) {
        if (stays(m_rows.at(row))) {
            inOrder = before < newPlace(row);
            before = newPlace(row);
        }
    }
    // Each run moves the rows under it, so many of them cost more than the list started over, whose
    // holdings the views find again by their keys; the last one takes the rows as read whole.
    constexpr qsizetype kMostMoved = 200'000;
    const qsizetype runs = gone.size() + come.size() + (inOrder ? 0 : 1);
    if ((head + tail == 0 && gone.size() == 1 && gone.first() == std::pair{head, shownEnd - 1}) ||
        (runs - 1) * m_rows.size() > kMostMoved) {
        return false;
    }
    // The rows gone, a run at a time from the last up; where no row moves or comes after them, the
    // first run takes the rows as read.
    bool taken = false;
    for (qsizetype run = gone.size() - 1; run >= 0; --run) {
        const auto [first, last] = gone.at(run);
        beginRemoveRows({}, int(first), int(last));
        if (run == 0 && inOrder && come.isEmpty()) {
            m_rows = std::move(next);
            taken = true;
        } else {
            m_rows.remove(first, last - first + 1);
        }
        endRemoveRows();
    }
    // The rows that stay between the ends, in their new order.
    if (!inOrder) {
        const qsizetype keptEnd = m_rows.size() - tail;
        emit layoutAboutToBeChanged({}, VerticalSortHint);
        QList<qsizetype> order(keptEnd - head);
        std::iota(order.begin(), order.end(), head);
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return newPlace(a) < newPlace(b); });
        QList<int> placeOf(m_rows.size());
        std::iota(placeOf.begin(), placeOf.end(), 0);
        QList<TileRow> sorted;
        sorted.reserve(order.size());
        for (qsizetype place = 0; place < order.size(); ++place) {
            placeOf[order.at(place)] = int(head + place);
            sorted.append(std::move(m_rows[order.at(place)]));
        }
        if (come.isEmpty()) {
            m_rows = std::move(next);
            taken = true;
        } else {
            std::move(sorted.begin(), sorted.end(), m_rows.begin() + head);
        }
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            to.append(createIndex(placeOf.at(index.row()), index.column()));
        }
        changePersistentIndexList(from, to);
        emit layoutChanged({}, VerticalSortHint);
    }
    // The rows new, a run at a time from the top down, between those that stay; the last run takes
    // the rows as read.
    for (qsizetype run = 0; run < come.size(); ++run) {
        const auto [first, last] = come.at(run);
        beginInsertRows({}, int(first), int(last));
        if (run == come.size() - 1) {
            m_rows = std::move(next);
            taken = true;
        } else {
            m_rows.insert(first, last - first + 1, TileRow{});
            std::copy(next.cbegin() + first, next.cbegin() + last + 1, m_rows.begin() + first);
        }
        endInsertRows();
    }
    // Each row as read now.
    if (!taken) {
        m_rows = std::move(next);
    }
    emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    return true;
}

int TileListModel::rowOfKey(const QString& key, int near) const {
    const int count = int(m_rows.size());
    return key.isEmpty() ? -1 : nearestRow(count, std::clamp(near, 0, std::max(0, count - 1)), [&](int row) {
        return m_rows.at(row).key == key;
    });
}

int TileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QModelIndex TileListModel::index(int row, int column, const QModelIndex& parent) const {
    // As the list model's own, without asking rowCount() and columnCount(): the view lays out every
    // row through here, twice a row.
    const bool valid = !parent.isValid() && column == 0 && row >= 0 && row < m_rows.size();
    return valid ? createIndex(row, column) : QModelIndex();
}

QVariant TileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const TileRow& row = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case TrailingRole:
            return row.trailing;
        case TrailingNoteRole:
            return row.trailingNote;
        case TrailingNoteAlertRole:
            return row.trailingNoteAlert;
        case RowKeyRole:
            return row.key;
        case TrailingButtonRole:
            return row.trailingButton;
        case LeadingRole:
            return row.leading;
        case LeadingNoteRole:
            return row.leadingNote;
        case BadgeRole:
            return row.badge;
        case MenuTextRole:
            return row.menuText;
        case AvatarRole:
            return row.avatar ? QVariant(int(*row.avatar)) : QVariant();
        case EndIconRole:
            return row.endIcon ? QVariant(int(*row.endIcon)) : QVariant();
        case ButtonIconRole:
            return row.buttonIcon ? QVariant(int(*row.buttonIcon)) : QVariant();
        case ButtonColorRole:
            return row.buttonColor;
        case ButtonTipRole:
            return row.buttonTip;
        case MenuValuesRole:
        case MenuLabelsRole: {
            QStringList texts;
            for (const TileMenuEntry& entry : row.menu) {
                texts << (role == MenuValuesRole ? entry.value : entry.label);
            }
            return texts;
        }
        default:
            return {};
    }
}

TileListView::TileListView(QWidget* parent)
    : QListView(parent), m_model(new TileListModel(this)), m_menu(new QMenu(this)) {
    setProperty("role", u"cards"_s);
    setModel(m_model);
    setItemDelegate(new TileDelegate(this));
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // shown by updateGeometries()
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setViewportMargins(0, kGap, 0, 0);
    verticalScrollBar()->setSingleStep(24);
    setRowButtons(this, hasButton);
    // An open menu follows its row as the rows are read again (its persistent index does), and
    // closes only once its row has gone.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_menuRowBefore = m_menuRow.isValid() ? m_menuRow.row() : -1; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_menu->isVisible()) {
            const int row = m_model->rowOfKey(m_menuKey, m_menuRowBefore);
            m_menuRow = row >= 0 ? m_model->index(row) : QModelIndex();
        }
        followMenuRow();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TileListView::followMenuRow);
    // The keyboard's row gone by the user's own act, the keyboard goes on to the row that takes its
    // place (Qt's own choice is the row above), as in a list of cards; gone by a change made
    // elsewhere, it stays on no row.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        const int goneAt = std::exchange(m_currentGoneAt, -1);
        if (goneAt >= 0) {
            currentRowWent(this, goneAt, std::exchange(m_currentGoneKey, {}));
        }
    });
    // What the user acts on: should its row go with the next read, the user took it.
    connect(this, &TileListView::rowClicked, this, &TileListView::noteAct);
    connect(this, &TileListView::buttonClicked, this, &TileListView::noteAct);
    connect(this, &TileListView::menuChosen, this, [this](int row) { noteAct(row); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TileListView::followMenuRow);
    connect(m_menu, &QMenu::triggered, this, [this](QAction* action) {
        if (m_menuRow.isValid()) {
            emit menuChosen(m_menuRow.row(), action->data().toString());
        }
    });
}

void TileListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // Heard before the selection model moves the current row off the rows going.
    const QModelIndex current = currentIndex();
    const bool going = current.isValid() && current.row() >= start && current.row() <= end;
    m_currentGoneAt = going ? start : -1;
    m_currentGoneKey = going ? current.data(RowKeyRole).toString() : QString();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void TileListView::noteAct(int row) {
    noteRowAct(this, m_model->index(row).data(RowKeyRole).toString());
}

void TileListView::followMenuRow() {
    if (!m_menu->isVisible()) {
        return;
    }
    if (!m_menuRow.isValid()) {
        m_menu->close();
        return;
    }
    fillMenu(m_menuRow);
}

void TileListView::fillMenu(const QModelIndex& index) {
    const QStringList values = index.data(TileListModel::MenuValuesRole).toStringList();
    const QStringList labels = index.data(TileListModel::MenuLabelsRole).toStringList();
    QStringList shownValues;
    QStringList shownLabels;
    for (const QAction* action : m_menu->actions()) {
        shownValues << action->data().toString();
        shownLabels << (action->isSeparator() ? QString() : action->text());
    }
    if (values.isEmpty()) {
        m_menu->close();
        return;
    }
    if (values == shownValues && labels == shownLabels) {
        return;
    }
    // The entries as the row has them now; the one the keyboard was on stays its own.
    const QString active = m_menu->activeAction() ? m_menu->activeAction()->data().toString() : QString();
    m_menu->clear();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).isEmpty() && labels.at(i).isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(labels.at(i));
        action->setObjectName(values.at(i));
        action->setData(values.at(i));
        if (!active.isEmpty() && values.at(i) == active) {
            m_menu->setActiveAction(action);
        }
    }
}

QRect TileListView::menuButtonRect(int row) const {
    const QModelIndex index = m_model->index(row);
    if (!hasButton(index)) {
        return {};
    }
    return buttonRect(index, visualRect(index), cardSide(this), layoutDirection(), font());
}

void TileListView::openMenu(int row) {
    const QModelIndex index = m_model->index(row);
    if (!hasMenu(index)) {
        return;
    }
    m_menu->clear();
    fillMenu(index);
    m_menuRow = index;
    m_menuKey = index.data(RowKeyRole).toString();
    m_menu->popup(menuCorner(row));
    followOpener(m_menu, this, [this] { placeMenu(); });
}

QPoint TileListView::menuCorner(int row) const {
    // Under the button, its end edges lined up with the button's; over it where the screen has no
    // room under it.
    const QRect button = menuButtonRect(row);
    const QSize size = m_menu->isVisible() ? m_menu->size() : m_menu->sizeHint();
    QPoint corner =
        viewport()->mapToGlobal(layoutDirection() == Qt::RightToLeft
                                    ? QPoint(button.left(), button.bottom() + 1)
                                    : QPoint(button.right() + 1 - size.width(), button.bottom() + 1));
    const QScreen* screen = this->screen();
    if (screen && corner.y() + size.height() > screen->availableGeometry().bottom() + 1) {
        corner.setY(viewport()->mapToGlobal(button.topLeft()).y() - size.height());
    }
    return corner;
}

void TileListView::placeMenu() {
    // The open menu moves with its row, whatever moved the row (rows read again above it, the list
    // scrolled under it), as long as the row's button shows.
    if (!m_menu->isVisible() || !m_menuRow.isValid()) {
        return;
    }
    const QRect button = menuButtonRect(m_menuRow.row());
    if (button.isEmpty() || !viewport()->rect().intersects(button)) {
        return;
    }
    const QPoint corner = menuCorner(m_menuRow.row());
    if (m_menu->pos() != corner) {
        m_menu->move(corner);
    }
}

void TileListView::doItemsLayout() {
    QListView::doItemsLayout();
    placeMenu();
}

void TileListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    placeMenu();
    followPointer();
}

void TileListView::moveEvent(QMoveEvent* event) {
    QListView::moveEvent(event);
    followPointer();
}

void TileListView::followPointer() {
    // The rows moved under a pointer that stayed (the list or its page scrolled): the tint goes to
    // the row now under it, as a move of the pointer would take it.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    const bool over = viewport()->underMouse() && viewport()->rect().contains(at);
    const QPoint hover = over ? at : QPoint(-1, -1);
    if (hover == m_hover) {
        return;
    }
    for (const QModelIndex& index : {indexAt(m_hover), indexAt(hover)}) {
        if (index.isValid()) {
            viewport()->update(visualRect(index));
        }
    }
    m_hover = hover;
    if (over) {
        QHoverEvent moved(QEvent::HoverMove, at, QCursor::pos(), at);
        QCoreApplication::sendEvent(viewport(), &moved);
    }
}

void TileListView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QListView::mousePressEvent(event);
}

void TileListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed &&
                       cardRect(visualRect(index), cardSide(this)).contains(at);
    m_pressed = QModelIndex();
    QListView::mouseReleaseEvent(event);
    if (!click) {
        return;
    }
    if (!menuButtonRect(index.row()).contains(at)) {
        emit rowClicked(index.row());
    } else if (hasMenu(index)) {
        openMenu(index.row());
    } else {
        emit buttonClicked(index.row());
    }
}

void TileListView::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex before = indexAt(m_hover);
    m_hover = event->position().toPoint();
    const QModelIndex now = indexAt(m_hover);
    // The button's hover circle is part of its row's painting.
    for (const QModelIndex& index : {before, now}) {
        if (index.isValid()) {
            viewport()->update(visualRect(index));
        }
    }
    QListView::mouseMoveEvent(event);
}

void TileListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int key = event->key();
    if (current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A card whose figure carries its button acts through it.
        if ((keyboardOnRowButton(this) && hasButton(current)) || hasButtonUnderFigure(current)) {
            pressButton(current);
        } else {
            emit rowClicked(current.row());
        }
        return;
    }
    if (current.isValid() &&
        (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() & Qt::ShiftModifier))) {
        openMenu(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void TileListView::pressButton(const QModelIndex& index) {
    if (hasMenu(index)) {
        openMenu(index.row());
    } else {
        emit buttonClicked(index.row());
    }
}

void TileListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Clear of the floating button over the list's end, which the view's own scroll leaves the last
    // cards under. A list in a column is scrolled by its page, which follows the keyboard's row.
    if (index.isValid() && hint == EnsureVisible) {
        if (!m_inColumn) {
            revealInArea(this, visualRect(index));
            return;
        }
        if (hasFocus()) {
            const QRect row = visualRect(index);
            revealPart(this, QRect(viewport()->mapTo(this, row.topLeft()), row.size()));
        }
    }
    QListView::scrollTo(index, hint);
}

bool TileListView::event(QEvent* event) {
    // A change of style (as when a column of cards takes the list) lays every row out at once: a list
    // of many thousands waits for the next turn instead, as a change of rows does. The cards' sizes
    // follow no style, and the scroll mode is set here.
    if (event->type() == QEvent::StyleChange) {
        scheduleDelayedItemsLayout();
        return QAbstractScrollArea::event(event);
    }
    return QListView::event(event);
}

bool TileListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        const QModelIndex before = indexAt(m_hover);
        m_hover = QPoint(-1, -1);
        if (before.isValid()) {
            viewport()->update(visualRect(before));
        }
    }
    return QListView::viewportEvent(event);
}

TileListView::Anchor TileListView::anchorRow() const {
    const int scrolled = verticalScrollBar()->value();
    if (m_inColumn) {
        return {{}, 0, scrolled};  // its page keeps its place
    }
    QModelIndex row = m_menu->isVisible() ? QModelIndex(m_menuRow) : QModelIndex();
    const QRect view = viewport()->rect();
    if (!row.isValid() && hasFocus() && view.intersects(visualRect(currentIndex()))) {
        row = currentIndex();
    }
    if (!row.isValid()) {
        row = indexAt(QPoint(view.width() / 2, 0));
    }
    return {row, row.isValid() ? visualRect(row).top() : 0, scrolled};
}

void TileListView::standAt(const Anchor& anchor) {
    if (m_inColumn) {
        return;
    }
    // Laid out now, so that the range holds the rows and the anchor's place is known.
    doItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    if (anchor.row.isValid()) {
        standRowAt(this, anchor.row, anchor.top);
    } else {
        bar->setValue(anchor.scrolled);
    }
}

void TileListView::setInColumn(bool inColumn) {
    m_inColumn = inColumn;
    setViewportMargins(0, inColumn ? 0 : kGap, 0, 0);
    scheduleDelayedItemsLayout();
}

void TileListView::setBarShown(bool shown) {
    m_barShown = shown;
    updateGeometries();
}

void TileListView::setRoomUnder(int room) {
    m_roomUnder = room;
    updateGeometries();
}

void TileListView::setSubtitleLines(int lines) {
    m_subtitleLines = std::max(1, lines);
    scheduleDelayedItemsLayout();
}

int TileListView::heightForRows(int rows) const {
    return (m_inColumn ? 0 : kGap + kBottomRoom) + heightInColumn(rows, m_subtitleLines);
}

int TileListView::heightInColumn(int rows, int subtitleLines) {
    return rows * (kGap + cardHeight(std::max(1, subtitleLines)));
}

void TileListView::updateGeometries() {
    QListView::updateGeometries();
    // The range holds the room under the last card, which the base's range leaves out. Were the bar
    // shown as the base's range needs, it would hide where the cards fit but the room does not, ours
    // would show it again, and each turn, changing the viewport's width, would lay the view out anew
    // without end. It shows as our range needs: that depends on the viewport's height alone, which
    // the bar leaves alone.
    const int room = (m_inColumn ? 0 : kBottomRoom) + m_roomUnder;
    const int maximum =
        std::max(0, heightInColumn(m_model->rowCount(), m_subtitleLines) + room - viewport()->height());
    const Qt::ScrollBarPolicy policy =
        maximum > 0 && m_barShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != policy) {
        setVerticalScrollBarPolicy(policy);
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, maximum);
    bar->setPageStep(viewport()->height());
    placeMenu();
}

TileList::TileList(QWidget* parent) : PlaceholderView(parent), m_view(new TileListView(this)) {
    setContent(m_view);
    connect(m_view, &TileListView::rowClicked, this, &TileList::rowClicked);
    connect(m_view, &TileListView::menuChosen, this, &TileList::menuChosen);
    connect(m_view, &TileListView::buttonClicked, this, &TileList::buttonClicked);
}

void TileList::setRows(QList<TileRow> rows, const QString& emptySentence, ListPlace place) {
    TileListModel* model = m_view->tileModel();
    if (place == ListPlace::Top) {
        // New content: at its top, Tab entering it at its first row (the bar keeps its value through
        // the model's reset).
        model->resetRows(std::move(rows));
        m_view->verticalScrollBar()->setValue(0);
        makeCurrentAgain(m_view, RowMark{{}, 0, 0, {}, {}});
    } else if (m_view->verticalScrollBar()->value() > 0 || m_view->rowMenu()->isVisible()) {
        // Laid out at once only to stand where it stood; else when first shown (a list of many
        // thousands takes a while).
        m_view->keepingPlace([&] { model->setRows(std::move(rows)); });
    } else {
        model->setRows(std::move(rows));
    }
    if (model->rowCount() == 0) {
        showEmpty(emptySentence);
    } else {
        showContent();
    }
}
