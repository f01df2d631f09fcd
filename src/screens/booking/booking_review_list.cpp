/*
 * Keeps a column of cards in step with a JSON list of entries. When the list differs from the one
 * shown, showEntries drops the whole column, builds a card for each entry, applies the busy state
 * again and gives the keyboard back to the same entry's button. A button carries a copy of its
 * entry and only emits decisionAsked. Ids and titles are also kept as widget properties, which the
 * keyboard search and titles() read back.
 */
#include "screens/booking/booking_review_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/card_parts.h"
#include "ui/focus_keeper.h"
#include "ui/icons.h"
#include "ui/keyboard_policy.h"
#include "ui/right_to_left.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// A member as the card shows it: a text as it is, a number as written, fallback when absent.
QString member(const Json& entry, const char* name, const QString& fallback) {
    return jsonMemberText(entry, name).value_or(fallback);
}

// The object name is more than a label: showEntries uses it to find the matching button on a
// rebuilt card, so it must be the same for each card.
QToolButton* decisionButton(AppIconName icon, const QColor& color, const QString& tip, const QString& name,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(appIcon(icon, color, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

BookingReviewList::BookingReviewList(QWidget* parent) : QWidget(parent) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    // Puts the empty sentence in place before any entries arrive. m_shown is still null here,
    // which doesn't equal an empty array, so the call isn't taken for a repeat.
    showEntries(Json::array());
}

QString BookingReviewList::emptySentence() {
    return u"در حال حاضر پرداختی در انتظار تأیید وجود ندارد."_s;
}

QString BookingReviewList::entryId(const Json& entry) {
    const auto found = entry.is_object() ? entry.find("id") : entry.end();
    if (!entry.is_object() || found == entry.end()) {
        return {};
    }
    // Dumping a text would put quotes around it, so texts are taken out directly. The number 17
    // and the text "17" therefore give the same id.
    return toQString(found->is_string() ? found->get<std::string>() : found->dump());
}

void BookingReviewList::showEntries(const Json& entries) {
    // The count test keeps an equal list from being skipped while the column is still empty.
    if (entries == m_shown && m_column->count() > 0) {
        return;
    }
    m_shown = entries;
    // Where the keyboard is: a button of an entry's card.
    QWidget* focus = window()->focusWidget();
    QString heldEntry;
    QString heldButton;
    bool marked = false;
    // Climbs from the focused widget towards this list and notes the card it passes. This has to
    // happen before the column is cleared, since the old button is gone afterwards. With the focus
    // outside the list heldEntry stays empty and the keyboard is left alone.
    for (QWidget* node = focus; node && node != this; node = node->parentWidget()) {
        if (node->objectName() == u"reviewCard"_s) {
            heldEntry = node->property("entryId").toString();
            heldButton = focus->objectName();
            marked = keyboardMarkShown(focus);
        }
    }
    clearLayout(m_column);
    if (entries.empty()) {
        m_column->addWidget(textLabel(emptySentence(), this, "note"));
        return;
    }
    QWidget* back = nullptr;
    for (const Json& entry : entries) {
        QWidget* made = card(entry);
        m_column->addWidget(made);
        // Entries without an id all have the empty one, so an empty heldEntry must not match. The
        // button may also be missing on the new card, as approve is after a failed import; back is
        // then null.
        if (!heldEntry.isEmpty() && entryId(entry) == heldEntry) {
            back = made->findChild<QWidget*>(heldButton);
        }
    }
    // New buttons start enabled, so the busy state is applied to them here. It must come before
    // the isEnabled() test, which keeps the keyboard off a disabled button.
    setBusy(m_busy);
    if (back && back->isEnabled()) {
        moveKeyboardTo(back, marked);
    }
}

QWidget* BookingReviewList::card(const Json& entry) {
    QVBoxLayout* body = nullptr;
    QFrame* frame = makeCard(this, &body);
    frame->setObjectName(u"reviewCard"_s);
    frame->setProperty("entryId", entryId(entry));
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    // A customer Sara with a deposit of 300000 gives "Sara • 300000 تومان"; a missing name or
    // amount takes its fallback.
    const QString title = member(entry, "customer_name", u"مشتری"_s) + u" • "_s +
                          member(entry, "deposit_amount", u"0"_s) + u" تومان"_s;
    QLabel* heading = boldLabel(rightToLeftText(title), frame);
    heading->setObjectName(u"reviewTitle"_s);
    // The title as it was before rightToLeftText, for titles() to return.
    heading->setProperty("title", title);
    texts->addWidget(heading);
    // Anything other than "card", a missing method included, is shown as a bank transfer.
    const QString method =
        member(entry, "payment_method", {}) == u"card"_s ? u"کارتبهکارت"_s : u"انتقال بانکی"_s;
    QStringList lines = {u"روش پرداخت: "_s + method,
                         u"شماره پیگیری مشتری: "_s + member(entry, "payment_tracking", u"-"_s),
                         member(entry, "start_at", {})};
    // A null import_error counts as no error. The contains() test must come first, because [] on a
    // const object requires the member to exist.
    const bool importFailed = entry.contains("import_error") && !entry["import_error"].is_null();
    if (importFailed) {
        lines.append(u"ثبت در اپ ناموفق: "_s + member(entry, "import_error", {}));
    }
    texts->addWidget(textLabel(lines.join(u'\n'), frame, "note"));
    row->addLayout(texts, 1);
    const AppTheme& theme = AppTheme::current();
    if (!importFailed) {
        QToolButton* approve = decisionButton(AppIconName::Verified, theme.primary,
                                              u"تأیید پرداخت و بررسی نوبت"_s, u"approve"_s, frame);
        // The entry is captured by value, so the signal carries what this card shows even after
        // m_shown has been replaced.
        connect(approve, &QToolButton::clicked, this, [this, entry] { emit decisionAsked(entry, true); });
        row->addWidget(approve, 0, Qt::AlignTop);
    }
    QToolButton* reject =
        decisionButton(AppIconName::Close, theme.error, u"رد و حذف درخواست"_s, u"reject"_s, frame);
    connect(reject, &QToolButton::clicked, this, [this, entry] { emit decisionAsked(entry, false); });
    row->addWidget(reject, 0, Qt::AlignTop);
    body->addLayout(row);
    return frame;
}

// The flag is kept as well as applied, since cards built later take their state from it.
void BookingReviewList::setBusy(bool busy) {
    m_busy = busy;
    for (QToolButton* button : findChildren<QToolButton*>()) {
        button->setEnabled(!busy);
    }
}

QStringList BookingReviewList::titles() const {
    QStringList found;
    // The empty sentence doesn't carry this name, so a list without entries gives no titles.
    for (const QLabel* label : findChildren<QLabel*>(u"reviewTitle"_s)) {
        found.append(label->property("title").toString());
    }
    return found;
}
