#include "screens/commerce/commercial_management_screen.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "screens/commerce/discount_codes_tab.h"
#include "screens/commerce/loyalty_club_screen.h"
#include "screens/commerce/packages_tab.h"
#include "ui/app_bar.h"

using namespace Qt::StringLiterals;

CommercialManagementScreen::CommercialManagementScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پکیج و تخفیف"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"commerceTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(true);
    m_tabs->addTab(new PackagesTab, u"پکیجها"_s);
    m_tabs->addTab(new DiscountCodesTab, u"کدهای تخفیف"_s);
    auto* club = new LoyaltyClubScreen;
    club->hideAppBar();
    m_tabs->addTab(club, u"باشگاه مشتریان"_s);
    layout->addWidget(m_tabs, 1);
}
