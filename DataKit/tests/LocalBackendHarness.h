#pragma once

#include "APIClientTestSupport.h"

#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/Data/RunningDevBackend.h"

#include <gtest/gtest.h>

namespace qiv::test {

// The whole client over the real Qt transport against a local backend on
// 127.0.0.1, with a signed-in session ("A1", account "u1").
struct LocalBackend {
    LocalHTTPServer server;
    InMemorySecureStore secure;
    SessionStore store{secure};
    DeviceIdentity identity{secure};
    SystemClock clock;
    ServerTimeOffset offset{clock};
    SessionEvents events;
    TimerSleeper sleeper;
    NetworkAccessTransport transport{sleeper};
    APIClient client{configuration(), transport, store, identity, offset, events};

    LocalBackend() {
        store.save(StoredSession("A1", clock.now() + std::chrono::hours(1), "R1", clock.now() + std::chrono::hours(720),
                                 std::nullopt, std::string("u1"), std::nullopt));
    }

    APIClientConfiguration configuration() const {
        APIClientConfiguration c = APIClientHarness::configuration();
        c.baseURL = APIClientConfiguration::validatedBaseURL(server.url("/").toString().toStdString());
        return c;
    }

    // Every request as the server read it is signed with the device key over
    // exactly the path and query it arrived with.
    void expectSigned(const std::vector<ReceivedRequest>& requests) {
        for (const auto& request : requests) {
            const std::string target = request.path + (request.query.empty() ? "" : "?" + request.query);
            const std::string text = request.method + "\n" + target + "\n" + *request.header("X-Timestamp") + "\n" +
                                     *request.header("X-Nonce") + "\n" + Digest::sha256Hex(request.body);
            EXPECT_EQ(request.header("X-Signature"), HMACSigner(identity.credentials().deviceKey).signatureHex(text))
                << target;
        }
    }
};

struct LocalBackendTest : ::testing::Test, LocalBackend {};

// The whole client over the real Qt transport against the development
// backend in this process, which checks every request as the service does.
// The device is signed in: to a fixture account when one is named, else as a
// new device account. Client and backend share the clock.
struct DevBackendClient {
    SystemClock clock;
    RunningDevBackend backend;
    InMemorySecureStore secure;
    SessionStore store{secure};
    DeviceIdentity identity{secure};
    ServerTimeOffset offset{clock};
    SessionEvents events;
    TimerSleeper sleeper;
    NetworkAccessTransport transport{sleeper};
    APIClient client{configuration(), transport, store, identity, offset, events};
    std::string uid;

    // Signs in unless `signedIn` is false (a device that has never signed in).
    explicit DevBackendClient(const std::optional<std::string>& account = std::nullopt, bool signedIn = true)
        : backend(clock) {
        if (signedIn) signIn(account);
    }
    // A backend started with these options (a new device account signed in).
    explicit DevBackendClient(devbackend::BackendOptions options) : backend(clock, std::move(options)) { signIn(); }

    void signIn(const std::optional<std::string>& account = std::nullopt) {
        const DeviceCredentials credentials = identity.credentials();
        const auto issued = backend->signInDevice(credentials.deviceId, credentials.deviceKey, account);
        uid = issued.uid;
        store.save(StoredSession(issued.accessToken, issued.accessExpiresAt, issued.refreshToken,
                                 issued.refreshExpiresAt, std::nullopt, issued.uid, std::nullopt));
    }

    APIClientConfiguration configuration() const {
        APIClientConfiguration c = APIClientHarness::configuration();
        c.baseURL = APIClientConfiguration::validatedBaseURL(backend.baseURL() + "/");
        return c;
    }
};

struct DevBackendTest : ::testing::Test, DevBackendClient {};

}  // namespace qiv::test
