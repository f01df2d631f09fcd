#pragma once

#include <QDateTime>
#include <QTest>
#include <memory>
#include <string>

#include "core/clock.h"
#include "services/change_counter.h"
#include "services/shared/remote_database_factory.h"
#include "support/money_fixture.h"
#include "support/seeded_screen.h"
#include "support/shared_account_fixture.h"
#include "support/test_waits.h"
#include "ui/navigator.h"

// SeededScreen in shared-account mode: the clock pinned, a signed-in shared account whose data lies
// on the fake server (seeded through the running store with the seeding short-hands, as another
// device would write it), and a navigator that shows the screen under test.
class SharedSeededScreen {
public:
    // The session's storage epoch (32 characters).
    static inline const std::string kSessionEpoch = std::string(32, 'e');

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
    AppDatabase& store() { return m_rig.context.store(); }
    FakeSharedAccountApi& api() { return m_rig.account.api; }
    SharedModeRig& rig() { return m_rig; }
    ModeContext& context() { return m_rig.context; }
    Navigator* navigator() { return m_navigator.get(); }
    // The shared data changed on the server (the session watch's or a confirmed command's raise).
    void publishRevision() { m_rig.context.sharedRevision().publish(); }
    // The arguments (decoded) of the first "/database" call of method whose SQL starts with sqlPrefix;
    // null when there is none.
    Json statement(const std::string& method, const std::string& sqlPrefix) {
        for (const FakeRequest& request : api().requests(QStringLiteral("/database"))) {
            const Json arguments =
                RemoteDatabaseFactory::decode(request.json->value("arguments", Json::object()));
            if (request.json->value("method", "") == method &&
                arguments.value("sql", "").starts_with(sqlPrefix)) {
                return arguments;
            }
        }
        return nullptr;
    }

    // Shows page as the only page of a new navigator of the given size; false when it never shows.
    bool show(QWidget* page, int width, int height = 700) {
        m_navigator = showAlone(page, width, height);
        return QTest::qWaitForWindowExposed(m_navigator.get(), kWaitMs);
    }

private:
    PinnedClock m_clock;
    SharedModeRig m_rig;
    std::shared_ptr<SqlDatabase> m_database;
    std::unique_ptr<MoneySeed> m_seed;
    std::unique_ptr<Navigator> m_navigator;
};
