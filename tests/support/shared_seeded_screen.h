#pragma once

#include <QDateTime>
#include <memory>

#include "core/clock.h"
#include "services/change_counter.h"
#include "services/shared/remote_database_factory.h"
#include "support/money_fixture.h"
#include "support/seeded_screen.h"
#include "support/shared_account_fixture.h"
#include "ui/navigator.h"

// SeededScreen in shared-account mode: the clock pinned, a signed-in shared account whose data lies
// on the fake server (seeded through the running store, as another device would write it), and a
// navigator that shows the screen under test.
class SharedSeededScreen {
public:
    explicit SharedSeededScreen(const QDateTime& now)
        : m_clock(std::make_unique<PinnedClock>(now)), m_rig(std::make_unique<SharedModeRig>()) {
        m_rig->signIn(
            Json{{"authenticated", true}, {"phone", "09121234567"}, {"storage_epoch", std::string(32, 'e')}});
        m_seed = std::make_unique<MoneySeed>(*store().database());
    }
    ~SharedSeededScreen() { m_navigator.reset(); }

    MoneySeed& seed() { return *m_seed; }
    AppDatabase& store() { return m_rig->context.store(); }
    FakeSharedAccountApi& api() { return m_rig->account.api; }
    SharedModeRig& rig() { return *m_rig; }
    Navigator* navigator() { return m_navigator.get(); }
    // The shared data changed on the server (the session watch's or a confirmed command's raise).
    void publishRevision() { m_rig->context.sharedRevision().publish(); }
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

    bool show(QWidget* page, int width, int height = 700) {
        return showAsOnlyPage(m_navigator, page, width, height);
    }

private:
    std::unique_ptr<PinnedClock> m_clock;
    std::unique_ptr<SharedModeRig> m_rig;
    std::unique_ptr<MoneySeed> m_seed;
    std::unique_ptr<Navigator> m_navigator;
};
