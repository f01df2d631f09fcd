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

namespace {

enum Tab { Packages, Codes, Club };

}  // namespace

CommercialManagementScreen::CommercialManagementScreen(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* layout = addPageFrame(this, u"پکیج و تخفیف"_s);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"commerceTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(true);
    // The tabs are made where the tab widget keeps its pages: moved there from elsewhere, each of
    // their widgets would be styled afresh. The codes and the club wait in empty holders until they
    // are chosen: made with the screen, they (and the codes' cards) were styled as it opened, unseen.
    auto* pages = m_tabs->findChild<QStackedWidget*>();
    m_packages = new PackagesTab(pages);
    m_tabs->addTab(m_packages, u"پکیجها"_s);
    for (const QString& title : {u"کدهای تخفیف"_s, u"باشگاه مشتریان"_s}) {
        auto* holder = new QWidget(pages);
        new QVBoxLayout(holder);
        holder->layout()->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(holder, title);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, &CommercialManagementScreen::makeTab);
    layout->addWidget(m_tabs, 1);
    // The club tab watches for itself: the screen's own reloads leave it alone.
    SharedRefresh::attach(this, [this] {
        startTask(m_packages, m_packages->reload());
        if (m_codes) {
            startTask(m_codes, m_codes->reload());
        }
    });
}

void CommercialManagementScreen::makeTab(int index) {
    QWidget* holder = m_tabs->widget(index);
    if (index == Codes && !m_codes) {
        m_codes = new DiscountCodesTab(holder);
        holder->layout()->addWidget(m_codes);
    } else if (index == Club && !m_club) {
        auto* club = new LoyaltyClubScreen(holder);
        club->hideAppBar();
        m_club = club;
        holder->layout()->addWidget(club);
    }
}
