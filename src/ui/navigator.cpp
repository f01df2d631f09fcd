#include "ui/navigator.h"

#include <QStackedLayout>
#include <QTimer>

#include "ui/focus_keeper.h"
#include "ui/keyboard_policy.h"

namespace {

// On a page: the field that typing goes to as it comes on top.
constexpr char kTypingField[] = "typingField";
// On a page: it makes itself in steps, and whether it stands whole.
constexpr char kOpensInSteps[] = "opensInSteps";
constexpr char kWhole[] = "standsWhole";

}  // namespace

Navigator::Navigator(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_holdLimit(new QTimer(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_holdLimit->setSingleShot(true);
    m_holdLimit->setInterval(kLongestHold);
    connect(m_holdLimit, &QTimer::timeout, this, &Navigator::endHold);
}

void Navigator::setLongestHold(std::chrono::milliseconds limit) {
    m_holdLimit->setInterval(limit);
}

void Navigator::holdUntilWhole(QWidget* page) {
    page->setProperty(kOpensInSteps, true);
}

void Navigator::pageWhole(QWidget* page) {
    page->setProperty(kWhole, true);
    // On a turn of its own: what made it whole has taken this one.
    if (Navigator* navigator = of(page); navigator && navigator->m_held == page) {
        QTimer::singleShot(0, navigator, [navigator, held = QPointer<QWidget>(page)] {
            if (held && navigator->m_held == held) {
                navigator->endHold();
            }
        });
    }
}

bool Navigator::hold(QWidget* page, std::optional<bool> keyboard) {
    QWidget* shown = m_stack->currentWidget();
    if (!page->property(kOpensInSteps).toBool() || page->property(kWhole).toBool() || !shown ||
        shown == page || !shown->isVisible()) {
        return false;
    }
    m_holding = true;
    m_held = page;
    m_heldKeyboard = keyboard;
    // Shown, so that it makes and lays itself out as a shown page does, but under the shown page
    // and not painted: the window goes on showing that page.
    page->setGeometry(shown->geometry());
    page->setUpdatesEnabled(false);
    page->stackUnder(shown);
    page->show();
    m_holdLimit->start();
    return true;
}

void Navigator::endHold() {
    if (!std::exchange(m_holding, false)) {
        return;
    }
    m_holdLimit->stop();
    if (const QPointer<QWidget> page = std::exchange(m_held, nullptr)) {
        page->setGeometry(m_stack->contentsRect());
        page->setUpdatesEnabled(true);
    }
    showTop(std::exchange(m_heldKeyboard, std::nullopt));
    for (const QPointer<QWidget>& leaving : std::exchange(m_leaving, {})) {
        if (leaving) {
            m_stack->removeWidget(leaving);
            leaving->hide();
            leaving->deleteLater();
        }
    }
}

Navigator::~Navigator() {
    // Whoever still waits on a page hears that it closed without a value.
    for (const Entry& entry : std::as_const(m_entries)) {
        entry.result.deliver(QVariant());
    }
}

Navigator* Navigator::of(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

QWidget* Navigator::currentScreen(QWidget* root) {
    QWidget* screen = root;
    for (Navigator* inner = root->findChild<Navigator*>(); inner && inner->currentPage();
         inner = inner->currentPage()->findChild<Navigator*>()) {
        screen = inner->currentPage();
    }
    return screen;
}

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
    const OneShot<QVariant> result = add(page);
    co_return co_await result;
}

bool Navigator::keyboardIn(const QWidget* page) const {
    return page && isVisible() && keyboardBelongsIn(page);
}

std::optional<bool> Navigator::keyboardLeaving(const QWidget* page) const {
    if (!keyboardIn(page)) {
        return std::nullopt;
    }
    // Lost from the page a moment ago: its mark as it was there.
    const KeyboardSpot spot = keyboardSpotIn(page);
    return spot.isValid() ? spot.marked : keyboardMarkShown(window()->focusWidget());
}

OneShot<QVariant> Navigator::add(QWidget* page, std::optional<bool> keyboard) {
    Entry entry{page, {}, {}};
    m_entries.append(entry);
    m_stack->addWidget(page);
    if (!hold(page, keyboard)) {
        showTop(keyboard);
    }
    return entry.result;
}

OneShot<QVariant> Navigator::add(QWidget* page) {
    endHold();
    QWidget* below = currentPage();
    const std::optional<bool> keyboard = keyboardLeaving(below);
    if (keyboard) {
        m_entries.last().keyboard = keyboardSpotIn(below);
    }
    return add(page, keyboard);
}

void Navigator::pop(const QVariant& result) {
    endHold();
    if (m_entries.size() < 2) {
        return;
    }
    const std::optional<bool> keyboard = keyboardLeaving(currentPage());
    close(m_entries.takeLast(), result);
    showTop(keyboard);
}

void Navigator::replaceAll(QWidget* page) {
    endHold();
    const std::optional<bool> keyboard = keyboardLeaving(currentPage());
    const QList<Entry> old = std::exchange(m_entries, {});
    add(page, keyboard);
    for (const Entry& entry : old) {
        close(entry, QVariant());
    }
}

void Navigator::popToFirst() {
    endHold();
    if (m_entries.size() < 2) {
        return;
    }
    const std::optional<bool> keyboard = keyboardLeaving(currentPage());
    const QList<Entry> above = m_entries.mid(1);
    m_entries.resize(1);
    showTop(keyboard);
    for (auto it = above.crbegin(); it != above.crend(); ++it) {
        close(*it, QVariant());
    }
}

void Navigator::setTypingField(QWidget* page, QWidget* field) {
    page->setProperty(kTypingField, QVariant::fromValue<QObject*>(field));
}

QWidget* Navigator::currentPage() const {
    return m_entries.isEmpty() ? nullptr : m_entries.constLast().page.data();
}

QWidget* Navigator::pageAt(int index) const {
    return (index >= 0 && index < m_entries.size()) ? m_entries.at(index).page.data() : nullptr;
}

void Navigator::close(Entry entry, const QVariant& result) {
    if (m_holding && entry.page == m_stack->currentWidget()) {
        // Replaced by the held page: on screen till that comes on top.
        m_leaving.append(entry.page);
    } else if (QWidget* page = entry.page) {
        m_stack->removeWidget(page);
        page->hide();
        // Later: the page may be the one whose slot asked for the pop.
        page->deleteLater();
    }
    entry.result.deliver(result);
}

void Navigator::showTop(std::optional<bool> keyboard) {
    if (m_entries.isEmpty() || !m_entries.constLast().page) {
        return;
    }
    // Taken out first: showing the page runs handlers that may push or pop.
    QPointer<QWidget> page = m_entries.constLast().page;
    KeyboardSpot back = std::exchange(m_entries.last().keyboard, {});
    m_stack->setCurrentWidget(page);
    if (!page) {
        return;
    }
    // A page that names where typing goes (a search field) takes the keyboard there as it comes on
    // top: made before it was shown, it could not take it itself.
    if (auto* field = qobject_cast<QWidget*>(page->property(kTypingField).value<QObject*>())) {
        field->setFocus(Qt::OtherFocusReason);
    } else if (keyboard) {
        if (back.isValid()) {
            back.marked = *keyboard;
            returnKeyboard(page, back);
        } else {
            moveKeyboardToFirstStop(page, *keyboard);
        }
    }
    emit currentPageChanged(page);
}
