#pragma once

#include "CoreKit/DeviceIdentity.h"
#include "CoreKit/InMemorySecureStore.h"
#include "CoreKit/JSONCoding.h"
#include "CoreKit/ServerTimeOffset.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/SessionEvents.h"
#include "TestSupport/Data/ScriptedHTTPTransport.h"
#include "TestSupport/ManualClock.h"

#include <gtest/gtest.h>

namespace qiv::test {

// A small response record for the client's tests.
struct ProfileRecord {
    std::string uid;
    std::optional<std::string> displayName;
    static ProfileRecord decode(const JSONObjectReader& r) {
        return {r.required<std::string>("uid"), r.optional<std::string>("displayName")};
    }
    bool operator==(const ProfileRecord&) const = default;
};

// One client over a scripted transport, an in-memory keychain and a manual clock.
struct APIClientHarness {
    InMemorySecureStore secure;
    SessionStore store{secure};
    DeviceIdentity identity{secure};
    ManualClock clock;
    ServerTimeOffset offset{clock};
    SessionEvents events;
    ScriptedHTTPTransport transport;
    std::vector<SessionInvalidationReason> emitted;
    SessionEvents::Subscription subscription =
        events.subscribe([this](SessionInvalidationReason reason) { emitted.push_back(reason); });
    APIClient client{configuration(), transport, store, identity, offset, events};

    static APIClientConfiguration configuration() {
        return APIClientConfiguration{
            .baseURL = QUrl(QStringLiteral("https://api.example.com/base//")),
            .platform = APIClientConfiguration::Platform::macos,
            .appVersion = "1.2.3",
            .appBuild = 45,
            .osVersion = "6.1",
            .acceptLanguage = "zh-CN",
            .timeoutInterval = 20,
            .proactiveRefreshLeeway = 30,
            .deviceCacheTTL = 10,
            .pendingDeletionMaxAge = 86400,
        };
    }

    StoredSession session(std::string access, std::string account = "u1",
                          std::chrono::seconds accessLife = std::chrono::hours(1)) {
        return StoredSession(std::move(access), clock.now() + accessLife, "R-" + account,
                             clock.now() + std::chrono::hours(24 * 30), std::nullopt, std::move(account), std::nullopt);
    }
    void signIn(std::string access, std::string account = "u1",
                std::chrono::seconds accessLife = std::chrono::hours(1)) {
        store.save(session(std::move(access), std::move(account), accessLife));
    }
    std::optional<std::string> storedToken() {
        const auto s = store.current();
        return s ? std::optional<std::string>(s->accessToken) : std::nullopt;
    }

    // A test operation: its fixed facts and what one call carries, both open to change.
    struct TestEndpoint {
        EndpointDescription description;
        EndpointCall call;
    };
    static EndpointDescription withAuth(EndpointDescription description, EndpointAuth auth) {
        description.auth = auth;
        return description;
    }
    static TestEndpoint testEndpoint(EndpointAuth auth = EndpointAuth::Required) {
        return TestEndpoint{
            .description = withAuth(EndpointDescription::standard("fetchProfile", HTTPMethod::Get, "/app/v1/me"), auth),
            .call = {},
        };
    }
    static Endpoint<ProfileRecord> profile(TestEndpoint e = testEndpoint()) {
        return Endpoint<ProfileRecord>(e.description, std::move(e.call));
    }

    static HTTPReply envelope(std::int64_t code, nlohmann::json data = nullptr, std::string msg = "",
                              HTTPHeaders headers = {}, int status = 200) {
        nlohmann::json body = {{"code", code}, {"msg", msg}, {"request_id", "req-1"}};
        if (!data.is_null()) body["data"] = std::move(data);
        return HTTPReply{status, std::move(headers), body.dump()};
    }
    static HTTPReply ok(std::string uid = "u1", HTTPHeaders headers = {}) {
        return envelope(0, {{"uid", uid}, {"display_name", "名字"}}, "", std::move(headers));
    }
    static HTTPReply failure(std::int64_t code, std::optional<std::string> reason = std::nullopt) {
        nlohmann::json data = nullptr;
        if (reason) data = {{"details", {{"reason", *reason}}}};
        return envelope(code, std::move(data), "服务端消息");
    }
    HTTPReply tokenPair(std::string access) {
        return envelope(0, {{"access_token", access},
                            {"access_expires_at", JSONCoding::formatDate(clock.now() + std::chrono::hours(1))},
                            {"refresh_token", "R-next"},
                            {"refresh_expires_at", JSONCoding::formatDate(clock.now() + std::chrono::hours(720))}});
    }

    static std::optional<std::string> bearer(const HTTPRequest& request) { return request.header("Authorization"); }
};

struct APIClientFixture : ::testing::Test, APIClientHarness {};

// The kind of the DomainError that `run` throws, or none when it throws none.
inline std::optional<DomainError::Kind> errorKindOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const DomainError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace qiv::test
