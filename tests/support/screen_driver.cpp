#include "support/screen_driver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "ui/app_bar.h"
#include "ui/dialogs.h"
#include "ui/list_tile.h"
#include "ui/navigator.h"

void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void retype(QWidget* lineEdit, const QString& text) {
    lineEdit->setFocus();
    QTest::keyClick(lineEdit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(lineEdit, Qt::Key_Backspace);
    } else {
        typeText(lineEdit, text);
    }
}

QWidget* waitForVisible(const std::function<QWidget*()>& find) {
    for (int i = 0; i < 500; ++i) {
        if (QWidget* widget = find()) {
            return widget;
        }
        QTest::qWait(10);
    }
    return nullptr;
}

QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
    const auto buttons = root->findChildren<QAbstractButton*>();
    const auto it = std::find_if(buttons.cbegin(), buttons.cend(), [&](const QAbstractButton* button) {
        return button->isVisible() && button->text() == text;
    });
    return it == buttons.cend() ? nullptr : *it;
}

bool clickButton(QWidget* root, const QString& text) {
    QAbstractButton* button = buttonWithText(root, text);
    if (!button || !button->isEnabled()) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool chooseMenuEntry(PopupMenuButton* button, const QString& value) {
    QTest::mouseClick(button, Qt::LeftButton);
    QMenu* menu = button->popupMenu();
    if (!waitForVisible([menu]() -> QWidget* { return menu->isVisible() ? menu : nullptr; })) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == value) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    menu->close();
    return false;
}

QStringList menuLabels(PopupMenuButton* button) {
    QStringList labels;
    if (!button) {
        return labels;  // the list is between two loads
    }
    for (const QAction* action : button->popupMenu()->actions()) {
        labels << action->text();
    }
    return labels;
}

QList<ListTile*> tiles(QWidget* root) {
    QList<ListTile*> list = root->findChildren<ListTile*>();
    list.removeIf([](const ListTile* tile) { return !tile->isVisible(); });
    std::sort(list.begin(), list.end(), [](const ListTile* a, const ListTile* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    return list;
}

QStringList tileTitles(QWidget* root) {
    QStringList titles;
    for (const ListTile* tile : tiles(root)) {
        titles << tile->title();
    }
    return titles;
}

ListTile* tileTitled(QWidget* root, const QString& title) {
    for (ListTile* tile : tiles(root)) {
        if (tile->title() == title) {
            return tile;
        }
    }
    return nullptr;
}

void clickOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QString topPageTitle(Navigator* navigator) {
    QWidget* page = navigator->currentPage();
    const AppBar* bar = page ? page->findChild<AppBar*>() : nullptr;
    return bar ? bar->title() : QString();
}

QStringList billLineTexts(QWidget* root) {
    QStringList lines;
    for (QWidget* line : root->findChildren<QWidget*>(QStringLiteral("billLine"))) {
        auto* value = line->findChild<QLabel*>(QStringLiteral("billValue"));
        lines << line->findChild<QLabel*>(QStringLiteral("billLabel"))->text() + QStringLiteral(" | ") +
                     value->text() + (value->font().bold() ? QStringLiteral(" (b)") : QString());
    }
    return lines;
}
