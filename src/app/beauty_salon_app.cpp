#include "app/beauty_salon_app.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/desktop_shell.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

// Stands where the shared account's sign-in gate goes.
QWidget* sharedModeHome() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(BeautySalonApp::sharedModeUnavailableText(), page);
    text->setObjectName(u"sharedModeUnavailable"_s);
    text->setProperty("role", u"emptyText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    return page;
}

}  // namespace

BeautySalonApp::BeautySalonApp(AppDatabase::Mode mode, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_navigator(new Navigator(this)) {
    AppTheme::light(mode).apply();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigator);
    m_navigator->replaceAll(mode == AppDatabase::Mode::Local ? new DesktopShell : sharedModeHome());
}

QString BeautySalonApp::sharedModeUnavailableText() {
    return u"حالت حساب مشترک سالن در این نسخه در دسترس نیست."_s;
}
