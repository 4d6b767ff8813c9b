#include "LocalBackendHarness.h"

#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"
#include "DataKit/Repositories/BrowserSearchRepositoryImpl.h"
#include "DataKit/Repositories/ConfigRepositoryImpl.h"
#include "DataKit/Repositories/ConsentRepositoryImpl.h"
#include "TestSupport/RunTask.h"

#include <mutex>

namespace qiv {
namespace {

using test::ReceivedRequest;
using test::ReplyGate;
using test::runTask;
using test::ServerReply;
using Json = nlohmann::json;

// The repositories over the real Qt transport against a local backend, with a
// signed-in session ("A1", account "u1").
struct LiveBackend : test::LocalBackendTest {
    static ServerReply json(const Json& data, HTTPHeaders headers = {}) {
        return ServerReply{200, std::move(headers), Json{{"code", 0}, {"msg", "ok"}, {"data", data}}.dump(), {}, {},
                           {}};
    }
};

TEST_F(LiveBackend, SearchAndSuggestOneAtATime) {
    auto hold = std::make_shared<ReplyGate>();
    server.on("POST", "/app/v1/browser/search", [&](const ReceivedRequest&) {
        ServerReply reply =
            json({{"items", {{{"title", "天气"}, {"url", "https://weather.example.com/"}, {"snippet", "晴"}}}},
                  {"suggestions", Json::array()},
                  {"has_more", false},
                  {"ai_status", "disabled"}});
        reply.hold = hold;
        return reply;
    });
    server.on("POST", "/app/v1/browser/suggest", [&](const ReceivedRequest&) {
        return json({{"suggestions", {"天气", "", "天空"}}});
    });
    BrowserSearchRepositoryImpl repository{client, store};

    auto search = repository.search("天气", 1, false, "u1");
    auto suggest = repository.suggest("天", "u1");
    ASSERT_TRUE(test::spinUntil([&] { return hold->waiting() == 1; }));
    EXPECT_EQ(server.requestCount(), 1u) << "the suggestion waits for the search";
    hold->open();

    const BrowserSearchResult result = runTask(std::move(search));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].url, QUrl(QStringLiteral("https://weather.example.com/")));
    EXPECT_EQ(runTask(std::move(suggest)), (std::vector<std::string>{"天气", "天空"}));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"ai":false,"ai_consent":false,"consent":true,"page":1,"query":"天气"})");
    EXPECT_EQ(requests[1].body, R"({"consent":true,"query":"天"})");
    for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer A1");
    expectSigned(requests);
}

// The same repositories against the development backend, signed in to a new
// device account.
using DevBackendServices = test::DevBackendTest;

TEST_F(DevBackendServices, AssistSendsWhatTheKindUses) {
    BrowserAssistRepositoryImpl repository{client};
    BrowserAssistRequest request;
    request.kind = BrowserAssistKind::Vision;
    request.text = "not sent";
    request.image = Bytes{'c', 'a', 't'};
    EXPECT_EQ(runTask(repository.assist(request, uid)), "图片中是一张桌面截图，窗口标题为“Qiv浏览器”。");
    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, R"({"image":"Y2F0","task":"vision"})");
    EXPECT_EQ(backend.joinedLog(), "");
}

TEST_F(DevBackendServices, SearchPagesAndSuggestions) {
    BrowserSearchRepositoryImpl repository{client, store};
    const BrowserSearchResult first = runTask(repository.search("上海天气", 1, true, uid));
    EXPECT_EQ(first.items.size(), 5u);
    EXPECT_TRUE(first.hasMore);
    EXPECT_TRUE(first.answer);
    const BrowserSearchResult second = runTask(repository.search("上海天气", 2, false, uid));
    EXPECT_EQ(second.items.size(), 2u);
    EXPECT_FALSE(second.hasMore);
    EXPECT_FALSE(runTask(repository.suggest("天气", uid)).empty());
    EXPECT_EQ(backend.joinedLog(), "");
}

// Signed out, the configuration goes without a token and unsigned; the
// backend's entity tag comes back on the next fetch, answered not modified.
TEST_F(DevBackendServices, ConfigurationIsFetchedConditionally) {
    struct Cache final : ConfigRepositoryImpl::Cache {
        std::optional<ConfigRepositoryImpl::CachedSnapshot> stored;
        std::optional<ConfigRepositoryImpl::CachedSnapshot> load() override { return stored; }
        void save(const ConfigRepositoryImpl::CachedSnapshot& snapshot) override { stored = snapshot; }
    } cache;
    ConfigRepositoryImpl repository{client, cache, [this] { return clock.now(); }};
    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint(store.current()->accessToken), std::nullopt, std::nullopt));

    const AppConfig fetched = runTask(repository.refresh());
    ASSERT_TRUE(fetched.etag);
    EXPECT_EQ(fetched.items.at("browser.home_url"), ConfigValue::fromString("https://www.qiv.example/home"));
    ASSERT_TRUE(cache.stored);
    EXPECT_EQ(cache.stored->etag, fetched.etag);

    EXPECT_EQ(runTask(repository.refresh()), fetched);
    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("If-None-Match"));
    EXPECT_FALSE(requests[0].header("Authorization")) << "nobody signed in";
    EXPECT_FALSE(requests[0].header("X-Signature"));
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"" + *fetched.etag + "\"");
}

// The backend holds what was last recorded, and records every upload.
TEST_F(DevBackendServices, ConsentsRecordedAndRead) {
    ConsentRepositoryImpl repository{client};
    const std::vector<ConsentRecord> decisions{{"terms", "3", true, dateFromUnixMilliseconds(1704067200123)},
                                               {"privacy", "2", false, dateFromUnixMilliseconds(1704067201000)}};
    EXPECT_EQ(runTask(repository.current()), std::vector<ConsentRecord>{});
    EXPECT_EQ(runTask(repository.record(decisions, uid)), decisions);
    EXPECT_EQ(runTask(repository.current(uid)), decisions);

    const Json uploads = backend->recordedConsents();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["uid"], uid);
    EXPECT_EQ(uploads[0]["items"].dump(),
              R"([{"at":"2024-01-01T00:00:00.123Z","doc":"terms","granted":true,"version":"3"},)"
              R"({"at":"2024-01-01T00:00:01.000Z","doc":"privacy","granted":false,"version":"2"}])");
    EXPECT_EQ(backend->requests()[2].body, "") << "reading sends no body";
}

}  // namespace
}  // namespace qiv
