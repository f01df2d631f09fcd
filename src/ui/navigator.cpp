#include "ui/navigator.h"

#include <QStackedLayout>

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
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

QCoro::Task<QVariant> Navigator::push(QWidget* page) {
    const OneShot<QVariant> result = add(page);
    co_return co_await result;
}

OneShot<QVariant> Navigator::add(QWidget* page) {
    Entry entry{page, {}};
    m_entries.append(entry);
    m_stack->addWidget(page);
    showTop();
    return entry.result;
}

void Navigator::pop(const QVariant& result) {
    if (m_entries.size() < 2) {
        return;
    }
    close(m_entries.takeLast(), result);
    showTop();
}

void Navigator::replaceAll(QWidget* page) {
    const QList<Entry> old = std::exchange(m_entries, {});
    add(page);
    for (const Entry& entry : old) {
        close(entry, QVariant());
    }
}

void Navigator::popToFirst() {
    if (m_entries.size() < 2) {
        return;
    }
    const QList<Entry> above = m_entries.mid(1);
    m_entries.resize(1);
    showTop();
    for (auto it = above.crbegin(); it != above.crend(); ++it) {
        close(*it, QVariant());
    }
}

QWidget* Navigator::currentPage() const {
    return m_entries.isEmpty() ? nullptr : m_entries.constLast().page.data();
}

QWidget* Navigator::pageAt(int index) const {
    return (index >= 0 && index < m_entries.size()) ? m_entries.at(index).page.data() : nullptr;
}

void Navigator::close(Entry entry, const QVariant& result) {
    if (QWidget* page = entry.page) {
        m_stack->removeWidget(page);
        page->hide();
        // Later: the page may be the one whose slot asked for the pop.
        page->deleteLater();
    }
    entry.result.deliver(result);
}

void Navigator::showTop() {
    if (QWidget* page = currentPage()) {
        m_stack->setCurrentWidget(page);
        // A page that names where typing goes (its focus proxy, a search field) takes the keyboard
        // as it comes on top: made before it was shown, it could not take it itself.
        if (page->focusProxy()) {
            page->setFocus(Qt::OtherFocusReason);
        }
        emit currentPageChanged(page);
    }
}
