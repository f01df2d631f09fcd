/*
 * Builds the pieces of a bill as separate widgets: a row whose label and value a stretch pushes to
 * opposite ends, and a one-pixel rule. Both come back without a parent, so the caller has to place
 * them in a layout or own them.
 */
#include "screens/front_desk/bill_lines.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

QWidget* billLine(const QString& label, const QString& value, BillEmphasis emphasis) {
    auto* line = new QWidget;
    line->setObjectName(u"billLine"_s);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    auto* caption = new QLabel(label, line);
    caption->setObjectName(u"billLabel"_s);
    caption->setTextFormat(Qt::PlainText);
    auto* amount = new QLabel(value, line);
    amount->setObjectName(u"billValue"_s);
    amount->setTextFormat(Qt::PlainText);
    amount->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Line makes both texts bold, Value only the amount, None neither. The font is copied, changed
    // and set back, which keeps its family and size.
    for (QLabel* text : {caption, amount}) {
        if (emphasis == BillEmphasis::Line || (emphasis == BillEmphasis::Value && text == amount)) {
            QFont font = text->font();
            font.setBold(true);
            text->setFont(font);
        }
    }
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(amount);
    return line;
}

QWidget* billRule() {
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(1);
    rule->setProperty("role", u"divider"_s);
    return rule;
}
