/*
 * Turns stored rows and amounts into the texts, labels and cards of the money pages. The text
 * functions read a row and fall back to a fixed word where a name is missing; the widget builders
 * stack on each other, figureBox() on columnCard() and textLine(). The builders return widgets
 * without a parent, which the caller has to place in a layout or another widget. For expenses,
 * expenseMenuEntry() decides which change a card offers, and reclassifyExpense() later carries out
 * the entry that was chosen.
 */
#include "screens/finance/money_cards.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formatters.h"
#include "core/iso_time.h"
#include "data/dashboard.h"
#include "data/inventory_accounting.h"
#include "ui/dialogs.h"
#include "ui/label_tables.h"
#include "ui/list_tile.h"
#include "ui/right_to_left.h"
#include "ui/screen_tasks.h"
#include "ui/snack_bar.h"
#include "ui/wrapping_label.h"

using namespace Qt::StringLiterals;

namespace {

// Changes a copy of the label's own font, so its size and family stay as they are.
void setWeight(QLabel* label, QFont::Weight weight) {
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
}

}  // namespace

QString moneyMethodLabel(const QString& code) {
    for (const CodeLabel& method : paymentMethods()) {
        if (method.code == code) {
            return method.label;
        }
    }
    return u"سایر"_s;
}

QString storedJalaliDate(const QString& storedTime) {
    // A text that cannot be parsed raises AppError, which ends here as an empty date, so one bad
    // row does not stop a whole list from being drawn. Exceptions of other types still pass
    // through.
    try {
        return jalaliDate(parseIsoDateTime(storedTime));
    } catch (const AppError&) {
        return {};
    }
}

QLabel* sectionHeading(const QString& text) {
    QLabel* heading = textLine(text);
    heading->setObjectName(u"sectionHeading"_s);
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(17);
    heading->setFont(font);
    return heading;
}

QLabel* textLine(const QString& text, const QString& role) {
    auto* label = new WrappingLabel(rightToLeftText(text));
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

ListTile* moneyRow(const QString& label, double amount, bool bold, std::optional<AppIconName> icon) {
    auto* row = new ListTile;
    row->setObjectName(u"moneyRow"_s);
    if (icon) {
        row->setLeading(new Avatar(*icon));
    }
    row->setTitle(label);
    QLabel* value = textLine(toman(amount));
    value->setObjectName(u"moneyAmount"_s);
    // Turns off the wrapping that textLine() labels come with, so that a narrow card does not
    // break the amount over two lines.
    value->setWordWrap(false);
    row->setTrailing(value);
    setWeight(value, bold ? QFont::Bold : QFont::DemiBold);
    if (bold) {
        // The title label belongs to the tile and is found by its object name. If no label of that
        // name exists, only the amount turns bold.
        if (auto* title = row->findChild<QLabel*>(u"tileTitle"_s)) {
            setWeight(title, QFont::Bold);
        }
    }
    return row;
}

QString moneyRowAmount(const ListTile* row) {
    const auto* value = row->findChild<QLabel*>(u"moneyAmount"_s);
    // A row without an amount label gives an empty string.
    return value ? value->text() : QString();
}

// Writes the new layout through column without a check, so the pointer must not be null. The
// layout is installed on the card, so widgets added to it become the card's children.
QFrame* columnCard(const QString& name, QVBoxLayout** column) {
    auto* card = new QFrame;
    card->setObjectName(name);
    card->setProperty("role", u"card"_s);
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(16, 12, 16, 12);
    (*column)->setSpacing(4);
    return card;
}

QWidget* figureBox(const QString& label, const QString& value, const QString& small) {
    QVBoxLayout* column = nullptr;
    QFrame* box = columnCard(u"figureBox"_s, &column);
    QLabel* caption = textLine(label);
    caption->setObjectName(u"boxLabel"_s);
    column->addWidget(caption);
    QLabel* figure = textLine(value);
    figure->setObjectName(u"boxValue"_s);
    QFont font = figure->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    figure->setFont(font);
    column->addWidget(figure);
    if (!small.isEmpty()) {
        QLabel* line = textLine(small, u"smallNote"_s);
        line->setObjectName(u"boxSmall"_s);
        column->addWidget(line);
    }
    return box;
}

QWidget* twoByTwo(const QList<QWidget*>& boxes) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < boxes.size(); ++i) {
        // Fills row by row: box 2 goes to row 1, column 0, and box 3 to row 1, column 1. An odd
        // last box has its row to itself but stays in the first column.
        layout->addWidget(boxes[i], i / 2, i % 2);
    }
    // Equal stretch shares the spare width evenly between the columns.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

QString paymentTitle(const Row& payment) {
    const QString customer = rowText(payment, RecentPaymentColumn::customerName);
    return (customer.isEmpty() ? u"مشتری"_s : customer) + u" • "_s +
           toman(rowInt(payment, RecentPaymentColumn::amount));
}

QString paymentSubtitle(const Row& payment, const QString& staffLead) {
    const QString service = rowText(payment, RecentPaymentColumn::serviceTitle);
    const QString staff = rowText(payment, RecentPaymentColumn::staffName);
    return (service.isEmpty() ? u"پرداخت"_s : service) + u"\n"_s + staffLead +
           (staff.isEmpty() ? u"-"_s : staff) + u" • "_s +
           moneyMethodLabel(rowText(payment, RecentPaymentColumn::method)) + u" • "_s +
           storedJalaliDate(rowText(payment, RecentPaymentColumn::paidAt));
}

QString expenseTitle(const Row& expense) {
    // Only a stored 1 counts as marked, the same test expenseMenuEntry() uses, so the title and
    // the offered change agree.
    const bool marked = rowInt(expense, ExpenseColumn::materialPurchase) == 1;
    return rowText(expense, ExpenseColumn::title) + u" • "_s + toman(rowInt(expense, ExpenseColumn::amount)) +
           (marked ? u" • پرداخت خرید مواد"_s : QString());
}

QString expenseSubtitle(const Row& expense) {
    QString subtitle = storedJalaliDate(rowText(expense, ExpenseColumn::expenseAt));
    // Trimmed before the test, so a note of blanks adds no empty second line.
    const QString note = rowText(expense, ExpenseColumn::note).trimmed();
    if (!note.isEmpty()) {
        subtitle += u"\n"_s + note;
    }
    return subtitle;
}

TileRow expenseCard(const Row& expense) {
    TileRow card{.title = expenseTitle(expense),
                 .subtitle = expenseSubtitle(expense),
                 .avatar = AppIconName::Wallet,
                 .key = rowText(expense, ExpenseColumn::id)};
    // Without an entry the card's menu stays empty.
    if (const std::optional<TileMenuEntry> entry = expenseMenuEntry(expense)) {
        card.menu = {*entry};
    }
    return card;
}

// Offers the opposite of the present mark: an expense marked 1 can go back to general, any other
// can be marked. An id of -4, or a row with a purchase id, gets no entry whatever its mark says.
std::optional<TileMenuEntry> expenseMenuEntry(const Row& expense) {
    // Staff settlements (negative ids) and payments of a recorded purchase keep their kind.
    if (rowInt(expense, ExpenseColumn::id) <= 0 || !expense.value(ExpenseColumn::purchaseId).isNull()) {
        return std::nullopt;
    }
    if (rowInt(expense, ExpenseColumn::materialPurchase) == 1) {
        return TileMenuEntry{markGeneralEntry(), u"تبدیل به هزینه عمومی"_s};
    }
    return TileMenuEntry{markPurchaseEntry(), u"این هزینه، پرداخت خرید مواد است"_s};
}

// The row and the entry are taken by value because the coroutine goes on after its caller has
// returned, when references could dangle. The screen may be destroyed during either wait, so it is
// watched through a QPointer.
QCoro::Task<bool> reclassifyExpense(QWidget* screen, Row expense, QString entry) {
    QPointer<QWidget> guard(screen);
    // What the entry chosen said, whatever the row read since says.
    const bool toGeneral = entry == markGeneralEntry();
    const QString title = toGeneral ? u"تبدیل به هزینه عمومی"_s : u"علامتگذاری پرداخت خرید مواد"_s;
    const QString text =
        toGeneral
            ? u"این مبلغ دوباره از سود به عنوان هزینه عمومی کم میشود."_s
            : u"فقط اگر این هزینه، پرداخت خرید مواد بوده انتخاب کنید. از سود دوباره کم نمیشود؛ هزینه از مصرف انبار محاسبه میشود. موجودی و مبلغ پرداخت تغییر نمیکند."_s;
    QCoro::Task<bool> asked = confirmAction(screen, title, text, u"تأیید"_s, u"انصراف"_s);
    const bool confirmed = co_await std::move(asked);
    // The guard is tested before the raw screen pointer is used again below.
    if (!confirmed || !guard) {
        co_return false;
    }
    const qint64 id = rowInt(expense, ExpenseColumn::id);
    QCoro::Task<std::optional<QString>> written = writeThenReload(
        screen,
        [id, toGeneral](AppDatabase& db) {
            // The flag says whether the expense is a purchase payment, hence the negation:
            // choosing "markGeneral" passes false, "markPurchase" passes true.
            InventoryAccounting(db).classifyInventoryExpense(id, !toGeneral);
        },
        [] {});
    const std::optional<QString> failure = co_await std::move(written);
    if (failure && guard) {
        showSnackBar(guard, *failure);
    }
    // Also false when the write succeeded but the screen is gone, so a caller that reloads on true
    // does not do so on a destroyed screen.
    co_return !failure && guard;
}
