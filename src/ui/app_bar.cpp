#include "ui/app_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/right_to_left.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeight = 56;
constexpr int kSideWidth = 120;

}  // namespace

AppBar::AppBar(const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(u"appBar"_s);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);

    // Equal side boxes keep the title centred whatever the actions are.
    auto* start = new QWidget(this);
    start->setFixedWidth(kSideWidth);
    auto* startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    m_back = new QToolButton(start);
    m_back->setObjectName(u"backButton"_s);
    m_back->setIcon(appIcon(AppIconName::Back, AppTheme::current().appBarText));
    m_back->setIconSize(QSize(24, 24));
    m_back->setToolTip(u"برگشت"_s);
    m_back->hide();
    startRow->addWidget(m_back);
    startRow->addStretch();
    row->addWidget(start);

    m_title = new QLabel(this);
    m_title->setObjectName(u"appBarTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    setTitle(title);
    row->addWidget(m_title, 1);

    auto* end = new QWidget(this);
    end->setFixedWidth(kSideWidth);
    m_actions = new QHBoxLayout(end);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->addStretch();
    row->addWidget(end);

    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->pop();
        }
    });
    // Esc and Alt+Left leave a pushed page as its back arrow does; the shortcuts live on the arrow,
    // so they act only while it shows (the page on top of its navigator).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Back)}) {
        auto* shortcut = new QShortcut(keys, m_back);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_back, &QToolButton::click);
    }
}

bool AppBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && m_back->isVisible()) {
        auto* target = qobject_cast<QWidget*>(watched);
        QWidget* page = parentWidget();
        if (target && page && (target == page || page->isAncestorOf(target))) {
            m_back->click();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AppBar::setTitle(const QString& title) {
    m_titleText = title;
    // A customer's name led by a Latin word reads right to left, as in the lists.
    m_title->setText(rightToLeftText(title));
}

QString AppBar::title() const {
    return m_titleText;
}

void AppBar::addAction(QWidget* action) {
    m_actions->addWidget(action);
}

void AppBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    const Navigator* navigator = Navigator::of(this);
    bool above = false;
    if (navigator) {
        for (int i = 1; i < navigator->depth() && !above; ++i) {
            above = navigator->pageAt(i)->isAncestorOf(this);
        }
    }
    m_back->setVisible(above);
    // So does the mouse's back button anywhere on a pushed page.
    if (above) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

QVBoxLayout* addPageFrame(QWidget* page, const QString& title) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(title, page));
    return layout;
}
