#include "DevBackendTestSupport.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using devbackend::Fault;
using test::DevBackendTest;
using test::WireReply;

TEST(Fault, ReadsItsTextAndRefusesWhatDoesNotRead) {
    const struct {
        const char* text;
        std::optional<std::string> described;  // none: refused
    } cases[] = {
        {"getMe=code:2008,times:1", "getMe=code:2008,times:1"},
        {"*=delay:300", "*=delay:300"},
        {"deleteAccount=drop", "deleteAccount=drop"},
        {"deleteAccount=lost,times:1", "deleteAccount=lost,times:1"},
        {"getConfig=status:503", "getConfig=status:503"},
        {"login=ratelimit:30,times:2", "login=ratelimit:30,times:2"},
        {"getNodeCatalog=malformed", "getNodeCatalog=malformed"},
        {"health=notjson", "health=notjson"},
        {"getMe=status:404", std::nullopt},
        {"getMe=code", std::nullopt},
        {"getMe=sometimes", std::nullopt},
        {"=drop", std::nullopt},
        {"getMe", std::nullopt},
        {"getMe=delay:-5", std::nullopt},
        {"getMe=drop,times:0", std::nullopt},
        {"getMe=drop,twice", std::nullopt},
        {"get\xffMe=drop", std::nullopt},
        {"get\nMe=drop", std::nullopt},
        {"get Me=drop", std::nullopt},
        {"node.list_v2-b=drop", "node.list_v2-b=drop"},
    };
    for (const auto& c : cases) {
        const auto fault = Fault::parse(c.text);
        ASSERT_EQ(fault.has_value(), c.described.has_value()) << c.text;
        if (fault) EXPECT_EQ(fault->describe(), *c.described);
    }
}

using Faults = DevBackendTest;

TEST_F(Faults, EachKindAnswersAsAskedAndOnlyOnItsRoute) {
    const struct {
        const char* fault;
        int status;
        std::int64_t code;  // -1: not an envelope
        const char* header;
    } cases[] = {
        {"getMe=status:503,times:1", 503, 5001, nullptr}, {"getMe=ratelimit:30,times:1", 429, 2011, "Retry-After"},
        {"getMe=malformed,times:1", 200, -1, nullptr},    {"getMe=notjson,times:1", 200, -1, nullptr},
        {"getMe=code:2003,times:1", 401, 2003, nullptr},  {"getMe=code:2009,times:1", 403, 2009, nullptr},
    };
    for (const auto& c : cases) {
        backend->addFault(*Fault::parse(c.fault));
        EXPECT_EQ(device.send("GET", "/app/v1/devices").code(), 0) << c.fault << ": another route";
        const WireReply reply = device.send("GET", "/app/v1/me");
        EXPECT_EQ(reply.status, c.status) << c.fault;
        EXPECT_EQ(reply.code(), c.code) << c.fault;
        EXPECT_TRUE(reply.header("X-Server-Time")) << c.fault;
        if (c.header) EXPECT_EQ(reply.header(c.header), "30") << c.fault;
        EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0) << c.fault << ": once only";
    }
}

TEST_F(Faults, DelayGoesThroughTheInjectedSleep) {
    backend->addFault(*Fault::parse("*=delay:1500"));
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
    EXPECT_EQ(device.send("GET", "/app/v1/nodes").code(), 0);
    EXPECT_EQ(backend.delays(), (std::vector<std::chrono::milliseconds>{1500ms, 1500ms}));
    backend->clearFaults();
    device.send("GET", "/app/v1/me");
    EXPECT_EQ(backend.delays().size(), 2u);
}

// The deletion happens, only its answer is lost: the result is unknown to
// the client, and the account is gone.
TEST_F(Faults, DroppedReplyAfterTheWorkIsDone) {
    backend->addFault(*Fault::parse("deleteAccount=drop,times:1"));
    const WireReply lost = device.send("DELETE", "/app/v1/me", R"({"confirm":true})");
    EXPECT_EQ(lost.status, 0) << "no reply at all";
    const WireReply after = device.send("GET", "/app/v1/me");
    EXPECT_EQ(after.code(), 2008);
    EXPECT_EQ(after.envelope()["data"]["details"]["reason"], "deleted");
}

TEST_F(Faults, LostReplyAfterTheWorkIsDone) {
    backend->addFault(*Fault::parse("deleteAccount=lost,times:1"));
    const WireReply lost = device.send("DELETE", "/app/v1/me", R"({"confirm":true})");
    EXPECT_EQ(lost.status, 502);
    EXPECT_EQ(lost.code(), -1) << "not an envelope";
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2008);
}

TEST_F(Faults, AdminRouteSetsListsAndClearsFaults) {
    const auto admin = [&](const std::string& method, const std::string& body = {}) {
        return device.exchange(method + " /_admin/faults HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(admin("POST", "getMe=code:2008").status, 200);
    EXPECT_EQ(admin("POST", "getMe=whatever").status, 400);
    EXPECT_EQ(admin("GET").body, R"(["getMe=code:2008"])");
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2008);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2008) << "until cleared";
    EXPECT_EQ(admin("DELETE").status, 200);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
}

// A route that is not text is refused rather than stored, and the listing
// still answers.
TEST_F(Faults, AdminRouteRefusesARouteThatIsNotText) {
    const auto admin = [&](const std::string& method, const std::string& body = {}) {
        return device.exchange(method + " /_admin/faults HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(admin("POST", "get\xff\xfeMe=drop").status, 400);
    EXPECT_EQ(admin("POST", "\xc3(=code:2008").status, 400);
    const WireReply listing = admin("GET");
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(listing.body, "[]");
}

TEST(FaultsFromOptions, StartWithTheBackend) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.faults = {*Fault::parse("health=status:502")};
    test::RunningDevBackend backend(clock, options);
    test::WireClient device(backend->port(), clock);
    EXPECT_EQ(device.send("GET", "/app/v1/health", "", {.sign = false}).status, 502);
}

}  // namespace
}  // namespace qiv
