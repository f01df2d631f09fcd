/*
 * Holds the club's members for a list view and paints each as a row of fixed height. setMembers()
 * replaces the whole list in one reset, after which the view asks data() for the texts by role.
 * paint() places them by offsets from the row's start edge, so one set of numbers serves both
 * reading directions. sizeHint() and paint() rest on the same height constant and must change
 * together.
 */
#include "screens/commerce/loyalty_member_list.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/current_row.h"
#include "ui/delegate_layout.h"
#include "ui/focus_ring.h"
#include "ui/keyboard_policy.h"
#include "ui/list_tile.h"
#include "ui/right_to_left.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kTileHeight = 64;
constexpr int kAvatar = 40;
// Fixed, so the room left for the name does not depend on how long the points text is.
constexpr int kPointsWidth = 110;

// Turns the row's start or end into a real side: the start is right in a right-to-left row and
// left otherwise, and the end is the opposite. AlignAbsolute keeps Qt from mirroring that side a
// second time.
Qt::Alignment edgeAlignment(const QStyleOptionViewItem& option, bool start) {
    const bool right = (option.direction == Qt::RightToLeft) == start;
    return Qt::AlignAbsolute | Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft);
}

}  // namespace

// The list may change only between the begin and end calls, which tell the views to drop the
// indexes they hold.
void LoyaltyMemberModel::setMembers(QList<LoyaltyMember> members) {
    beginResetModel();
    m_members = std::move(members);
    endResetModel();
}

int LoyaltyMemberModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a member, and members have no children.
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant LoyaltyMemberModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_members.size()) {
        return {};
    }
    const LoyaltyMember& member = m_members.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return member.name;
        case PhoneRole:
            return member.phone;
        case PointsRole:
            return QString::number(member.points) + u" امتیاز"_s;
        case RowKeyRole:  // two members may share a name
            return QString::number(member.customerId);
        default:
            return {};
    }
}

QSize LoyaltyMemberDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The extra pixel is the divider that paint() draws under the tile: 64 + 1 = 65.
    return {200, kTileHeight + 1};
}

void LoyaltyMemberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const AppTheme& theme = AppTheme::current();
    // The view draws its rows with one painter, so the fonts, pens and hint set here must be
    // undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintAvatar(*painter, fromStart(option, 16, (kTileHeight - kAvatar) / 2, kAvatar, kAvatar),
                AppIconName::Person, painter->device()->devicePixelRatioF());

    const int textStart = 16 + kAvatar + 16;
    // In a row 400 wide the text starts at 72 and gets 400 - 72 - 16 - 110 - 16 = 186, ending at
    // 258. The points start at 274, which leaves a gap of 16. Below 214 the sum would be negative,
    // hence the floor of 0.
    const int textWidth = std::max(0, option.rect.width() - textStart - 16 - kPointsWidth - 16);
    QFont titleFont = option.font;
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(13);
    const QString name = rightToLeftText(index.data(Qt::DisplayRole).toString());
    painter->setFont(titleFont);
    painter->setPen(theme.onSurface);
    // The name takes 11 to 33 of the height and the phone 34 to 54, so the two lines never
    // overlap.
    painter->drawText(fromStart(option, textStart, 11, textWidth, 22), edgeAlignment(option, true),
                      QFontMetrics(titleFont).elidedText(name, Qt::ElideRight, textWidth));
    painter->setFont(subtitleFont);
    painter->setPen(theme.onSurfaceVariant);
    // The phone is aligned to the row's start but read left to right, so its direction is set
    // apart from the row's.
    QTextOption phoneLayout(edgeAlignment(option, true));
    phoneLayout.setWrapMode(QTextOption::NoWrap);
    phoneLayout.setTextDirection(Qt::LeftToRight);  // "+98 912 ..." keeps its order
    painter->drawText(fromStart(option, textStart, 34, textWidth, 20),
                      index.data(LoyaltyMemberModel::PhoneRole).toString(), phoneLayout);

    painter->setFont(titleFont);
    painter->setPen(theme.primary);
    painter->drawText(
        fromStart(option, option.rect.width() - 16 - kPointsWidth, 0, kPointsWidth, kTileHeight),
        edgeAlignment(option, false), index.data(LoyaltyMemberModel::PointsRole).toString());

    QColor divider = theme.outlineVariant;
    divider.setAlphaF(0.65f);
    painter->fillRect(QRect(option.rect.left(), option.rect.top() + kTileHeight, option.rect.width(), 1),
                      divider);
    // The ring leaves out the bottom pixel, so it goes round the tile and not over the divider.
    if ((option.state & QStyle::State_HasFocus) && keyboardMarkShown(option.widget)) {
        paintFocusRing(*painter, option.rect.adjusted(0, 0, 0, -1), 8);
    }
    painter->restore();
}
