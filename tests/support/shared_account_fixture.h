#pragma once

#include "fakes/fake_shared_account_api.h"
#include "fakes/test_certificates.h"
#include "platform/fake_native_channel.h"
#include "services/shared/web_session.h"

// A web session against a fresh fake shared-account API, its cookies in the fake channel's "cloud"
// slot, the test root trusted while it lives.
struct SharedAccountFixture {
    TrustedTestRoot root;
    FakeSharedAccountApi api;
    FakeNativeChannel channel;
    WebSession session{api.origin(), QStringLiteral("cloud"), channel};
};
