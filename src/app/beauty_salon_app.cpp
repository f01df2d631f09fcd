#include "app/beauty_salon_app.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QVBoxLayout>

#include "app/desktop_shell.h"
#include "app/web_account_gate.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Qt's own texts (the text fields' context menus and the like) in Persian from here on; the
// launcher before the choice keeps them as they are.
void installToolkitPersianTexts() {
    static const bool installed = [] {
        auto* translator = new QTranslator(QCoreApplication::instance());
        return translator->load(u":/translations/qtbase_fa.qm"_s) &&
               QCoreApplication::installTranslator(translator);
    }();
    Q_UNUSED(installed);
}

}  // namespace

BeautySalonApp::BeautySalonApp(AppMode mode, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_navigator(new Navigator(this)) {
    AppTheme::light(mode).apply();
    installToolkitPersianTexts();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    // Made where the navigator keeps it, so that it is not styled afresh once moved there.
    m_navigator->replaceAll(mode == AppMode::Local ? static_cast<QWidget*>(new DesktopShell(m_navigator))
                                                   : new WebAccountGate(m_navigator));
}

