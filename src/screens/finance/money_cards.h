#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "core/row.h"
#include "ui/icons.h"
#include "ui/tile_list.h"

class ListTile;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the money screens (accounting, reports, real profit, service profitability, stock)
// build their pages from, so a payment, an expense or a sum reads the same on each of them.

// A payment method's label; any code outside the list, "other" included, reads "سایر".
QString moneyMethodLabel(const QString& code);

// The Jalali date of a stored time text; empty when it does not read.
QString storedJalaliDate(const QString& storedTime);

// A bold heading over a section of a page.
QLabel* sectionHeading(const QString& text);
// A wrapped plain-text line, right to left even when a Latin word leads it, in the given style role ("note",
// "smallNote", "error"; empty: plain).
QLabel* textLine(const QString& text, const QString& role = {});

// An empty card named name; its content goes into column.
QFrame* columnCard(const QString& name, QVBoxLayout** column);

// A card with label and, at its end, the amount in toman (named "moneyAmount"), both in weight 700
// when bold; an optional leading icon.
ListTile* moneyRow(const QString& label, double amount, bool bold = false,
                   std::optional<AppIconName> icon = std::nullopt);
// The amount text of a money row (for tests and screenshots).
QString moneyRowAmount(const ListTile* row);

// A small card of a figure: label over value (named "boxValue"); laid two by two.
QWidget* figureBox(const QString& label, const QString& value, const QString& small = {});
// The boxes two in a row.
QWidget* twoByTwo(const QList<QWidget*>& boxes);

// A payment card's texts (a row of recentPayments or of the summary's details): the customer (or
// "مشتری") and the amount, then the service title (or "پرداخت"), and on a second line staffLead, the
// staff name (or "-"), the method's label and the date.
QString paymentTitle(const Row& payment);
QString paymentSubtitle(const Row& payment, const QString& staffLead);

// An expense card's texts (a row of recentExpenses or of the summary's expense details): the title,
// the amount and the material-purchase mark, then the date and the trimmed note.
QString expenseTitle(const Row& expense);
QString expenseSubtitle(const Row& expense);
// The reclassification entry, which only an ordinary expense (id above 0, no purchase) carries: it
// marks the expense as a material purchase's payment, or one so marked as a general expense (each
// value says which, so that it does what its label said when it was chosen); none for an expense
// that keeps its kind.
std::optional<TileMenuEntry> expenseMenuEntry(const Row& expense);
inline QString markPurchaseEntry() {
    return QStringLiteral("markPurchase");
}
inline QString markGeneralEntry() {
    return QStringLiteral("markGeneral");
}
// An expense's card (its key the expense's id); an ordinary expense carries the reclassification
// menu.
TileRow expenseCard(const Row& expense);

// Asks to move the expense in or out of the material-purchase payments as entry (one of the values
// above) says, and changes it; a refusal (it already stands so) or failure shows in a snack bar. True
// once changed (the caller reloads).
QCoro::Task<bool> reclassifyExpense(QWidget* screen, Row expense, QString entry);
