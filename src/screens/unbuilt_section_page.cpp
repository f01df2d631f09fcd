/*
 * Fills a placeholder page: the shared frame supplies the titled layout, and one wrapped sentence
 * takes the remaining height through its stretch factor, which puts it in the middle of the free
 * space.
 */
#include "screens/unbuilt_section_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/app_bar.h"

using namespace Qt::StringLiterals;

UnbuiltSectionPage::UnbuiltSectionPage(const QString& label, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, label);
    auto* text = new QLabel(sentence(), this);
    text->setObjectName(u"unbuiltSentence"_s);
    text->setProperty("role", u"emptyText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
}

QString UnbuiltSectionPage::sentence() {
    return u"این بخش هنوز ساخته نشده است."_s;
}
