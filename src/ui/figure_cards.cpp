/*
 * Builds the widgets of figure pages (a scrolling column, cards and tiles) and reads shown values
 * back. plainLabel and figureLabel make the text of the cards and tiles, and both pass it through
 * rightToLeftText. The two lookups depend on what the builders leave behind: labelledValue matches
 * the rowLabel property set by labelValueCard, and tileValue the object name set by figureTile.
 * addPiecesATurn fills a column made by scrollingColumn, taking the content widget and its layout
 * back from the scroll area.
 */
#include "ui/figure_cards.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "ui/card_parts.h"
#include "ui/list_tile.h"
#include "ui/right_to_left.h"
#include "ui/turn_timer.h"

using namespace Qt::StringLiterals;

namespace {

// Figures sit on one line, their direction fixed by a leading mark whatever text comes first.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(rightToLeftText(text), parent);
    label->setWordWrap(false);
    return label;
}

QLabel* figureLabel(const QString& text, QWidget* parent) {
    QLabel* label = boldLabel(rightToLeftText(text), parent);
    label->setWordWrap(false);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("role", u"divider"_s);
    line->setFixedHeight(1);
    return line;
}

}  // namespace

QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int spacing) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(16, 16, 16, 16);
    (*column)->setSpacing(spacing);
    scroll->setWidget(content);
    return scroll;
}

void addPiecesATurn(QScrollArea* page, QList<PagePiece> pieces, std::function<void()> done) {
    QWidget* content = page->widget();
    // The cast is unchecked: page must come from scrollingColumn, or hold a widget with a
    // QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    // This stretch stays the last item, so with 2 sections present count() is 3 and the next goes
    // in at index 2.
    column->addStretch();
    if (pieces.isEmpty()) {
        if (done) {
            done();
        }
        return;
    }
    // Shared because turnTimer is handed the step while the first call uses the local one; both
    // must take from the same list.
    const auto left = std::make_shared<QList<PagePiece>>(std::move(pieces));
    // An empty slot at first, as the step needs the timer and the timer is made from the step.
    const auto next = std::make_shared<QTimer*>();
    const auto addNext = [column, content, left, next, done = std::move(done)] {
        auto* section = new QVBoxLayout;
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(column->spacing());
        // Above the room under the pieces.
        column->insertLayout(column->count() - 1, section);
        left->takeFirst()(section);
        // Shown now rather than one by one on later turns, as a layout shows what it is given.
        for (QWidget* made : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A widget its piece hid on purpose has the explicit attribute set and stays hidden.
            if (made->isHidden() && !made->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                made->show();
            }
        }
        if (!left->isEmpty()) {
            (*next)->start();
        } else if (done) {
            done();
        }
    };
    *next = turnTimer(page, addNext);
    // Runs only once the slot is filled, since the step starts the timer while pieces remain. With
    // a single piece, done runs before this function returns.
    addNext();
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    QLabel* title = figureLabel(text, parent);
    title->setObjectName(u"sectionTitle"_s);
    QFont font = title->font();
    font.setPixelSize(16);
    title->setFont(font);
    title->setContentsMargins(0, 0, 0, 8);
    return title;
}

QFrame* sentenceCard(const QString& sentence, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"sentenceCard"_s);
    card->setProperty("role", u"card"_s);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(16, 16, 16, 16);
    QLabel* label = plainLabel(sentence, card);
    // Undoes plainLabel's single line, since a sentence may need several.
    label->setWordWrap(true);
    body->addWidget(label);
    return card;
}

QFrame* labelValueCard(const QList<std::pair<QString, QString>>& rows, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"labelValueCard"_s);
    card->setProperty("role", u"card"_s);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(16, 6, 16, 6);
    body->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            body->addWidget(divider(card));
        }
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 10, 0, 10);
        line->addWidget(plainLabel(rows[i].first, card), 1);
        QLabel* value = figureLabel(rows[i].second, card);
        // Holds the label as given, not as rightToLeftText returned it, so a lookup with the
        // caller's own text matches.
        value->setProperty("rowLabel", rows[i].first);
        line->addWidget(value);
        body->addLayout(line);
    }
    return card;
}

QString labelledValue(const QWidget* root, const QString& label) {
    // Where several rows carry the same label, the first one found wins.
    for (const QLabel* value : root->findChildren<QLabel*>()) {
        if (value->property("rowLabel").toString() == label) {
            return value->text();
        }
    }
    return {};
}

void alignAtCardEnd(QLabel* figure) {
    // The trailing edge: the left one in a right-to-left card.
    figure->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
}

ListTile* figureTile(const QString& title, const QString& subtitle, const QString& value,
                     std::optional<AppIconName> icon) {
    auto* tile = new ListTile;
    if (icon) {
        tile->setLeading(new Avatar(*icon));
    }
    tile->setTitle(title);
    tile->setSubtitle(subtitle);
    QLabel* end = figureLabel(value, nullptr);
    end->setObjectName(u"tileValue"_s);
    alignAtCardEnd(end);
    tile->setTrailing(end);
    return tile;
}

QString tileValue(const ListTile* tile) {
    const auto* value = tile->findChild<QLabel*>(u"tileValue"_s);
    return value ? value->text() : QString();
}
