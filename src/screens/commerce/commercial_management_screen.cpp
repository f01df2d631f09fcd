#include "screens/commerce/commercial_management_screen.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "screens/commerce/discount_codes_tab.h"
#include "screens/commerce/loyalty_club_screen.h"
#include "screens/commerce/packages_tab.h"
#include "ui/app_bar.h"
#include "ui/screen_tasks.h"
#include "ui/shared_refresh.h"

using namespace Qt::StringLiterals;

CommercialManagementScreen::CommercialManagementScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پکیج و تخفیف"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"commerceTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(true);
    // The tabs are made where the tab widget keeps its pages: moved there from elsewhere, each of
    // their widgets would be styled afresh.
    auto* pages = m_tabs->findChild<QStackedWidget*>();
    auto* packages = new PackagesTab(pages);
    auto* codes = new DiscountCodesTab(pages);
    m_tabs->addTab(packages, u"پکیجها"_s);
    m_tabs->addTab(codes, u"کدهای تخفیف"_s);
    auto* club = new LoyaltyClubScreen(pages);
    club->hideAppBar();
    m_tabs->addTab(club, u"باشگاه مشتریان"_s);
    layout->addWidget(m_tabs, 1);
    // The club tab watches for itself: the screen's own reloads leave it alone.
    SharedRefresh::attach(this, [packages, codes] {
        startTask(packages, packages->reload());
        startTask(codes, codes->reload());
    });
}
