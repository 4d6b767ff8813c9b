#include "DevBackendTestSupport.h"

#include "CoreKit/SecureRandom.h"
#include "DevBackend/RequestVerifier.h"

#include <algorithm>
#include <cctype>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::DevBackendTest;
using test::WireClient;
using test::WireReply;
using Options = WireClient::Options;

using RequestChecks = DevBackendTest;

// Each case breaks one rule of the wire on a request that is otherwise sound
// and gets the service's refusal; the sound request passes.
TEST_F(RequestChecks, RefusesWhatTheServiceRefuses) {
    const std::int64_t now = unixMilliseconds(clock.now());
    const WireClient stranger = newDevice();
    const struct {
        const char* name;
        Options options;
        std::int64_t code;
        int status;
    } cases[] = {
        {"sound", {}, 0, 200},
        {"no device headers", {.deviceHeaders = false}, 1003, 400},
        {"no signature", {.sign = false}, 2004, 401},
        {"signed with another key", {.signingKey = stranger.key()}, 2005, 401},
        {"body changed after signing", {.bodyAfterSigning = R"({"x":1})"}, 2005, 401},
        {"timestamp six minutes old", {.timestamp = now - 6 * 60'000}, 2006, 401},
        {"timestamp six minutes ahead", {.timestamp = now + 6 * 60'000}, 2006, 401},
        {"timestamp four minutes old", {.timestamp = now - 4 * 60'000}, 0, 200},
    };
    for (const auto& c : cases) {
        const WireReply reply = device.send("GET", "/app/v1/me", "", c.options);
        EXPECT_EQ(reply.code(), c.code) << c.name;
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_TRUE(reply.header("X-Server-Time")) << c.name;
    }
}

TEST_F(RequestChecks, TokensMustBeIssuedCurrentAndTheAskingDevices) {
    const std::string issued = *device.token;
    device.token.reset();
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2000);
    device.token = "at_forged";
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2002);
    // Another device presenting this device's token.
    WireClient other = newDevice();
    ASSERT_EQ(other.signIn().code(), 0);
    other.token = issued;
    EXPECT_EQ(other.send("GET", "/app/v1/me").code(), 2002);

    device.token = issued;
    clock.advance(59min);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
    clock.advance(1min);
    const WireReply expired = device.send("GET", "/app/v1/me");
    EXPECT_EQ(expired.code(), 2001);
    EXPECT_EQ(expired.envelope()["msg"], "访问令牌已过期");
}

TEST_F(RequestChecks, ANonceIsGoodOnceAndAForgedRequestSpendsNone) {
    const Options once{.nonce = std::string(32, 'a')};
    const WireClient stranger = newDevice();
    Options forged = once;
    forged.signingKey = stranger.key();
    EXPECT_EQ(device.send("GET", "/app/v1/me", "", forged).code(), 2005);
    EXPECT_EQ(device.send("GET", "/app/v1/me", "", once).code(), 0);
    EXPECT_EQ(device.send("GET", "/app/v1/me", "", once).code(), 2007);
    EXPECT_EQ(device.send("GET", "/app/v1/devices", "", once).code(), 2007) << "per device, not per route";
    // Another device may use the same nonce.
    WireClient other = newDevice();
    ASSERT_EQ(other.signIn().code(), 0);
    EXPECT_EQ(other.send("GET", "/app/v1/me", "", once).code(), 0);
}

// The refresh token is good once: the pair is rotated, and the old refresh
// token is refused afterwards.
TEST_F(RequestChecks, RefreshRotatesAndRefusesAUsedRefreshToken) {
    const WireReply signIn = device.signIn();
    const std::string refresh = signIn.data()["refresh_token"];
    const nlohmann::json body = {{"refresh_token", refresh}};
    const WireReply rotated = device.send("POST", "/app/v1/auth/refresh", body.dump());
    ASSERT_EQ(rotated.code(), 0) << rotated.body;
    EXPECT_NE(rotated.data()["refresh_token"], refresh);
    EXPECT_NE(rotated.data()["access_token"], *device.token);
    EXPECT_EQ(device.send("POST", "/app/v1/auth/refresh", body.dump()).code(), 2003);
    device.token = rotated.data()["access_token"].get<std::string>();
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
    // The refresh is signed with the device's key like any other request.
    const WireClient stranger = newDevice();
    const nlohmann::json next = {{"refresh_token", rotated.data()["refresh_token"]}};
    EXPECT_EQ(device.send("POST", "/app/v1/auth/refresh", next.dump(), {.signingKey = stranger.key()}).code(), 2005);
    // An expired refresh token is refused too.
    clock.advance(std::chrono::hours(24 * 31));
    EXPECT_EQ(device.send("POST", "/app/v1/auth/refresh", next.dump()).code(), 2003);
}

// The sign-in is signed with the key its body hands over.
TEST_F(RequestChecks, SignInIsSignedWithTheKeyItCarries) {
    WireClient fresh = newDevice();
    const WireClient stranger = newDevice();
    const nlohmann::json body = {{"device", {{"model", "X"}, {"os_version", "Y"}}}, {"device_key", fresh.keyBase64()}};
    EXPECT_EQ(fresh.send("POST", "/app/v1/auth/device", body.dump(), {.signingKey = stranger.key()}).code(), 2005);
    const nlohmann::json shortKey = {{"device", nlohmann::json::object()}, {"device_key", "AAAA"}};
    const WireReply refused = fresh.send("POST", "/app/v1/auth/device", shortKey.dump());
    EXPECT_EQ(refused.code(), 1002);
    EXPECT_EQ(refused.envelope()["data"]["details"]["reason"], "device_key");
    const WireReply accepted = fresh.send("POST", "/app/v1/auth/device", body.dump());
    ASSERT_EQ(accepted.code(), 0);
    EXPECT_TRUE(accepted.data()["is_new_account"].get<bool>());
    EXPECT_TRUE(accepted.data()["user"]["uid"].is_string());
}

TEST_F(RequestChecks, KickedDeviceAndBannedAccountEndTheSession) {
    WireClient second = newDevice();
    const nlohmann::json login = {{"email", "demo@qiv.example"},
                                  {"password", "Qiv2024demo"},
                                  {"device", {{"model", "X"}, {"os_version", "Y"}}},
                                  {"device_key", second.keyBase64()}};
    const WireReply signedIn = second.send("POST", "/app/v1/auth/login", login.dump());
    ASSERT_EQ(signedIn.code(), 0) << signedIn.body;
    second.token = signedIn.data()["access_token"].get<std::string>();
    WireClient third = newDevice();
    nlohmann::json thirdLogin = login;
    thirdLogin["device_key"] = third.keyBase64();
    const WireReply thirdIn = third.send("POST", "/app/v1/auth/login", thirdLogin.dump());
    ASSERT_EQ(thirdIn.code(), 0);
    third.token = thirdIn.data()["access_token"].get<std::string>();

    EXPECT_EQ(third.send("DELETE", "/app/v1/devices/" + third.deviceId()).code(), 3006);
    std::string ownInCapitals = third.deviceId();
    std::transform(ownInCapitals.begin(), ownInCapitals.end(), ownInCapitals.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(third.send("DELETE", "/app/v1/devices/" + ownInCapitals).code(), 3006) << "ids compare without case";
    EXPECT_EQ(third.send("DELETE", "/app/v1/devices/nope").code(), 3005);
    EXPECT_EQ(third.send("DELETE", "/app/v1/devices/" + second.deviceId()).code(), 0);
    const WireReply kicked = second.send("GET", "/app/v1/me");
    EXPECT_EQ(kicked.code(), 2008);
    EXPECT_EQ(kicked.envelope()["data"]["details"]["reason"], "kicked");

    backend->setAccountStatus("u-demo", "banned");
    EXPECT_EQ(third.send("GET", "/app/v1/me").code(), 2009);
}

// A repeated idempotency key gets the first reply; for a ticket the same key
// with another content is refused.
TEST_F(RequestChecks, RepeatedIdempotencyKeyGetsTheFirstResult) {
    const Options keyed{.extra = {{"Idempotency-Key", "0123456789abcdef01234567"}}};
    const std::string body = R"({"text":"无法连接东京节点","title":"连接问题"})";
    const WireReply first = device.send("POST", "/app/v1/operations/tickets", body, keyed);
    ASSERT_EQ(first.code(), 0) << first.body;
    const WireReply again = device.send("POST", "/app/v1/operations/tickets", body, keyed);
    EXPECT_EQ(again.data()["id"], first.data()["id"]);
    EXPECT_EQ(device.send("GET", "/app/v1/operations/tickets").data()["items"].size(), 1u) << "written once";
    EXPECT_EQ(device.send("POST", "/app/v1/operations/tickets", R"({"text":"另一个问题","title":"x"})", keyed).code(),
              3912);
    EXPECT_EQ(device.send("POST", "/app/v1/operations/tickets", body).code(), 1002) << "the key is required";

    const Options readKey{.extra = {{"Idempotency-Key", "fedcba9876543210fedcba98"}}};
    EXPECT_EQ(device.send("POST", "/app/v1/operations/notices/n-1005/read", "{}", readKey).data()["read"], true);
    EXPECT_EQ(device.send("POST", "/app/v1/operations/notices/n-1005/read", "{}", readKey).code(), 0);
    EXPECT_EQ(device
                  .send("POST", "/app/v1/operations/notices/n-9999/read", "{}",
                        {.extra = {{"Idempotency-Key", "aaaaaaaaaaaaaaaaaaaaaaaa"}}})
                  .code(),
              3920);
}

TEST_F(RequestChecks, EntityTagsAnswerNotModified) {
    for (const char* target : {"/app/v1/config", "/app/v1/promotions"}) {
        const WireReply whole = device.send("GET", target);
        ASSERT_EQ(whole.code(), 0) << target;
        const auto tag = whole.header("ETag");
        ASSERT_TRUE(tag) << target;
        const WireReply same = device.send("GET", target, "", {.extra = {{"If-None-Match", *tag}}});
        EXPECT_EQ(same.status, 304) << target;
        EXPECT_EQ(same.body, "") << target;
        EXPECT_TRUE(same.header("X-Server-Time")) << target;
        EXPECT_EQ(device.send("GET", target, "", {.extra = {{"If-None-Match", "\"other\""}}}).status, 200);
    }
    // The configuration goes without a token, unsigned, too.
    WireClient anonymous = newDevice();
    EXPECT_EQ(anonymous.send("GET", "/app/v1/config", "", {.sign = false}).code(), 0);
}

// Bad input never takes the backend down: every refusal has its status and
// code and a log line, and the next request is served.
TEST_F(RequestChecks, BadInputIsRefusedWithItsStatusAndLogged) {
    const WireReply notJSON = device.send("POST", "/app/v1/me/password", "{not json");
    EXPECT_EQ(notJSON.code(), 1001);
    EXPECT_EQ(notJSON.status, 400);
    const WireReply notObject = device.send("POST", "/app/v1/me/password", "[1,2]");
    EXPECT_EQ(notObject.code(), 1002);
    const WireReply wrongType =
        device.send("POST", "/app/v1/browser/search", R"({"query":"天气","page":"two","consent":true})");
    EXPECT_EQ(wrongType.code(), 1002) << wrongType.body;
    EXPECT_EQ(wrongType.status, 422);
    const WireReply tooLarge = device.send("POST", "/app/v1/events", std::string(3 * 1024 * 1024, ' '));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.code(), 1004);
    EXPECT_TRUE(tooLarge.header("X-Server-Time"));
    const WireReply hugeHead = device.send("GET", "/app/v1/me", "", {.extra = {{"X-Long", std::string(40000, 'x')}}});
    EXPECT_EQ(hugeHead.status, 431);
    EXPECT_EQ(device.send("GET", "/app/v1/nothing-here").status, 404);
    EXPECT_EQ(device.send("PATCH", "/app/v1/me").status, 405);
    EXPECT_EQ(device.exchange("NONSENSE\r\n\r\n").status, 400);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
    const std::string log = backend.joinedLog();
    for (const char* fragment : {"1001", "1002", "413", "431", "400"}) {
        EXPECT_NE(log.find(fragment), std::string::npos) << fragment << " not logged in\n" << log;
    }
}

// The log names requests and codes, never a token, key or password.
TEST_F(RequestChecks, LogHoldsNoSecret) {
    const std::string password = "Qiv2024demo";
    WireClient second = newDevice();
    const nlohmann::json login = {{"email", "demo@qiv.example"},
                                  {"password", "wrong-Passw0rd"},
                                  {"device", nlohmann::json::object()},
                                  {"device_key", second.keyBase64()}};
    EXPECT_EQ(second.send("POST", "/app/v1/auth/login", login.dump()).code(), 3002);
    device.send("GET", "/app/v1/me", "", {.signingKey = second.key()});
    backend->addFault(*devbackend::Fault::parse("getMe=code:2002"));
    device.send("GET", "/app/v1/me");
    const std::string log = backend.joinedLog();
    ASSERT_FALSE(log.empty());
    for (const std::string& secret :
         {*device.token, second.keyBase64(), device.keyBase64(), password, std::string("wrong-Passw0rd")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "a secret reached the log";
    }
}

// Arrays nested past the limit are refused with the validation code before
// the body is parsed, on a signed route and on the sign-in that needs no
// account alike; the backend goes on serving.
TEST_F(RequestChecks, DeepNestingIsRefusedBeforeParsing) {
    const auto nested = [](std::size_t depth, const std::string& inner = "1") {
        return std::string(depth, '[') + inner + std::string(depth, ']');
    };
    WireClient stranger = newDevice();
    const struct {
        const char* name;
        const WireClient& client;
        const char* target;
        std::string body;
        std::int64_t code;
        std::optional<std::string> reason;
    } cases[] = {
        {"15,000 deep in a telemetry event", device, "/app/v1/events",
         R"({"events":[{"event_id":"e1","type":"app_launch","ts":"2024-01-01T00:00:00.000Z","props":{"x":)" +
             nested(15'000) + "}}]}",
         1002, "nesting_depth"},
        {"100,000 deep in a device sign-in", stranger, "/app/v1/auth/device",
         R"({"device":{"model":"X","os_version":"Y"},"device_key":")" + stranger.keyBase64() + R"(","x":)" +
             nested(100'000) + "}",
         1002, "nesting_depth"},
        {"65 deep", device, "/app/v1/events", R"({"events":)" + nested(64) + "}", 1002, "nesting_depth"},
        {"brackets inside a text do not count", device, "/app/v1/events",
         R"({"events":[{"event_id":"e2","type":"app_launch","ts":"2024-01-01T00:00:00.000Z","props":{"x":")" +
             std::string(100, '[') + R"(\"["}}]})",
         0, std::nullopt},
        {"64 deep is read (and its event rejected by the route)", device, "/app/v1/events",
         R"({"events":)" + nested(63, "") + "}", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const WireReply reply = c.client.send("POST", c.target, c.body);
        EXPECT_EQ(reply.code(), c.code) << c.name << ": " << reply.body.substr(0, 200);
        if (c.reason) EXPECT_EQ(reply.envelope()["data"]["details"]["reason"], *c.reason) << c.name;
    }
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
}

// A device id the backend knows signs in only with the key registered for
// it: a stranger who learnt the id, signing with a key of their own, is
// refused and takes nothing; the device itself signs in again as before.
TEST_F(RequestChecks, AKnownDeviceSignsInOnlyWithItsRegisteredKey) {
    const std::string uid = device.send("GET", "/app/v1/me").data()["uid"];
    WireClient impostor(backend->port(), clock, device.deviceId());
    const nlohmann::json deviceBody = {{"device", {{"model", "X"}, {"os_version", "Y"}}},
                                       {"device_key", impostor.keyBase64()}};
    const nlohmann::json loginBody = {{"email", "demo@qiv.example"},
                                      {"password", "Qiv2024demo"},
                                      {"device", {{"model", "X"}, {"os_version", "Y"}}},
                                      {"device_key", impostor.keyBase64()}};
    const struct {
        const char* name;
        const char* target;
        std::string body;
        Options options;
    } attempts[] = {
        {"device sign-in with its own key", "/app/v1/auth/device", deviceBody.dump(), {}},
        {"e-mail login with its own key", "/app/v1/auth/login", loginBody.dump(), {}},
        {"its own key in the body, signed with a guess",
         "/app/v1/auth/device",
         deviceBody.dump(),
         {.signingKey = SecureRandom::bytes(32)}},
    };
    for (const auto& attempt : attempts) {
        const WireReply refused = impostor.send("POST", attempt.target, attempt.body, attempt.options);
        EXPECT_EQ(refused.code(), 2005) << attempt.name;
        EXPECT_FALSE(refused.data().contains("access_token")) << attempt.name;
    }
    EXPECT_EQ(device.send("GET", "/app/v1/me").data()["uid"], uid) << "the device's session was ended";
    const WireReply again = device.signIn();
    ASSERT_EQ(again.code(), 0);
    EXPECT_EQ(again.data()["user"]["uid"], uid);
    EXPECT_FALSE(again.data()["is_new_account"].get<bool>());
}

// A refresh replaces the pair: the access token it was issued with is
// answered 2002 from then on.
TEST_F(RequestChecks, RefreshEndsTheAccessTokenItReplaces) {
    const WireReply signIn = device.signIn();
    const std::string oldAccess = *device.token;
    const nlohmann::json body = {{"refresh_token", signIn.data()["refresh_token"]}};
    const WireReply rotated = device.send("POST", "/app/v1/auth/refresh", body.dump());
    ASSERT_EQ(rotated.code(), 0) << rotated.body;
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 2002) << "the replaced access token still works";
    device.token = rotated.data()["access_token"].get<std::string>();
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);
    device.token = oldAccess;
    EXPECT_EQ(device.send("GET", "/app/v1/devices").code(), 2002);
}

// What the log prints of a request is escaped: a path with an escape or a
// line feed is refused before anything of it is logged, and bytes that are
// not plain text reach the log as \xNN.
TEST_F(RequestChecks, LogsEscapeWhatTheyPrint) {
    const WireReply escape = device.exchange("GET /app/v1/\x1b[2Jme HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(escape.status, 400);
    EXPECT_EQ(escape.code(), 1000);
    const WireReply forged =
        device.exchange("GET /app/v1/x\nrefused GET /forged HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(forged.status, 400);
    // Allowed on the wire, but no plain text: a C1 control, a byte that is
    // not UTF-8 and a backslash.
    EXPECT_EQ(device
                  .send("GET",
                        "/app/v1/\xc2\x9b"
                        "31m\xff"
                        "\\x")
                  .status,
              404);
    EXPECT_EQ(device.send("GET", "/app/v1/me").code(), 0);

    const std::vector<std::string> lines = backend.log();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "a control byte in: " << line;
        }
        EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
        EXPECT_EQ(line.find("\xff"), std::string::npos) << line;
        EXPECT_EQ(line.find("forged"), std::string::npos) << line;
    }
    EXPECT_NE(backend.joinedLog().find("/app/v1/\\xc2\\x9b31m\\xff\\x5cx"), std::string::npos) << backend.joinedLog();
}

TEST(RequestVerifier, SignedTextIsMethodTargetTimestampNonceAndBodyHash) {
    ReceivedRequest request;
    request.method = "POST";
    request.path = "/app/v1/nodes/areas";
    request.query = "country=CN";
    request.headers = {{"X-Timestamp", "1704067200000"}, {"X-Nonce", "00ff"}};
    request.body = "{}";
    EXPECT_EQ(devbackend::RequestVerifier::signedText(request),
              "POST\n/app/v1/nodes/areas?country=CN\n1704067200000\n00ff\n"
              "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
}

}  // namespace
}  // namespace qiv
