/*
 * Lays out the frame that list tabs share: a button over a card list that takes the remaining
 * height. The subclass connects the button, fills the list and runs its loads through the request
 * object.
 */
#include "screens/commerce/list_tab.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/card_list.h"
#include "ui/icons.h"
#include "ui/latest_request.h"
#include "ui/theme.h"

ListTab::ListTab(const QString& buttonText, const QString& listName, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_button = new QPushButton(appIcon(AppIconName::Add, AppTheme::current().onPrimary, 20), buttonText, this);
    // The margin belongs to the button's own layout, so the list still reaches the tab's edges.
    auto* margin = new QVBoxLayout;
    margin->setContentsMargins(12, 12, 12, 0);
    margin->addWidget(m_button);
    layout->addLayout(margin);
    m_list = new CardList(this);
    m_list->setObjectName(listName);
    layout->addWidget(m_list, 1);
    m_request = new LatestRequest(this);
}
