#pragma once

#include <QDateTime>
#include <QTest>
#include <memory>
#include <string>

#include "core/clock.h"
#include "support/money_fixture.h"
#include "support/seeded_screen.h"
#include "support/shared_account_fixture.h"
#include "ui/navigator.h"

// For the GUI tests of one screen in shared-account mode: the clock pinned, the account signed in
// against the fake API, the salon's data in the fake's database (seeded through the shared store
// itself with the seeding short-hands), and a navigator that shows the screen under test.
class SharedSeededScreen {
public:
    // The session's storage epoch (32 characters).
    static inline const std::string kSessionEpoch = std::string(32, 's');

    explicit SharedSeededScreen(const QDateTime& now) : m_clock(now) {
        m_rig.signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", kSessionEpoch}});
        m_database = m_rig.context.store().database();
        m_seed = std::make_unique<MoneySeed>(*m_database);
    }
    ~SharedSeededScreen() { m_navigator.reset(); }
    SharedSeededScreen(const SharedSeededScreen&) = delete;
    SharedSeededScreen& operator=(const SharedSeededScreen&) = delete;

    MoneySeed& seed() { return *m_seed; }
    FakeSharedAccountApi& api() { return m_rig.account.api; }
    ModeContext& context() { return m_rig.context; }
    Navigator* navigator() { return m_navigator.get(); }

    // Shows page as the only page of a new navigator of the given size; false when it never shows.
    bool show(QWidget* page, int width, int height = 700) {
        m_navigator = showAlone(page, width, height);
        return QTest::qWaitForWindowExposed(m_navigator.get());
    }

private:
    PinnedClock m_clock;
    SharedModeRig m_rig;
    std::shared_ptr<SqlDatabase> m_database;
    std::unique_ptr<MoneySeed> m_seed;
    std::unique_ptr<Navigator> m_navigator;
};
