#pragma once

#include <memory>

#include "fakes/fake_shared_account_api.h"
#include "fakes/test_certificates.h"
#include "platform/fake_native_channel.h"
#include "platform/native_channel.h"
#include "services/mode_context.h"
#include "services/shared/web_session.h"

// A web session against a fresh fake shared-account API, its cookies in the fake channel's "cloud"
// slot, the test root trusted while it lives.
struct SharedAccountFixture {
    TrustedTestRoot root;
    FakeSharedAccountApi api;
    FakeNativeChannel channel;
    WebSession session{api.origin(), QStringLiteral("cloud"), channel};
};

// Shared-account mode running on a context of its own whose session talks to the fake API, the
// fake channel standing for the runner's; local mode runs again afterwards.
struct SharedModeRig {
    SharedAccountFixture account;
    ModeContext context{AppMode::SharedAccount};

    SharedModeRig() {
        NativeChannel::setRunning(&account.channel);
        context.setWebSession(
            std::make_unique<WebSession>(account.api.origin(), QStringLiteral("cloud"), account.channel));
        ModeContext::install(context);
        ModeContext::run(AppMode::SharedAccount);
    }
    ~SharedModeRig() {
        ModeContext::run(AppMode::Local);
        NativeChannel::setRunning(nullptr);
    }
    SharedModeRig(const SharedModeRig&) = delete;
    SharedModeRig& operator=(const SharedModeRig&) = delete;

    // The server's session from now on, already read by this device.
    void signIn(const Json& state) {
        account.api.setSession(state);
        context.heldWebSession()->refreshBlocking();
    }
};
