#include "APIClientTestSupport.h"
#include "VPNRecordFixtures.h"

#include "DataKit/Mappings/VPNMappings.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Repositories/NodeRepositoryImpl.h"
#include "TestSupport/RunTask.h"

#include <functional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::decodeData;
using test::kExitIPJSON;
using test::kNodeAreasJSON;
using test::kNodeCatalogJSON;
using test::kPinResultJSON;
using test::kProbeTargetsJSON;
using test::kTunnelProfileJSON;
using test::patched;
using test::runTask;

struct RepositoryHarness : test::APIClientHarness {
    NodeRepositoryImpl repository{client, store};

    // A reply of code 0 carrying `data` (JSON text; "null" leaves "data" out).
    static HTTPReply data(std::string_view json, HTTPHeaders headers = {}) {
        return envelope(0, JSONCoding::parse(json), "", std::move(headers));
    }
    std::optional<CachedPinnedScopeRecord> storedPin(std::string_view accountId) {
        return store.cachedPinnedScope(accountId);
    }
    void cachePin(std::string_view accountId, PinnedScopeDTO scope) {
        ASSERT_TRUE(store.updatePinnedScope(accountId, std::move(scope)));
    }
};

// The error an operation fails with; none when it succeeds.
std::optional<DomainError> failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const DomainError& error) {
        return error;
    }
    return std::nullopt;
}

std::string fullURL(const HTTPRequest& request) {
    return request.url.toString(QUrl::FullyEncoded).toStdString();
}

const PinnedScopeDTO kEarlierPin{"province", std::nullopt, "CN", "GD"};

PinnedScopeDTO nodePin(std::string nodeId, std::optional<std::string> countryCode = std::nullopt) {
    return PinnedScopeDTO{"node", std::move(nodeId), std::move(countryCode), std::nullopt};
}

// --- The instance table: one row per repository operation ---

struct InstanceCase {
    std::string name;
    std::string data;  // the reply's "data"
    // Runs the operation against a reply carrying `data` and checks the domain value it returns.
    std::function<void(RepositoryHarness&, const std::string& data)> run;
    std::string method;
    std::string url;
    std::optional<std::string> body;
    // The pin cached for the signed-in account afterwards; none: the earlier one is kept.
    std::optional<CachedPinnedScopeRecord> pinAfter;
    // The same operation through the port, with a cancellation token.
    std::function<QCoro::Task<void>(NodeRepository&, CancelToken)> start;
    bool boundToAccount = false;
};

std::ostream& operator<<(std::ostream& out, const InstanceCase& c) {
    return out << c.name;
}

std::vector<InstanceCase> instanceCases() {
    using H = RepositoryHarness;
    const std::string base = "https://api.example.com/base";
    return {
        {"fetchCatalog", std::string(kNodeCatalogJSON),
         [](H& h, const std::string& data) {
             const NodeCatalog catalog = runTask(h.repository.fetchCatalog());
             EXPECT_EQ(catalog, toDomain(decodeData<NodeCatalogDTO>(data)));
             EXPECT_EQ(catalog.nodes.size(), 3u);
             EXPECT_EQ(catalog.pinned, (PinnedScope{PinScope::Node, "jp-tyo-01", std::nullopt, std::nullopt}));
         },
         "GET", base + "/app/v1/nodes", std::nullopt, CachedPinnedScopeRecord(nodePin("jp-tyo-01")),
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.fetchCatalog(t); }},
        {"fetchPinnedScope", std::string(kNodeCatalogJSON),
         [](H& h, const std::string&) {
             EXPECT_EQ(runTask(h.repository.fetchPinnedScope()),
                       (PinnedScope{PinScope::Node, "jp-tyo-01", std::nullopt, std::nullopt}));
         },
         "GET", base + "/app/v1/nodes", std::nullopt, CachedPinnedScopeRecord(nodePin("jp-tyo-01")),
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.fetchPinnedScope(t); }},
        {"pin", std::string(kPinResultJSON),
         [](H& h, const std::string& data) {
             const PinNodeResult result = runTask(h.repository.pin(PinTarget{PinScope::Country, "jp"}));
             EXPECT_EQ(result, toDomain(decodeData<PinNodeResultDTO>(data)));
             EXPECT_EQ(result.node.countryCode, "JP");
             EXPECT_EQ(result.pinned, (PinnedScope{PinScope::Country, std::nullopt, "jp", std::nullopt}));
         },
         "PUT", base + "/app/v1/me/pinned-node", R"({"country_code":"jp","scope":"country"})",
         CachedPinnedScopeRecord(PinnedScopeDTO{"country", std::nullopt, "jp", std::nullopt}),
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> {
             co_await r.pin({PinScope::Country, "jp"}, t);
         }},
        {"unpin", "null", [](H& h, const std::string&) { runTask(h.repository.unpin()); }, "DELETE",
         base + "/app/v1/me/pinned-node", std::nullopt, CachedPinnedScopeRecord(std::nullopt),
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.unpin(t); }},
        {"fetchAreas", std::string(kNodeAreasJSON),
         [](H& h, const std::string& data) {
             const NodeAreas areas = runTask(h.repository.fetchAreas("cn"));
             EXPECT_EQ(areas, toDomain(decodeData<NodeAreasDTO>(data)));
             EXPECT_EQ(areas.countryCode, "CN");
             EXPECT_EQ(areas.areas.size(), 2u);
         },
         "GET", base + "/app/v1/nodes/areas?country=CN", std::nullopt, std::nullopt,
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.fetchAreas("cn", t); }},
        {"fetchExitIP apiHost", std::string(kExitIPJSON),
         [](H& h, const std::string&) {
             EXPECT_EQ(runTask(h.repository.fetchExitIP(ExitIPTarget::apiHost())),
                       (ExitIP{"203.0.*.*", ExitIPFamily::IPv4, *JSONCoding::parseDate("2024-04-30T23:00:00.000Z")}));
         },
         "GET", base + "/app/v1/tunnel/exit-ip", std::nullopt, std::nullopt,
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> {
             co_await r.fetchExitIP(ExitIPTarget::apiHost(), t);
         }},
        {"fetchExitIP host", std::string(kExitIPJSON),
         [](H& h, const std::string& data) {
             EXPECT_EQ(runTask(h.repository.fetchExitIP(ExitIPTarget::host("ip.example.com"))),
                       toDomain(decodeData<ExitIPDTO>(data)));
         },
         // Over https to the named host: no port, nothing of the base address.
         "GET", "https://ip.example.com/app/v1/tunnel/exit-ip", std::nullopt, std::nullopt,
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> {
             co_await r.fetchExitIP(ExitIPTarget::host("ip.example.com"), t);
         }},
        {"fetchProbeTargets", std::string(kProbeTargetsJSON),
         [](H& h, const std::string& data) {
             const ProbeTargets targets = runTask(h.repository.fetchProbeTargets());
             EXPECT_EQ(targets, toDomain(decodeData<ProbeTargetsDTO>(data)));
             ASSERT_EQ(targets.targets.size(), 2u);
             EXPECT_EQ(targets.targets[1], (ProbeTarget{"sg-sin-01", "probe-sg.example.com", 8443}));
         },
         "GET", base + "/app/v1/tunnel/probe-targets", std::nullopt, std::nullopt,
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> { co_await r.fetchProbeTargets(t); }},
        {"fetchTunnelProfile", std::string(kTunnelProfileJSON),
         [](H& h, const std::string& data) {
             const TunnelRequest request = TunnelRequest::automatic({"hk-01"}, {{"jp-tyo-01", 48}});
             const TunnelProfile profile = runTask(h.repository.fetchTunnelProfile(request, "u1"));
             EXPECT_EQ(profile, toDomain(decodeData<TunnelProfileDTO>(data), TunnelMode::Auto));
             EXPECT_EQ(profile.node.nodeId, "jp-tyo-01");
             EXPECT_EQ(profile.match.reason, TunnelProfile::MatchReason::LatencyHint);
         },
         "POST", base + "/app/v1/tunnel/profile",
         R"({"exclude_node_ids":["hk-01"],"latency_hints":[{"node_id":"jp-tyo-01","rtt_ms":48}],"mode":"auto"})",
         std::nullopt,
         [](NodeRepository& r, CancelToken t) -> QCoro::Task<void> {
             co_await r.fetchTunnelProfile(TunnelRequest::automatic(), "u1", t);
         },
         true},
    };
}

struct NodeRepositoryInstance : ::testing::TestWithParam<InstanceCase>, RepositoryHarness {
    void SetUp() override {
        signIn("A1", "u1");
        cachePin("u1", kEarlierPin);
    }
    void expectPinAfterSuccess() {
        const auto& c = GetParam();
        EXPECT_EQ(storedPin("u1"), c.pinAfter.value_or(CachedPinnedScopeRecord(kEarlierPin)));
    }
};

TEST_P(NodeRepositoryInstance, SendsItsEndpointAndReturnsTheMappedRecord) {
    const auto& c = GetParam();
    // An entity tag on the reply changes nothing: none of these requests is conditional.
    transport.enqueue(data(c.data, {{"ETag", "\"v9\""}}));
    c.run(*this, c.data);

    ASSERT_EQ(transport.requestCount(), 1u);
    const HTTPRequest request = transport.requests().front();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(fullURL(request), c.url);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.header("Authorization"), "Bearer A1");
    for (const char* header : {"X-Timestamp", "X-Nonce", "X-Signature"}) {
        EXPECT_TRUE(request.header(header)) << header << ": every one of these requests is signed";
    }
    EXPECT_FALSE(request.header("If-None-Match"));
    EXPECT_FALSE(request.header("Idempotency-Key"));
    expectPinAfterSuccess();
}

TEST_P(NodeRepositoryInstance, OnlyTheTunnelProfileIsBoundToAnAccount) {
    const auto& c = GetParam();
    signIn("B1", "u2");  // another account's session
    transport.enqueue(data(c.data));
    const auto error = failureOf([&] { c.run(*this, c.data); });
    if (c.boundToAccount) {
        EXPECT_EQ(error, DomainError::sessionChanged());
        EXPECT_EQ(transport.requestCount(), 0u) << "nothing is sent for another account";
    } else {
        EXPECT_EQ(error, std::nullopt);
        ASSERT_EQ(transport.requestCount(), 1u);
        EXPECT_EQ(transport.requests().front().header("Authorization"), "Bearer B1");
    }
}

// Not modified, server codes, broken replies and transport failures reach the
// caller as the client gives them: once, unchanged, with no pin written.
TEST_P(NodeRepositoryInstance, FailuresPassThroughUnchanged) {
    const auto& c = GetParam();
    const struct {
        const char* name;
        std::function<void(test::ScriptedHTTPTransport&)> script;
        DomainError error;
    } failures[] = {
        {"304",
         [](auto& t) {
             t.enqueueReply(304, "", {{"ETag", "\"v9\""}});
         },
         DomainError::decoding()},
        {"server code outside the table", [](auto& t) { t.enqueue(envelope(3101, nullptr, "  节点维护中\n")); },
         DomainError::business(3101, "节点维护中")},
        {"rate limited",
         [](auto& t) {
             t.enqueue(envelope(2011, nullptr, "", {{"Retry-After", "30"}}));
         },
         DomainError::rateLimited(30)},
        {"HTML from a proxy", [](auto& t) { t.enqueueReply(502, "<html>bad gateway</html>"); },
         DomainError::server(502, "服务暂时不可用，请稍后再试")},
        {"data missing", [](auto& t) { t.enqueue(envelope(0, nullptr)); }, DomainError::decoding()},
        {"transport", [](auto& t) { t.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused")); },
         DomainError::network()},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        if (c.name == "unpin" && std::string_view(failure.name) == "data missing") continue;  // EmptyData reads nothing
        const std::size_t before = transport.requestCount();
        failure.script(transport);
        EXPECT_EQ(failureOf([&] { c.run(*this, c.data); }), failure.error);
        EXPECT_EQ(transport.requestCount(), before + 1) << "nothing is resent";
        EXPECT_EQ(storedPin("u1"), CachedPinnedScopeRecord(kEarlierPin));
    }
}

TEST_P(NodeRepositoryInstance, CancellationEndsTheCallWithoutAValue) {
    const auto& c = GetParam();
    auto held = transport.enqueueHeld(data(c.data));
    CancelSource source;
    bool cancelled = false;
    auto call = c.start(repository, source.token());
    ASSERT_TRUE(test::spinUntil([&] { return held->isWaiting(); }));
    source.cancel();
    try {
        runTask(std::move(call));
    } catch (const CancelledError&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(storedPin("u1"), CachedPinnedScopeRecord(kEarlierPin));
}

INSTANTIATE_TEST_SUITE_P(Operations, NodeRepositoryInstance, ::testing::ValuesIn(instanceCases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

// --- The pin kept on the stored session ---

struct NodeRepositoryPin : ::testing::Test, RepositoryHarness {};

TEST_F(NodeRepositoryPin, ACatalogueWithoutAPinClearsTheAccountsStoredPin) {
    signIn("A1", "u1");
    cachePin("u1", kEarlierPin);
    transport.enqueue(data(patched(kNodeCatalogJSON, R"([{"op":"remove","path":"/pinned"}])")));
    EXPECT_EQ(runTask(repository.fetchPinnedScope()), std::nullopt);
    EXPECT_EQ(storedPin("u1"), CachedPinnedScopeRecord(std::nullopt)) << "known to have no pin";
}

TEST_F(NodeRepositoryPin, TheAccountIsTheProfilesUidWhenNoIdIsStored) {
    StoredSession stored = session("A1", "ignored");
    stored.user = UserProfileDTO{"u7", std::nullopt, std::nullopt, false, "active", clock.now(), std::nullopt};
    stored.setAccountId(std::nullopt);
    store.save(stored);
    ASSERT_EQ(store.current()->storedAccountId, std::nullopt);
    transport.enqueue(data(kNodeCatalogJSON));
    runTask(repository.fetchCatalog());
    EXPECT_EQ(storedPin("u7"), CachedPinnedScopeRecord(nodePin("jp-tyo-01")));
}

TEST_F(NodeRepositoryPin, ASessionWithoutAnAccountStillSendsAndStoresNothing) {
    store.save(StoredSession("A1", clock.now() + 1h, "R1", clock.now() + 720h));
    transport.enqueue(data(kNodeCatalogJSON));
    EXPECT_EQ(runTask(repository.fetchCatalog()).pinnedNodeId, "jp-tyo-01");
    EXPECT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(store.current()->pinnedScope, std::nullopt);
}

TEST_F(NodeRepositoryPin, WithNoSessionTheRequiredTokenIsMissingAndNothingIsSent) {
    EXPECT_EQ(failureOf([&] { runTask(repository.fetchCatalog()); }), DomainError::unauthenticated());
    EXPECT_EQ(failureOf([&] { runTask(repository.unpin()); }), DomainError::unauthenticated());
    EXPECT_EQ(transport.requestCount(), 0u);
}

TEST_F(NodeRepositoryPin, EveryCatalogueCallAsksAgainWithoutAnEntityTag) {
    signIn("A1", "u1");
    transport.enqueue(data(kNodeCatalogJSON, {{"ETag", "\"c1\""}}));
    transport.enqueue(data(kNodeCatalogJSON, {{"ETag", "\"c1\""}}));
    const auto first = runTask(repository.fetchPinnedScope());
    EXPECT_EQ(runTask(repository.fetchPinnedScope()), first);
    ASSERT_EQ(transport.requestCount(), 2u);
    for (const auto& request : transport.requests()) EXPECT_FALSE(request.header("If-None-Match"));
}

// The account is read before the request goes out: a switch of account while
// it runs leaves the new account's pin alone.
TEST_F(NodeRepositoryPin, ASessionSwitchedDuringTheRequestIsNotWritten) {
    const std::vector<std::pair<const char*, std::function<QCoro::Task<void>(NodeRepository&)>>> operations = {
        {"fetchCatalog", [](NodeRepository& r) -> QCoro::Task<void> { co_await r.fetchCatalog(); }},
        {"fetchPinnedScope", [](NodeRepository& r) -> QCoro::Task<void> { co_await r.fetchPinnedScope(); }},
        {"pin",
         [](NodeRepository& r) -> QCoro::Task<void> {
             co_await r.pin({PinScope::Node, "jp-tyo-01"});
         }},
        {"unpin", [](NodeRepository& r) -> QCoro::Task<void> { co_await r.unpin(); }},
    };
    const std::string replies[] = {std::string(kNodeCatalogJSON), std::string(kNodeCatalogJSON),
                                   std::string(kPinResultJSON), "null"};
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(operations[i].first);
        signIn("A1", "u1");
        auto held = transport.enqueueHeld(data(replies[i]));
        auto call = operations[i].second(repository);
        ASSERT_TRUE(held->isWaiting());
        signIn("B1", "u2");
        cachePin("u2", kEarlierPin);
        held->release();
        runTask(std::move(call));
        EXPECT_EQ(storedPin("u2"), CachedPinnedScopeRecord(kEarlierPin));
    }
}

TEST_F(NodeRepositoryPin, ThePinAReplyLeavesIsStored) {
    const struct {
        const char* name;
        const char* patch;
        CachedPinnedScopeRecord stored;
    } cases[] = {
        {"the reply's pin", "[]", CachedPinnedScopeRecord(PinnedScopeDTO{"country", std::nullopt, "jp", std::nullopt})},
        {"a node pin from the node id, the country in capitals", R"([{"op":"remove","path":"/pinned"}])",
         CachedPinnedScopeRecord(nodePin("jp-tyo-01", "JP"))},
        {"no pin at all", R"([{"op":"remove","path":"/pinned"},{"op":"remove","path":"/pinned_node_id"}])",
         CachedPinnedScopeRecord(std::nullopt)},
    };
    signIn("A1", "u1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cachePin("u1", kEarlierPin);
        const std::string reply = patched(kPinResultJSON, c.patch);
        transport.enqueue(data(reply));
        EXPECT_EQ(runTask(repository.pin({PinScope::Country, "jp"})), toDomain(decodeData<PinNodeResultDTO>(reply)));
        EXPECT_EQ(storedPin("u1"), c.stored);
    }
}

TEST_F(NodeRepositoryPin, EachScopeSendsItsOneIdentifier) {
    const struct {
        PinTarget target;
        const char* body;
    } cases[] = {
        {{PinScope::Node, "jp-tyo-01"}, R"({"node_id":"jp-tyo-01","scope":"node"})"},
        {{PinScope::Country, "jp"}, R"({"country_code":"jp","scope":"country"})"},
        {{PinScope::Province, "GD"}, R"({"province_code":"GD","scope":"province"})"},
    };
    signIn("A1", "u1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        transport.enqueue(data(kPinResultJSON));
        runTask(repository.pin(c.target));
        EXPECT_EQ(transport.requests().back().body, c.body);
    }
}

TEST_F(NodeRepositoryPin, AnUnknownScopeFailsBeforeAnythingIsSent) {
    signIn("A1", "u1");
    cachePin("u1", kEarlierPin);
    EXPECT_EQ(failureOf([&] {
                  runTask(repository.pin({PinScope::Unknown, "x"}));
              }),
              DomainError::validation("不支持的固定范围"));
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_EQ(storedPin("u1"), CachedPinnedScopeRecord(kEarlierPin));
}

// --- Areas and exit IP ---

TEST_F(NodeRepositoryPin, TheCountryCodeIsOneUpperCaseQueryItem) {
    signIn("A1", "u1");
    const std::pair<const char*, const char*> cases[] = {
        {"cn", "country=CN"}, {"gb&x=1", "country=GB%26X%3D1"},  // cannot add a query item of its own
    };
    for (const auto& [code, query] : cases) {
        transport.enqueue(data(kNodeAreasJSON));
        runTask(repository.fetchAreas(code));
        EXPECT_EQ(transport.requests().back().url.query(QUrl::FullyEncoded).toStdString(), query);
    }
}

TEST_F(NodeRepositoryPin, AHiddenExitIPSendsNothing) {
    signIn("A1", "u1");
    EXPECT_EQ(failureOf([&] { runTask(repository.fetchExitIP(ExitIPTarget::hidden())); }),
              DomainError::unknown("出口 IP 已隐藏，不发送请求"));
    EXPECT_EQ(transport.requestCount(), 0u);
}

// A host the client may not use fails with the invalid-address error before
// any request, not even the token refresh an expiring token would start, and
// whatever the session.
TEST_F(NodeRepositoryPin, AnExitIPHostThatFailsTheCheckSendsNothing) {
    const std::string longLabel(64, 'a');
    const std::string hosts[] = {
        "IP.example.com",           "localhost",
        longLabel + ".example.com", "ip.example.com:8443",
        "ip.example.com.",          "ip.example.com/other",
        "user@ip.example.com",      "",
        "-ip.example.com",
    };
    const DomainError invalid = DomainError::unknown("无效的请求地址：/app/v1/tunnel/exit-ip");
    for (const bool signedIn : {true, false}) {
        if (signedIn) signIn("A1", "u1", 10s);  // inside the refresh leeway
        for (const auto& host : hosts) {
            SCOPED_TRACE(host);
            EXPECT_EQ(failureOf([&] { runTask(repository.fetchExitIP(ExitIPTarget::host(host))); }), invalid);
        }
    }
    EXPECT_EQ(transport.requestCount(), 0u);
}

// --- The tunnel profile ---

struct NodeRepositoryTunnelProfile : ::testing::Test, RepositoryHarness {};

TEST_F(NodeRepositoryTunnelProfile, TheBodyFollowsTheRequestsMode) {
    TunnelRequest pinned{TunnelMode::Pinned, {"hk-01"}, {{"jp-tyo-01", 48}}};
    const struct {
        const char* name;
        TunnelRequest request;
        const char* body;
    } cases[] = {
        {"pinned: exclusions and hints left out", pinned, R"({"mode":"pinned"})"},
        {"automatic without exclusions or hints", TunnelRequest::automatic(), R"({"mode":"auto"})"},
        {"automatic with exclusions only", TunnelRequest::automatic({"hk-01", "hk-01", ""}),
         R"({"exclude_node_ids":["hk-01"],"mode":"auto"})"},
    };
    signIn("A1", "u1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport.enqueue(data(kTunnelProfileJSON));
        runTask(repository.fetchTunnelProfile(c.request, "u1"));
        EXPECT_EQ(transport.requests().back().body, c.body);
    }
}

TEST_F(NodeRepositoryTunnelProfile, NoSessionMeansTheSessionChangedAndNothingIsSent) {
    EXPECT_EQ(failureOf([&] { runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u1")); }),
              DomainError::sessionChanged());
    EXPECT_EQ(transport.requestCount(), 0u);
}

TEST_F(NodeRepositoryTunnelProfile, TheCurrentTokenOfTheSameAccountIsUsed) {
    signIn("A1", "u1");
    ASSERT_TRUE(store.updateTokens(TokenPairDTO{"A2", clock.now() + 1h, "R2", clock.now() + 720h},
                                   SessionStore::fingerprint("A1")));
    transport.enqueue(data(kTunnelProfileJSON));
    runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u1"));
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A2");
}

// A session-ending code for the old token, while the store meanwhile holds a
// new session: the same account gets one resend, another account none.
TEST_F(NodeRepositoryTunnelProfile, AReplacedSessionIsJudgedByItsAccount) {
    const struct {
        const char* account;
        std::optional<DomainError> error;
        std::size_t requests;
    } cases[] = {{"u1", std::nullopt, 2}, {"u2", DomainError::sessionChanged(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        RepositoryHarness h;
        h.signIn("A1", "u1");
        auto held = h.transport.enqueueHeld(failure(2003));
        h.transport.enqueue(data(kTunnelProfileJSON));
        auto call = h.repository.fetchTunnelProfile(TunnelRequest::automatic(), "u1");
        ASSERT_TRUE(held->isWaiting());
        h.signIn("B1", c.account);
        held->release();
        EXPECT_EQ(failureOf([&] { runTask(std::move(call)); }), c.error);
        EXPECT_EQ(h.transport.requestCount(), c.requests);
        if (c.requests == 2) EXPECT_EQ(h.transport.requests().back().header("Authorization"), "Bearer B1");
        EXPECT_EQ(h.storedToken(), "B1") << "the newer session is kept";
    }
}

TEST_F(NodeRepositoryTunnelProfile, AnUnlistedMatchModeIsTheRequestedMode) {
    const struct {
        const char* word;
        TunnelMode requested;
        TunnelMode expected;
    } cases[] = {
        {"fallback", TunnelMode::Pinned, TunnelMode::Pinned},
        {"fallback", TunnelMode::Auto, TunnelMode::Auto},
        {"Auto", TunnelMode::Pinned, TunnelMode::Pinned},
        {"auto", TunnelMode::Pinned, TunnelMode::Auto},
    };
    signIn("A1", "u1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        transport.enqueue(
            data(patched(kTunnelProfileJSON,
                         std::string(R"([{"op":"replace","path":"/match/mode","value":")") + c.word + R"("}])")));
        const TunnelRequest request{c.requested, {}, {}};
        EXPECT_EQ(runTask(repository.fetchTunnelProfile(request, "u1")).match.mode, c.expected);
    }
}

TEST_F(NodeRepositoryTunnelProfile, AMalformedOptionalPartIsDroppedAndAMalformedStrictPartFails) {
    signIn("A1", "u1");
    transport.enqueue(data(patched(kTunnelProfileJSON, R"([{"op":"replace","path":"/health_check","value":[1]}])")));
    const TunnelProfile profile = runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u1"));
    EXPECT_EQ(profile.healthCheck, std::nullopt);
    EXPECT_TRUE(profile.probe);

    transport.enqueue(data(patched(kTunnelProfileJSON, R"([{"op":"replace","path":"/outbound/port","value":"443"}])")));
    EXPECT_EQ(failureOf([&] { runTask(repository.fetchTunnelProfile(TunnelRequest::automatic(), "u1")); }),
              DomainError::decoding());
}

}  // namespace
}  // namespace qiv
