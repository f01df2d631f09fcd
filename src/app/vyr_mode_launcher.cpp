#include "app/vyr_mode_launcher.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/beauty_salon_app.h"
#include "core/app_error.h"
#include "services/mode_context.h"
#include "ui/centred_column.h"
#include "ui/focus_keeper.h"
#include "ui/icons.h"
#include "ui/keyboard_policy.h"
#include "ui/message_label.h"
#include "ui/navigator.h"
#include "ui/placeholder_view.h"
#include "ui/screen_tasks.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumnWidth = 640;

QLabel* textLine(const QString& text, const QString& role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", role);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

VyrModeLauncher::VyrModeLauncher(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildChoiceScreen());
}

QWidget* VyrModeLauncher::buildChoiceScreen() {
    const AppTheme& theme = AppTheme::light(AppMode::Local);
    const auto [scroll, column, items] = makeCentredColumn(this, kColumnWidth, 16);
    m_choiceScreen = scroll;

    auto* spa = new QLabel(column);
    spa->setPixmap(appIconPixmap(AppIconName::Spa, theme.secondary, 64, devicePixelRatioF()));
    spa->setAlignment(Qt::AlignCenter);
    items->addWidget(spa);

    auto* title = new QLabel(u"روش استفاده از ژوک"_s, column);
    title->setObjectName(u"launcherTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    items->addWidget(title);
    items->addSpacing(8);

    m_localButton = new QPushButton(appIcon(AppIconName::Computer, theme.onPrimary),
                                    u"اطلاعات همین رایانه — نسخه فعلی و آفلاین"_s, column);
    m_localButton->setObjectName(u"localModeButton"_s);
    m_sharedButton = new QPushButton(appIcon(AppIconName::Devices, theme.primary),
                                     u"حساب مشترک سالن — ویندوز و آیفون"_s, column);
    m_sharedButton->setObjectName(u"sharedModeButton"_s);
    m_sharedButton->setProperty("variant", u"outlined"_s);
    for (QPushButton* button : {m_localButton, m_sharedButton}) {
        button->setIconSize(QSize(22, 22));
        items->addWidget(button);
    }
    // Enter at once chooses this computer, the first choice.
    m_localButton->setFocus(Qt::OtherFocusReason);
    connect(m_localButton, &QPushButton::clicked, this, [this] { startTask(this, choose(false)); });
    connect(m_sharedButton, &QPushButton::clicked, this, [this] { startTask(this, choose(true)); });

    items->addSpacing(8);
    items->addWidget(
        textLine(u"حالت مشترک نیازمند اینترنت است و اطلاعات همان حساب را با دستگاههای مجاز سالن همگام "
                 u"میکند. حالت محلی مستقل و آفلاین است؛ اطلاعات بین دو حالت خودکار منتقل نمیشود."_s,
                 u"note"_s, column));
    items->addWidget(
        textLine(u"برای تغییر حالت، برنامه را ببندید و دوباره باز کنید."_s, u"smallNote"_s, column));

    m_error = new MessageLabel(column);
    m_error->setProperty("role", u"error"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setObjectName(u"launcherError"_s);
    m_error->hide();
    items->addWidget(m_error);

    m_progress = new BusyIndicator(column);
    m_progress->hide();
    items->addWidget(m_progress, 0, Qt::AlignHCenter);
    // While the choice waits for the user: the first screen after it finds the fonts ready.
    warmFontsWhileIdle(scroll);
    return scroll;
}

QCoro::Task<> VyrModeLauncher::choose(bool shared) {
    if (m_busy || m_mode) {
        co_return;
    }
    QPointer<VyrModeLauncher> self(this);
    // Chosen by the keyboard: the mode's first screen shows where its keyboard is.
    const bool marked = keyboardMarkShown(shared ? m_sharedButton : m_localButton);
    setBusy(true);
    try {
        if (shared) {
            co_await AppDatabase::instance().run([](AppDatabase& db) { db.close(); });
            // The shared store opens through a remote database of its own context, made fresh
            // for every connection once the sign-in gate has opened the account. It speaks through
            // the mode's web session, made here: a missing web origin is a failed choice, said
            // under the two buttons, not a page that cannot be left.
            ModeContext::of(AppMode::SharedAccount).heldWebSession();
        }
        if (self) {
            setMode(shared ? AppMode::SharedAccount : AppMode::Local, marked);
        }
    } catch (const std::exception& error) {
        if (self) {
            setErrorText(::errorText(error));
        }
    }
    if (self) {
        setBusy(false);
    }
}

void VyrModeLauncher::setErrorText(const QString& text) {
    m_errorText = text;
    if (m_choiceScreen) {
        m_error->setMessage(text);
        m_error->setVisible(!text.isEmpty());
    }
}

void VyrModeLauncher::setBusy(bool busy) {
    m_busy = busy;
    if (m_choiceScreen) {
        m_localButton->setEnabled(!busy);
        m_sharedButton->setEnabled(!busy);
        m_progress->setVisible(busy);
    }
}

void VyrModeLauncher::setMode(AppMode mode, bool marked) {
    m_mode = mode;
    ModeContext::run(mode);
    // The app root is made while the choice still shows and takes its place on the next turn, so that
    // showing it is a stall of its own rather than part of the longest one.
    QPointer<QWidget> screen = std::exchange(m_choiceScreen, nullptr);
    m_app = new BeautySalonApp(mode, this);
    QMetaObject::invokeMethod(
        this,
        [this, screen, marked] {
            // The choice screen is gone for the rest of the run (later: its button may be the caller).
            if (screen) {
                screen->hide();
                screen->deleteLater();
            }
            layout()->addWidget(m_app);
            m_app->show();
            // The keyboard that chose goes on to the first screen's first stop (the home page's first
            // quick action), not to whatever stood nearest the choice.
            moveKeyboardToFirstStop(Navigator::currentScreen(m_app), marked);
        },
        Qt::QueuedConnection);
}
