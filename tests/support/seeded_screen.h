#pragma once

#include <QDateTime>
#include <QTest>
#include <memory>

#include "core/clock.h"
#include "data/app_database.h"
#include "support/money_fixture.h"
#include "support/scoped_app_database.h"
#include "support/test_waits.h"
#include "ui/navigator.h"

// A new navigator of the given size, shown, with page as its only page.
inline std::unique_ptr<Navigator> showAlone(QWidget* page, int width, int height = 700) {
    auto navigator = std::make_unique<Navigator>();
    navigator->replaceAll(page);
    navigator->resize(width, height);
    navigator->show();
    return navigator;
}

// For the GUI tests of one screen: the clock pinned, a fresh running store with the seeding
// short-hands, and a navigator that shows the screen under test. The store opens through factory
// when one is given (to record or fail its calls).
class SeededScreen {
public:
    explicit SeededScreen(const QDateTime& now, std::shared_ptr<DatabaseFactory> factory = {})
        : m_clock(std::make_unique<PinnedClock>(now)),
          m_db(std::make_unique<ScopedAppDatabase>(std::move(factory))),
          m_seed(*m_db->store().database()) {}
    ~SeededScreen() { m_navigator.reset(); }

    MoneySeed& seed() { return m_seed; }
    AppDatabase& store() { return m_db->store(); }
    Navigator* navigator() { return m_navigator.get(); }

    // Pins the clock at another moment (the old pin's end would reset it, so it goes first).
    void pinClock(const QDateTime& now) {
        m_clock.reset();
        m_clock = std::make_unique<PinnedClock>(now);
    }

    // Shows page as the only page of a new navigator of the given size; false when it never shows.
    bool show(QWidget* page, int width, int height = 700) {
        m_navigator = showAlone(page, width, height);
        return QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs);
    }

private:
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<ScopedAppDatabase> m_db;
    MoneySeed m_seed;
    std::unique_ptr<Navigator> m_navigator;
};
