#include "screens/customers/customer_delegates.h"

#include <QPainter>

#include "screens/customers/customer_list_model.h"
#include "ui/delegate_layout.h"
#include "ui/icons.h"
#include "ui/list_tile.h"
#include "ui/right_to_left.h"
#include "ui/theme.h"

namespace {

constexpr int kTileHeight = 64;
constexpr int kAvatar = 40;

// The thin line under a row, in the theme's divider colour.
void paintDivider(QPainter* painter, const QRect& line) {
    QColor colour = AppTheme::current().outlineVariant;
    colour.setAlphaF(0.65f);
    painter->fillRect(line, colour);
}

void paintHover(QPainter* painter, const QStyleOptionViewItem& option) {
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        QColor tint = AppTheme::current().primary;
        tint.setAlphaF(option.state & QStyle::State_Selected ? 0.08f : 0.04f);
        painter->fillRect(option.rect, tint);
    }
}

}  // namespace

QSize CustomerTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {200, kTileHeight + 1};
}

void CustomerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintHover(painter, option);

    paintAvatar(*painter, fromStart(option, 16, (kTileHeight - kAvatar) / 2, kAvatar, kAvatar),
                AppIconName::Person, painter->device()->devicePixelRatioF());

    const int chevron = 20;
    const QRect chevronRect =
        fromStart(option, option.rect.width() - 16 - chevron, (kTileHeight - chevron) / 2, chevron, chevron);
    painter->drawPixmap(chevronRect.topLeft(),
                        appIconPixmap(AppIconName::Forward, theme.onSurfaceVariant, chevron,
                                      painter->device()->devicePixelRatioF()));

    const int textStart = 16 + kAvatar + 16;
    const int textWidth = std::max(0, option.rect.width() - textStart - 16 - chevron - 16);
    QFont titleFont = option.font;
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(13);
    const QString title = rightToLeftText(index.data(Qt::DisplayRole).toString());
    const QString subtitle = index.data(CustomerListModel::SubtitleRole).toString();
    painter->setFont(titleFont);
    painter->setPen(theme.onSurface);
    painter->drawText(fromStart(option, textStart, 11, textWidth, 22), startAlignment(option),
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(theme.onSurfaceVariant);
    QTextOption subtitleLayout(startAlignment(option));
    subtitleLayout.setWrapMode(QTextOption::NoWrap);
    if (!index.data(CustomerListModel::PhoneRole).toString().isEmpty()) {
        subtitleLayout.setTextDirection(Qt::LeftToRight);  // "+98 912 ..." keeps its order
    }
    painter->drawText(fromStart(option, textStart, 34, textWidth, 20),
                      QFontMetrics(subtitleFont).elidedText(subtitle, Qt::ElideRight, textWidth),
                      subtitleLayout);

    paintDivider(painter, QRect(option.rect.left(), option.rect.top() + kTileHeight, option.rect.width(), 1));
    painter->restore();
}

void CustomerTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    painter->save();
    paintHover(painter, option);
    const QRect text = option.rect.adjusted(16, 0, -16, 0);
    const QString value = rightToLeftText(index.data(Qt::DisplayRole).toString());
    QTextOption layout(startAlignment(option));
    layout.setWrapMode(QTextOption::NoWrap);
    QFont font = option.font;
    if (index.column() == CustomerListModel::Phone) {
        layout.setTextDirection(Qt::LeftToRight);
        painter->setPen(theme.onSurface);
    } else if (index.column() == CustomerListModel::File) {
        font.setWeight(QFont::DemiBold);
        painter->setPen(theme.primary);
    } else {
        painter->setPen(theme.onSurface);
    }
    painter->setFont(font);
    painter->drawText(text, QFontMetrics(font).elidedText(value, Qt::ElideRight, text.width()), layout);

    paintDivider(painter, QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1));
    painter->restore();
}
