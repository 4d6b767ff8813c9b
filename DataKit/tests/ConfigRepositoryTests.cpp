#include "APIClientTestSupport.h"

#include "CoreKit/Log.h"
#include "DataKit/Repositories/ConfigRepositoryImpl.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"

#include <algorithm>
#include <stdexcept>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::runTask;
using ConfigRepositoryKind = DomainError::Kind;
using Json = nlohmann::json;
using Snapshot = ConfigRepositoryImpl::CachedSnapshot;
using Items = std::map<std::string, ConfigValue>;

using test::errorKindOf;

// The snapshot file, in memory; saving can be made to fail.
struct MemoryCache final : ConfigRepositoryImpl::Cache {
    std::optional<Snapshot> stored;
    std::vector<Snapshot> saved;
    int loads = 0;
    bool failSaves = false;

    std::optional<Snapshot> load() override {
        ++loads;
        return stored;
    }
    void save(const Snapshot& snapshot) override {
        if (failSaves) throw std::runtime_error("磁盘已满");
        saved.push_back(snapshot);
        stored = snapshot;
    }
};

// Keys as the server writes them: dotted snake case, nested keys too.
const Json wireItems = {{"browser.home_url", "https://home.example.com/"},
                        {"feature.search_ai.enabled", false},
                        {"announcement.banner", {{"enabled", true}, {"text", "维护通知"}, {"link_url", nullptr}}}};

Items items() {
    return {{"browser.home_url", ConfigValue::fromString("https://home.example.com/")},
            {"feature.search_ai.enabled", ConfigValue::fromBool(false)},
            {"announcement.banner", ConfigValue::fromObject({{"enabled", ConfigValue::fromBool(true)},
                                                             {"text", ConfigValue::fromString("维护通知")},
                                                             {"link_url", ConfigValue::null()}})}};
}

HTTPReply configReply(const std::string& etag, HTTPHeaders headers = {}, Json items = wireItems,
                      std::int64_t interval = 600) {
    return APIClientHarness::envelope(0,
                                      {{"etag", etag},
                                       {"items", std::move(items)},
                                       {"refresh_interval_sec", interval},
                                       {"server_time", "2024-01-01T00:00:00.000Z"}},
                                      "", std::move(headers));
}

struct ConfigHarness : APIClientHarness {
    MemoryCache cache;
    ConfigRepositoryImpl repository{client, cache, [this] { return clock.now(); }};

    AppConfig refresh() { return runTask(repository.refresh()); }
    AppConfig current() { return runTask(repository.current()); }
    std::optional<std::string> lastIfNoneMatch() const { return transport.requests().back().header("If-None-Match"); }
};

struct ConfigRepositoryTest : ::testing::Test, ConfigHarness {};

// The tag kept from a reply: the body's "etag" unless it is empty, else the
// ETag header. The next refresh is conditional on it, or unconditional
// without one; a 304 then gives the same configuration and writes nothing.
TEST(ConfigRepository, EntityTagKeptAndSentBack) {
    struct Case {
        const char* name;
        std::string bodyTag;
        HTTPHeaders headers;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"body tag", "v1", {}, "v1"},
        {"body tag over the header", "v1", {{"ETag", "\"h1\""}}, "v1"},
        {"empty body tag: the header's", "", {{"ETag", "W/\"h2\""}}, "h2"},
        {"neither", "", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigHarness h;
        h.transport.enqueue(configReply(c.bodyTag, c.headers));
        const AppConfig fetched = h.refresh();

        const HTTPRequest first = h.transport.requests().at(0);
        EXPECT_EQ(first.method, "GET");
        EXPECT_EQ(first.url.path().toStdString(), "/base/app/v1/config");
        EXPECT_EQ(first.body, std::nullopt);
        EXPECT_FALSE(first.header("If-None-Match")) << "nothing held yet: unconditional";

        EXPECT_EQ(fetched, AppConfig::resolved(items(), c.kept, 600));
        EXPECT_EQ(fetched.etag, c.kept);
        ASSERT_EQ(h.cache.saved.size(), 1u);
        EXPECT_EQ(h.cache.saved[0], (Snapshot{items(), c.kept, 600, h.clock.now()})) << "items as received";

        h.transport.enqueueReply(304);
        EXPECT_EQ(h.refresh(), fetched);
        EXPECT_EQ(h.lastIfNoneMatch(), c.kept ? std::optional("\"" + *c.kept + "\"") : std::nullopt);
        EXPECT_EQ(h.cache.saved.size(), 1u) << "a 304 writes nothing";
        EXPECT_EQ(h.current(), fetched);
    }
}

// Keys reach the configuration exactly as sent, nested ones included.
TEST_F(ConfigRepositoryTest, KeysKeptAsSent) {
    transport.enqueue(configReply("v1"));
    const AppConfig fetched = refresh();
    for (const auto& [key, value] : items()) EXPECT_EQ(fetched.items.at(key), value) << key;
}

// Starting from the snapshot of an earlier launch: the first refresh is
// conditional on its tag, and a 304 keeps it.
TEST_F(ConfigRepositoryTest, StartsFromTheSnapshot) {
    cache.stored = Snapshot{items(), "c9", 900, clock.now() - 24h};
    const AppConfig cached = AppConfig::resolved(items(), "c9", 900);
    transport.enqueueReply(304);
    EXPECT_EQ(refresh(), cached);
    EXPECT_EQ(lastIfNoneMatch(), "\"c9\"");
    EXPECT_TRUE(cache.saved.empty());

    // What is held wins over the file from then on.
    cache.stored->etag = "other";
    transport.enqueueReply(304);
    EXPECT_EQ(refresh(), cached);
    EXPECT_EQ(lastIfNoneMatch(), "\"c9\"");
    EXPECT_EQ(cache.loads, 1);
}

TEST_F(ConfigRepositoryTest, CurrentIsHeldThenSnapshotThenDefaults) {
    EXPECT_EQ(current(), AppConfig::defaults());
    EXPECT_EQ(current().etag, std::nullopt);
    cache.stored = Snapshot{items(), "c1", 120, clock.now()};
    EXPECT_EQ(current(), AppConfig::resolved(items(), "c1", 120)) << "the defaults were not held";
    cache.stored.reset();
    EXPECT_EQ(current(), AppConfig::resolved(items(), "c1", 120)) << "the snapshot's configuration is held";

    transport.enqueueReply(304);
    EXPECT_EQ(refresh(), AppConfig::resolved(items(), "c1", 120));
}

// Optional authentication: a signed-in request carries the token and is
// signed; without a session it goes out bare. No account or generation
// binding: a reply that arrives after a new sign-in still applies.
TEST_F(ConfigRepositoryTest, AuthenticationIsOptionalAndUnbound) {
    transport.enqueue(configReply("v1"));
    refresh();
    EXPECT_FALSE(transport.requests().back().header("Authorization"));
    EXPECT_FALSE(transport.requests().back().header("X-Signature"));

    signIn("A1", "u1");
    auto held = transport.enqueueHeld(configReply("v2"));
    auto call = repository.refresh();
    EXPECT_EQ(transport.requests().back().header("Authorization"), "Bearer A1");
    EXPECT_TRUE(transport.requests().back().header("X-Signature"));
    signIn("B1", "u2");
    held->release();
    EXPECT_EQ(runTask(std::move(call)).etag, "v2");
}

TEST_F(ConfigRepositoryTest, FailedSaveIsLoggedAndTheRefreshStillApplies) {
    cache.stored = Snapshot{{}, "old", 300, clock.now() - 1h};
    cache.failSaves = true;
    test::LogCapture log;
    transport.enqueue(configReply("v2"));
    const AppConfig fetched = refresh();
    EXPECT_EQ(fetched, AppConfig::resolved(items(), "v2", 600));
    EXPECT_EQ(current(), fetched) << "held in memory";
    EXPECT_EQ(cache.stored->etag, "old") << "the file keeps its older content";

    const auto lines = log.lines();
    const auto line = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
        return l.text == QStringLiteral("写入配置缓存失败：磁盘已满");
    });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ(line->level, QtCriticalMsg);
    EXPECT_EQ(line->category, QString::fromLatin1(Log::config().categoryName()));

    transport.enqueueReply(304);
    refresh();
    EXPECT_EQ(lastIfNoneMatch(), "\"v2\"") << "the tag held in memory is the one sent";
}

// A failed refresh is the client's error, and memory and file stay as they were.
TEST_F(ConfigRepositoryTest, FailedRefreshChangesNothing) {
    transport.enqueue(configReply("v1"));
    const AppConfig before = refresh();
    struct Case {
        const char* name;
        std::function<void()> script;
        ConfigRepositoryKind kind;
    };
    const Case cases[] = {
        {"network", [&] { transport.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused")); },
         ConfigRepositoryKind::Network},
        {"server down",
         [&] {
             transport.enqueue(HTTPReply{503, {}, "<html></html>"});
         },
         ConfigRepositoryKind::Server},
        {"items missing",
         [&] {
             transport.enqueue(envelope(0, {{"etag", "v9"}, {"refresh_interval_sec", 1}}));
         },
         ConfigRepositoryKind::Decoding},
        {"etag missing",
         [&] {
             transport.enqueue(envelope(
                 0, {{"items", wireItems}, {"refresh_interval_sec", 1}, {"server_time", "2024-01-01T00:00:00.000Z"}}));
         },
         ConfigRepositoryKind::Decoding},
        {"items null", [&] { transport.enqueue(configReply("v9", {}, nullptr)); }, ConfigRepositoryKind::Decoding},
        {"server refusal", [&] { transport.enqueue(envelope(2011, nullptr, "慢一点")); },
         ConfigRepositoryKind::RateLimited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        EXPECT_EQ(errorKindOf([&] { refresh(); }), c.kind);
        EXPECT_EQ(current(), before);
        EXPECT_EQ(cache.saved.size(), 1u);
        EXPECT_EQ(cache.stored->etag, "v1");
    }
}

// A refresh does not hold the repository while it waits: current() and a
// second refresh run meanwhile. Replies apply in request order, so the first
// request's reply, arriving last, never replaces the newer configuration.
TEST_F(ConfigRepositoryTest, OlderReplyNeverReplacesANewerConfiguration) {
    auto firstReply = transport.enqueueHeld(configReply("v1"));
    transport.enqueue(configReply("v2", {}, {{"k", 2}}));
    auto first = repository.refresh();
    EXPECT_EQ(current(), AppConfig::defaults()) << "answered while the first refresh waits";
    const AppConfig second = refresh();
    EXPECT_EQ(second.etag, "v2");
    EXPECT_EQ(current(), second);

    firstReply->release();
    EXPECT_EQ(runTask(std::move(first)), second) << "the stale refresh gives the held configuration";
    EXPECT_EQ(current(), second);
    ASSERT_EQ(cache.saved.size(), 1u) << "the stale reply is not written";
    EXPECT_EQ(cache.stored->etag, "v2");
    for (const auto& request : transport.requests()) EXPECT_FALSE(request.header("If-None-Match"));
}

// Replies that come back in request order each apply.
TEST_F(ConfigRepositoryTest, RepliesInRequestOrderEachApply) {
    auto firstReply = transport.enqueueHeld(configReply("v1"));
    auto secondReply = transport.enqueueHeld(configReply("v2", {}, {{"k", 2}}));
    auto first = repository.refresh();
    auto second = repository.refresh();
    firstReply->release();
    EXPECT_EQ(runTask(std::move(first)).etag, "v1");
    EXPECT_EQ(current().etag, "v1");
    secondReply->release();
    EXPECT_EQ(runTask(std::move(second)).etag, "v2");
    EXPECT_EQ(current().etag, "v2");
    EXPECT_EQ(cache.saved.size(), 2u);
}

}  // namespace
}  // namespace qiv
