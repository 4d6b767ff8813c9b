#include "APIClientTestSupport.h"

#include "DataKit/Repositories/ConsentRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::runTask;
using ConsentRepositoryKind = DomainError::Kind;
using Json = nlohmann::json;

using test::errorKindOf;

const Date decidedAt = dateFromUnixMilliseconds(1704067200123);

const std::vector<ConsentRecord> decisions{
    {"terms", "3", true, decidedAt},
    {"ai_processing", "1", false, decidedAt + 5s},
    {"terms", "2", true, decidedAt - 24h},  // order kept, nothing merged
};

Json consentRepositoryWireItems(const std::vector<ConsentRecord>& records) {
    Json items = Json::array();
    for (const auto& r : records) {
        items.push_back(
            {{"doc", r.doc}, {"version", r.version}, {"granted", r.granted}, {"at", JSONCoding::formatDate(r.at)}});
    }
    return items;
}

HTTPReply stateReply(const std::vector<ConsentRecord>& records) {
    return APIClientHarness::envelope(0, {{"items", consentRepositoryWireItems(records)}}, "", {{"ETag", "\"c1\""}});
}

struct ConsentHarness : APIClientHarness {
    ConsentRepositoryImpl repository{client};
};

struct ConsentRepositoryTest : ::testing::Test, ConsentHarness {};

// The four operations: what goes out and what comes back.
TEST(ConsentRepository, RequestsAndReplies) {
    const std::vector<ConsentRecord> held{{"privacy", "7", true, decidedAt + 1h},
                                          {"voice_input", "1", false, decidedAt}};
    struct Case {
        const char* name;
        std::function<QCoro::Task<std::vector<ConsentRecord>>(ConsentRepositoryImpl&)> call;
        std::string method;
        std::optional<std::string> body;
    };
    const std::string recordBody = Json{{"items", consentRepositoryWireItems(decisions)}}.dump();
    const Case cases[] = {
        {"record for the account", [](ConsentRepositoryImpl& r) { return r.record(decisions, std::string("u1")); },
         "POST", recordBody},
        {"record for whoever is signed in", [](ConsentRepositoryImpl& r) { return r.record(decisions); }, "POST",
         recordBody},
        {"current for the account", [](ConsentRepositoryImpl& r) { return r.current(std::string("u1")); }, "GET",
         std::nullopt},
        {"current for whoever is signed in", [](ConsentRepositoryImpl& r) { return r.current(); }, "GET", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsentHarness h;
        h.signIn("A1", "u1");
        h.transport.enqueue(stateReply(held));
        EXPECT_EQ(runTask(c.call(h.repository)), held) << "every item mapped, in order";

        ASSERT_EQ(h.transport.requestCount(), 1u);
        const HTTPRequest sent = h.transport.requests().at(0);
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.url.path().toStdString(), "/base/app/v1/me/consents");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("Authorization"), "Bearer A1");
        EXPECT_TRUE(sent.header("X-Signature"));
        EXPECT_FALSE(sent.header("If-None-Match"));
        EXPECT_FALSE(sent.header("Idempotency-Key"));
    }
}

TEST_F(ConsentRepositoryTest, EmptyStateAndEmptyUpload) {
    signIn("A1", "u1");
    transport.enqueue(envelope(0, {{"items", Json::array()}}));
    EXPECT_EQ(runTask(repository.current(std::string("u1"))), std::vector<ConsentRecord>{});
    transport.enqueue(envelope(0, {{"items", Json::array()}}));
    EXPECT_EQ(runTask(repository.record({}, std::string("u1"))), std::vector<ConsentRecord>{});
    EXPECT_EQ(transport.requests().back().body, R"({"items":[]})");
}

// Bound to the account named, when one is; to none otherwise. Never to the
// session generation: a new session of the same account still gets the reply.
TEST_F(ConsentRepositoryTest, AccountBinding) {
    signIn("B1", "u2");
    EXPECT_EQ(errorKindOf([&] { runTask(repository.record(decisions, std::string("u1"))); }),
              ConsentRepositoryKind::SessionChanged);
    EXPECT_EQ(errorKindOf([&] { runTask(repository.current(std::string("u1"))); }),
              ConsentRepositoryKind::SessionChanged);
    EXPECT_EQ(transport.requestCount(), 0u);

    transport.enqueue(stateReply(decisions));
    EXPECT_EQ(runTask(repository.record(decisions)), decisions) << "unbound: whoever is signed in";

    auto held = transport.enqueueHeld(stateReply(decisions));
    auto call = repository.current(std::string("u2"));
    signIn("B2", "u2");
    held->release();
    EXPECT_EQ(runTask(std::move(call)), decisions);

    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("B2"), std::nullopt, std::nullopt));
    EXPECT_EQ(errorKindOf([&] { runTask(repository.current()); }), ConsentRepositoryKind::Unauthenticated);
    EXPECT_EQ(errorKindOf([&] { runTask(repository.current(std::string("u2"))); }),
              ConsentRepositoryKind::SessionChanged);
}

TEST_F(ConsentRepositoryTest, FailuresPassUnchanged) {
    signIn("A1", "u1");
    struct Case {
        const char* name;
        HTTPReply reply;
        ConsentRepositoryKind kind;
    };
    Json badItem = consentRepositoryWireItems(decisions);
    badItem[1].erase("granted");
    const Case cases[] = {
        {"not modified", HTTPReply{304, {}, ""}, ConsentRepositoryKind::Decoding},
        {"one bad item fails the reply", envelope(0, {{"items", badItem}}), ConsentRepositoryKind::Decoding},
        {"rate limited", envelope(2011, nullptr, "慢一点"), ConsentRepositoryKind::RateLimited},
        {"server unavailable", HTTPReply{503, {}, "<html></html>"}, ConsentRepositoryKind::Server},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport.enqueue(c.reply);
        EXPECT_EQ(errorKindOf([&] { runTask(repository.record(decisions, std::string("u1"))); }), c.kind);
        transport.enqueue(c.reply);
        EXPECT_EQ(errorKindOf([&] { runTask(repository.current(std::string("u1"))); }), c.kind);
    }
}

}  // namespace
}  // namespace qiv
