#include "DevBackendTestSupport.h"

#include "CoreKit/Base64.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/Digest.h"
#include "DevBackend/HostileSeed.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include <set>

#include <poll.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::DevBackendTest;
using test::WireClient;
using test::WireReply;

using Routes = DevBackendTest;

json meta() {
    return {{"model", "ThinkPad X1"}, {"os_version", "Debian 12"}};
}

TEST_F(Routes, EmailBindingWithItsCodeThenLoginElsewhere) {
    const json bind = {{"email", "li.lei@qiv.example"}, {"password", "Zhongguo2024"}, {"code", "000000"}};
    EXPECT_EQ(device.send("POST", "/app/v1/auth/logout").code(), 3010) << "no e-mail yet";
    EXPECT_EQ(device.send("POST", "/app/v1/me/email/verify-code", R"({"email":"demo@qiv.example"})").code(), 3001);
    ASSERT_EQ(device.send("POST", "/app/v1/me/email/verify-code", R"({"email":"li.lei@qiv.example"})").code(), 0);
    const auto code = backend->mailedCode("li.lei@qiv.example");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size(), 6u);
    json wrongCode = bind;
    wrongCode["code"] = *code == "000000" ? "111111" : "000000";
    EXPECT_EQ(device.send("POST", "/app/v1/me/email", wrongCode.dump()).code(), 3012);
    json weak = bind;
    weak["password"] = "short";
    EXPECT_EQ(device.send("POST", "/app/v1/me/email", weak.dump()).code(), 3007);
    json good = bind;
    good["code"] = *code;
    const WireReply bound = device.send("POST", "/app/v1/me/email", good.dump());
    ASSERT_EQ(bound.code(), 0) << bound.body;
    EXPECT_EQ(bound.data()["email"], "li.lei@qiv.example");
    EXPECT_TRUE(bound.data()["email_bound"].get<bool>());
    EXPECT_EQ(device.send("POST", "/app/v1/me/email", good.dump()).code(), 3008);

    WireClient laptop = newDevice();
    const json login = {{"email", "LI.LEI@qiv.example"},
                        {"password", "Zhongguo2024"},
                        {"device", meta()},
                        {"device_key", laptop.keyBase64()}};
    const WireReply signedIn = laptop.send("POST", "/app/v1/auth/login", login.dump());
    ASSERT_EQ(signedIn.code(), 0) << signedIn.body;
    EXPECT_EQ(signedIn.data()["user"]["uid"], bound.data()["uid"]);
    EXPECT_FALSE(signedIn.data()["is_new_account"].get<bool>());
    laptop.token = signedIn.data()["access_token"].get<std::string>();
    const WireReply devices = laptop.send("GET", "/app/v1/devices");
    ASSERT_EQ(devices.data()["devices"].size(), 2u);
    EXPECT_EQ(devices.data()["device_limit"], 5);
    EXPECT_EQ(laptop.send("POST", "/app/v1/auth/logout").code(), 0);
    EXPECT_EQ(laptop.send("GET", "/app/v1/me").code(), 2008);
    // The first device signs in again by e-mail, not as a new device account.
    EXPECT_EQ(device.signIn().code(), 3009);
}

TEST_F(Routes, PasswordResetAndChange) {
    WireClient laptop = newDevice();
    ASSERT_EQ(
        laptop.send("POST", "/app/v1/auth/password-reset/request", R"({"email":"demo@qiv.example"})", {.sign = false})
            .code(),
        0);
    // An unknown address gets the same answer and no code.
    EXPECT_EQ(
        laptop.send("POST", "/app/v1/auth/password-reset/request", R"({"email":"nobody@qiv.example"})", {.sign = false})
            .code(),
        0);
    EXPECT_FALSE(backend->mailedCode("nobody@qiv.example"));
    const auto code = backend->mailedCode("demo@qiv.example");
    ASSERT_TRUE(code);
    json confirm = {{"email", "demo@qiv.example"},
                    {"code", *code},
                    {"new_password", "weak"},
                    {"device", meta()},
                    {"device_key", laptop.keyBase64()}};
    EXPECT_EQ(laptop.send("POST", "/app/v1/auth/password-reset/confirm", confirm.dump()).code(), 3007)
        << "a weak password does not spend the code";
    confirm["new_password"] = "NewPassw0rd";
    const WireReply reset = laptop.send("POST", "/app/v1/auth/password-reset/confirm", confirm.dump());
    ASSERT_EQ(reset.code(), 0) << reset.body;
    EXPECT_EQ(reset.data()["user"]["uid"], "u-demo");
    EXPECT_EQ(laptop.send("POST", "/app/v1/auth/password-reset/confirm", confirm.dump()).code(), 3012)
        << "a code is good once";
    laptop.token = reset.data()["access_token"].get<std::string>();
    EXPECT_EQ(laptop.send("POST", "/app/v1/me/password", R"({"old_password":"Qiv2024demo","new_password":"Abcdefg12"})")
                  .code(),
              3011);
    EXPECT_EQ(
        laptop.send("POST", "/app/v1/me/password", R"({"old_password":"NewPassw0rd","new_password":"abc"})").code(),
        3007);
    EXPECT_EQ(laptop.send("POST", "/app/v1/me/password", R"({"old_password":"NewPassw0rd","new_password":"Abcdefg12"})")
                  .code(),
              0);
    EXPECT_EQ(device.send("POST", "/app/v1/me/password", R"({"old_password":"x","new_password":"Abcdefg12"})").code(),
              3013)
        << "a device account has no password";
}

TEST_F(Routes, DeviceLimitAndBannedAccountAtLogin) {
    const auto login = [&](WireClient& client, const std::string& email, const std::string& password) {
        const json body = {
            {"email", email}, {"password", password}, {"device", meta()}, {"device_key", client.keyBase64()}};
        return client.send("POST", "/app/v1/auth/login", body.dump()).code();
    };
    WireClient first = newDevice();
    WireClient second = newDevice();
    EXPECT_EQ(login(first, "full@qiv.example", "Qiv2024full"), 0);
    EXPECT_EQ(login(second, "full@qiv.example", "Qiv2024full"), 3004);
    EXPECT_EQ(login(second, "banned@qiv.example", "Qiv2024banned"), 2009);
    EXPECT_EQ(login(second, "full@qiv.example", "wrong"), 3002);
}

TEST_F(Routes, CatalogueAreasPinningAndTunnelProfiles) {
    const WireReply catalogue = device.send("GET", "/app/v1/nodes");
    ASSERT_EQ(catalogue.code(), 0);
    EXPECT_GE(catalogue.data()["countries"].size(), 5u);
    EXPECT_TRUE(catalogue.data()["pinned"].is_null());
    const WireReply areas = device.send("GET", "/app/v1/nodes/areas?country=cn");
    ASSERT_EQ(areas.code(), 0);
    EXPECT_GE(areas.data()["areas"].size(), 3u);
    EXPECT_EQ(areas.data()["areas"][0]["name"], "华南");
    EXPECT_EQ(device.send("GET", "/app/v1/nodes/areas?country=ZZ").code(), 3301);

    EXPECT_EQ(device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"pinned"})").code(), 3308);
    EXPECT_EQ(device.send("DELETE", "/app/v1/me/pinned-node").code(), 3308);
    EXPECT_EQ(device.send("PUT", "/app/v1/me/pinned-node", R"({"scope":"node","node_id":"jp-osa-02"})").code(), 3304);
    EXPECT_EQ(device.send("PUT", "/app/v1/me/pinned-node", R"({"scope":"node","node_id":"zz-01"})").code(), 3301);
    const WireReply pinned =
        device.send("PUT", "/app/v1/me/pinned-node", R"({"scope":"province","province_code":"GD"})");
    ASSERT_EQ(pinned.code(), 0) << pinned.body;
    EXPECT_EQ(pinned.data()["node"]["node_id"], "cn-gd-01");
    EXPECT_EQ(device.send("GET", "/app/v1/me").data()["pinned"]["province_code"], "GD");
    const WireReply profile = device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"pinned"})");
    ASSERT_EQ(profile.code(), 0);
    EXPECT_EQ(profile.data()["node"]["node_id"], "cn-gd-01");
    EXPECT_EQ(profile.data()["match"]["mode"], "pinned");

    // Automatic: the lowest measured latency among the outbound nodes not excluded.
    const WireReply automatic = device.send(
        "POST", "/app/v1/tunnel/profile",
        R"({"mode":"auto","exclude_node_ids":["hk-hkg-01"],"latency_hints":[{"node_id":"sg-sin-01","rtt_ms":12},{"node_id":"hk-hkg-01","rtt_ms":5}]})");
    ASSERT_EQ(automatic.code(), 0);
    EXPECT_EQ(automatic.data()["node"]["node_id"], "sg-sin-01");
    EXPECT_EQ(automatic.data()["failover"]["primary_node_id"], "sg-sin-01");
    EXPECT_EQ(automatic.data()["outbound"]["address"], "203.0.113.10");
    EXPECT_EQ(device.send("DELETE", "/app/v1/me/pinned-node").code(), 0);
}

TEST(TunnelServerSwitch, PointsEveryProfileAtTheGivenEndpoint) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.tunnelServerAddress = "127.0.0.1";
    options.tunnelServerPort = 20443;
    test::RunningDevBackend backend(clock, options);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    const WireReply profile = device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"auto"})");
    EXPECT_EQ(profile.data()["outbound"]["address"], "127.0.0.1");
    EXPECT_EQ(profile.data()["outbound"]["port"], 20443);
}

// A tunnel test aims the probe at its own server, and one node's probe at
// a place that never answers; the exit-IP lookup comes back to the backend.
TEST(TunnelProbeSwitch, ReplacesTheProbeOfEveryProfileAndOfOneNode) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.tunnelProbe = devbackend::BackendOptions::TunnelProbe{{"http://198.18.0.1/generate_204"}, 2000};
    options.tunnelProbeByNode["jp-tyo-01"] = {{"http://198.18.0.2/never", "http://198.18.0.3/never"}, 1000};
    options.exitIPFromBackend = true;
    test::RunningDevBackend backend(clock, options);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);

    const WireReply first = device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"auto"})");
    ASSERT_EQ(first.code(), 0) << first.body;
    EXPECT_EQ(first.data()["node"]["node_id"], "jp-tyo-01");
    EXPECT_EQ(first.data()["probe"]["urls"], json({"http://198.18.0.2/never", "http://198.18.0.3/never"}));
    EXPECT_EQ(first.data()["probe"]["timeout_ms"], 1000);
    EXPECT_TRUE(first.data()["exit_ip_host"].is_null());

    const WireReply other =
        device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"auto","exclude_node_ids":["jp-tyo-01"]})");
    ASSERT_EQ(other.code(), 0) << other.body;
    EXPECT_EQ(other.data()["node"]["node_id"], "hk-hkg-01");
    EXPECT_EQ(other.data()["probe"]["urls"], json({"http://198.18.0.1/generate_204"}));
    EXPECT_EQ(other.data()["probe"]["timeout_ms"], 2000);
    EXPECT_EQ(other.data()["probe"]["credential_grace_sec"], 120) << "the rest of the probe stays";
}

TEST(TunnelProbeSwitch, WithoutItTheFixturesProbeAndExitIPHostStay) {
    test::ManualClock clock;
    test::RunningDevBackend backend(clock);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    const WireReply profile = device.send("POST", "/app/v1/tunnel/profile", R"({"mode":"auto"})");
    EXPECT_EQ(profile.data()["probe"]["urls"], json({"https://probe.qiv.example/generate_204"}));
    EXPECT_EQ(profile.data()["exit_ip_host"], "ip.qiv.example");
}

// Seeded as a hostile peer would answer: every list thousands long in one
// page, a ticket of 300 long colour messages within the reply limit, and an
// unpaired surrogate escape that breaks only its own text.
TEST(HostileSeed, ServesThousandsOfEachListAndALoneSurrogate) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.hostile = true;
    test::RunningDevBackend backend(clock, options);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    // The lone surrogate is the one escape the test's reader refuses: read as U+FFFD.
    const auto read = [](const WireReply& reply) {
        std::string body = reply.body;
        // The writer sends every other character as UTF-8: each escape here is the seed's.
        for (std::size_t at = body.find("\\ud83d"); at != std::string::npos; at = body.find("\\ud83d", at))
            body.replace(at, 6, "\\ufffd");
        return json::parse(body, nullptr, false).value("data", json());
    };
    struct List {
        const char* path;
        const char* field;
        std::size_t atLeast;
    };
    for (const List& list : std::vector<List>{{"/app/v1/devices", "devices", 5001},
                                              {"/app/v1/operations/content/faqs", "items", 5000},
                                              {"/app/v1/operations/content/campaigns", "items", 5000},
                                              {"/app/v1/operations/content/notices", "items", 5000},
                                              {"/app/v1/nodes", "nodes", 5000}}) {
        SCOPED_TRACE(list.path);
        const WireReply reply = device.send("GET", list.path);
        ASSERT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(R"(\ud83d)"), std::string::npos) << "one record carries the lone surrogate";
        const json data = read(reply);
        ASSERT_TRUE(data.is_object()) << reply.body.substr(0, 200);
        EXPECT_GE(data[list.field].size(), list.atLeast);
    }
    // The devices past the hostile names are named in a dozen colour emoji, unlike their neighbours'.
    const json devices = read(device.send("GET", "/app/v1/devices"))["devices"];
    std::set<std::string> names;
    for (const json& listed : devices) {
        const std::string id = listed.value("device_id", std::string());
        const std::size_t dash = id.rfind('-');
        if (id.rfind("hostile-", 0) != 0 || std::stoul(id.substr(dash + 1)) <= 5) continue;
        const std::string model = listed["model"];
        const QList<uint> codes = QString::fromStdString(model).toUcs4();
        ASSERT_EQ(codes.size(), 12) << model;
        for (const uint code : codes) EXPECT_TRUE(code >= 0x1F300 && code < 0x1F650) << model;
        names.insert(model);
    }
    EXPECT_GE(names.size(), 160u) << "names unlike each other";
    const WireReply tickets = device.send("GET", "/app/v1/operations/tickets");
    ASSERT_EQ(tickets.status, 200);
    EXPECT_LT(tickets.body.size(), std::size_t(8) << 20) << "under the client's reply limit";
    const json items = read(tickets)["items"];
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0]["id"], "hostile-emoji");
    ASSERT_EQ(items[0]["data"]["messages"].size(), 300u);
    const std::string longest = items[0]["data"]["messages"][299]["text"];
    EXPECT_LE(QString::fromStdString(longest).toUcs4().size(), 6000) << "within the characters the client keeps";
    EXPECT_LE(QString::fromStdString(longest).size(), 12000);
    EXPECT_GT(QString::fromStdString(longest).size(), 11900);
    EXPECT_EQ(items[3]["id"], "hostile-lone");
    EXPECT_EQ(items[3]["data"]["messages"][0]["text"], "前 \uFFFD 后");
}

// Named for a cache of characters to miss: every device past the hostile names
// in twelve characters of two joined emoji (at least one drawn in colour),
// within a name's bound, none of them found in another name.
TEST(HostileSeed, UniqueEmojiNamesShareNoCharacter) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.hostile = true;
    options.uniqueEmojiNames = true;
    test::RunningDevBackend backend(clock, options);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    std::string body = device.send("GET", "/app/v1/devices").body;
    // The one lone surrogate of the hostile names, which the test's reader refuses.
    for (std::size_t at = body.find("\\ud83d"); at != std::string::npos; at = body.find("\\ud83d", at))
        body.replace(at, 6, "\\ufffd");
    const json devices = json::parse(body, nullptr, false)["data"]["devices"];
    std::set<QString> characters;
    std::size_t named = 0;
    for (const json& listed : devices) {
        const std::string id = listed.value("device_id", std::string());
        if (id.rfind("hostile-", 0) != 0 || std::stoul(id.substr(id.rfind('-') + 1)) <= 5) continue;
        const QString model = QString::fromStdString(listed["model"].get<std::string>());
        EXPECT_FALSE(boundText(model, nameBound).cut) << listed["model"];
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, model);
        int count = 0;
        for (qsizetype from = 0, to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary()) {
            const QString character = model.mid(from, to - from);
            EXPECT_GE(colourGlyphs(character), 1) << listed["model"];
            EXPECT_TRUE(characters.insert(character).second) << "found twice: " << character.toStdString();
            ++count;
        }
        EXPECT_EQ(count, 12);
        ++named;
    }
    EXPECT_GE(named, 4990u);
}

// The hostile seed's stand-in for a lone surrogate is rewritten only by a
// hostile backend: an ordinary one returns what a user sent, those characters
// included.
TEST(HostileSeed, AnOrdinaryBackendKeepsTheStandInMarkAUserSent) {
    test::ManualClock clock;
    test::RunningDevBackend backend(clock, devbackend::BackendOptions{});
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    const json ticket = {{"title", "标记"}, {"text", "前 " + devbackend::hostile::loneSurrogate + " 后"}};
    const WireReply sent = device.send("POST", "/app/v1/operations/tickets", ticket.dump(),
                                       WireClient::Options{.extra = {{"Idempotency-Key", "0123456789abcdef01234567"}}});
    ASSERT_EQ(sent.code(), 0) << sent.body;
    const WireReply listed = device.send("GET", "/app/v1/operations/tickets");
    EXPECT_EQ(listed.body.find(devbackend::hostile::loneSurrogateEscape), std::string::npos);
    EXPECT_NE(listed.body.find(devbackend::hostile::loneSurrogateWritten), std::string::npos);
}

TEST_F(Routes, OperationsContentPagesThroughItsCursor) {
    std::vector<std::string> ids;
    std::string cursor;
    for (int page = 0; page < 5; ++page) {
        const WireReply reply =
            device.send("GET", "/app/v1/operations/content/notices" + (cursor.empty() ? "" : "?after=" + cursor));
        ASSERT_EQ(reply.code(), 0) << reply.body;
        const json data = reply.data();
        for (const json& item : data["items"]) {
            ids.push_back(item["id"]);
            // What the messages page understands: the six categories, links in
            // the application's scheme or plain https.
            const std::string category = item["data"].value("category", std::string());
            EXPECT_NE(std::string(" membership activity node security update system ").find(" " + category + " "),
                      std::string::npos)
                << category;
            const std::string link = item["data"].value("link", std::string("https://"));
            EXPECT_TRUE(link.starts_with("divoza://") || link.starts_with("https://")) << link;
        }
        cursor = data["next_cursor"];
        if (cursor.empty()) break;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"n-1005", "n-1004", "n-1003", "n-1002", "n-1001"}));
    EXPECT_EQ(device.send("GET", "/app/v1/operations/content/notices?after=zz").code(), 1002);
    EXPECT_EQ(device.send("GET", "/app/v1/operations/content/movies").code(), 1002);
    EXPECT_EQ(device.send("GET", "/app/v1/operations/content/faqs").data()["items"][0]["data"]["title"],
              "什么是回国线路？");
}

TEST_F(Routes, InvitationBindAndClaim) {
    const WireReply invite = device.send("GET", "/app/v1/operations/invite");
    ASSERT_EQ(invite.code(), 0);
    const std::string ownCode = invite.data()["code"];
    // A new account's code has the six letters or digits an invitation link carries.
    EXPECT_EQ(ownCode.size(), 6u);
    EXPECT_EQ(ownCode.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
    const auto keyed = [](const char* key) { return WireClient::Options{.extra = {{"Idempotency-Key", key}}}; };
    EXPECT_EQ(device
                  .send("POST", "/app/v1/operations/invite/bind", json{{"code", ownCode}}.dump(),
                        keyed("aaaaaaaaaaaaaaaaaaaaaaa1"))
                  .code(),
              3802);
    EXPECT_EQ(
        device.send("POST", "/app/v1/operations/invite/bind", R"({"code":"NOSUCH"})", keyed("aaaaaaaaaaaaaaaaaaaaaaa2"))
            .code(),
        3801);
    EXPECT_EQ(device.send("POST", "/app/v1/operations/invite/claim", "{}", keyed("aaaaaaaaaaaaaaaaaaaaaaa3"))
                  .data()["awarded_seconds"],
              0);
    EXPECT_EQ(
        device.send("POST", "/app/v1/operations/invite/bind", R"({"code":"QIVDM1"})", keyed("aaaaaaaaaaaaaaaaaaaaaaa4"))
            .data()["bound"],
        true);
    EXPECT_EQ(
        device.send("POST", "/app/v1/operations/invite/bind", R"({"code":"QIVFL2"})", keyed("aaaaaaaaaaaaaaaaaaaaaaa5"))
            .code(),
        3803);
    EXPECT_EQ(device.send("POST", "/app/v1/operations/invite/claim", "{}", keyed("aaaaaaaaaaaaaaaaaaaaaaa6"))
                  .data()["awarded_seconds"],
              604800);
    // A late binding is refused.
    WireClient late = newDevice();
    ASSERT_EQ(late.signIn().code(), 0);
    clock.advance(std::chrono::hours(24 * 8));
    ASSERT_EQ(late.signIn().code(), 0) << "the same device account, with a fresh token";
    EXPECT_EQ(
        late.send("POST", "/app/v1/operations/invite/bind", R"({"code":"QIVDM1"})", keyed("aaaaaaaaaaaaaaaaaaaaaaa7"))
            .code(),
        3805);
}

// Every promotion's image names an asset whose bytes hash to that name.
TEST_F(Routes, PromotionAssetsMatchTheirDigest) {
    const WireReply promotions = device.send("GET", "/app/v1/promotions");
    ASSERT_EQ(promotions.code(), 0);
    ASSERT_FALSE(promotions.data()["ads"].empty());
    EXPECT_FALSE(promotions.data()["shortcuts"].empty());
    const json data = promotions.data();
    for (const json& ad : data["ads"]) {
        const std::string id = ad["image"]["asset"];
        const WireReply asset = device.send("GET", "/app/v1/promotions/assets/" + id);
        ASSERT_EQ(asset.code(), 0) << id;
        const auto bytes = Base64::decode(asset.data()["data"].get<std::string>());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(Digest::sha256Hex(*bytes), id);
        EXPECT_EQ(asset.data()["size"], bytes->size());
    }
    EXPECT_NE(device.send("GET", "/app/v1/promotions/assets/0000").code(), 0);
}

TEST_F(Routes, BrowserSearchSuggestAndAssist) {
    const WireReply first = device.send("POST", "/app/v1/browser/search",
                                        R"({"query":"北京天气","page":1,"consent":true,"ai":true,"ai_consent":true})");
    ASSERT_EQ(first.code(), 0) << first.body;
    EXPECT_EQ(first.data()["items"].size(), 5u);
    EXPECT_TRUE(first.data()["has_more"].get<bool>());
    EXPECT_EQ(first.data()["ai_status"], "generated");
    EXPECT_EQ(first.data()["answer"]["source_indexes"], json::array({1}));
    const WireReply second =
        device.send("POST", "/app/v1/browser/search",
                    R"({"query":"北京天气","page":2,"consent":true,"ai":false,"ai_consent":false})");
    EXPECT_FALSE(second.data()["has_more"].get<bool>());
    EXPECT_FALSE(second.data().contains("answer"));
    EXPECT_EQ(device.send("POST", "/app/v1/browser/search", R"({"query":"","page":1,"consent":true})").code(), 1002);
    EXPECT_FALSE(device.send("POST", "/app/v1/browser/suggest", R"({"query":"天气","consent":true})")
                     .data()["suggestions"]
                     .empty());
    const WireReply translated =
        device.send("POST", "/app/v1/browser/assist", R"({"task":"translate","text":"Hello","target":"zh"})");
    EXPECT_NE(translated.data()["text"].get<std::string>().find("Hello"), std::string::npos);
    EXPECT_EQ(device.send("POST", "/app/v1/browser/assist", R"({"task":"translate"})").code(), 1002);
    EXPECT_EQ(device.send("POST", "/app/v1/browser/assist", R"({"task":"dance"})").code(), 1002);
}

// Uploads are recorded for tests: through the in-process API and the admin route.
TEST_F(Routes, TelemetryAndConsentsAreRecorded) {
    const json batch = {
        {"events",
         {{{"event_id", "e1"}, {"type", "app_launch"}, {"ts", "2024-01-01T00:00:00.000Z"}, {"props", json::object()}},
          {{"event_id", "e2"}, {"type", "vpn_connect"}, {"ts", "not a date"}}}}};
    const WireReply result = device.send("POST", "/app/v1/events", batch.dump());
    ASSERT_EQ(result.code(), 0);
    EXPECT_EQ(result.data()["accepted"], 1);
    EXPECT_EQ(result.data()["rejected"], 1);
    ASSERT_EQ(backend->recordedEvents().size(), 1u);
    EXPECT_EQ(backend->recordedEvents()[0]["event_id"], "e1");
    json tooMany = {{"events", json::array()}};
    for (int i = 0; i < 201; ++i) tooMany["events"].push_back(batch["events"][0]);
    EXPECT_EQ(device.send("POST", "/app/v1/events", tooMany.dump()).code(), 3501);

    const json consents = {
        {"items",
         {{{"doc", "privacy"}, {"version", "2024-03"}, {"granted", true}, {"at", "2024-01-01T00:00:00.000Z"}}}}};
    ASSERT_EQ(device.send("POST", "/app/v1/me/consents", consents.dump()).code(), 0);
    EXPECT_EQ(device.send("GET", "/app/v1/me/consents").data()["items"], consents["items"]);
    EXPECT_EQ(backend->recordedConsents().size(), 1u);
    const WireReply admin = device.exchange("GET /_admin/consents HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(json::parse(admin.body).size(), 1u);
    EXPECT_EQ(device.send("POST", "/app/v1/me/consents", R"({"items":[{"doc":"privacy"}]})").code(), 1002);
}

TEST_F(Routes, SpeedTestServersAndTheirEndpoints) {
    const WireReply servers = device.send("GET", "/app/v1/speedtest/servers?routing_mode=global");
    ASSERT_EQ(servers.code(), 0);
    const json server = servers.data()["servers"][0];
    const std::string prefix = backend.baseURL();
    ASSERT_EQ(server["download_url"].get<std::string>().rfind(prefix, 0), 0u);
    const std::string token = server["token"];
    EXPECT_EQ(token.rfind("st1.", 0), 0u);
    EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 5);
    EXPECT_EQ(Base64::decodeURL(server["udp_key"].get<std::string>())->size(), 32u);
    EXPECT_EQ(server["udp_echo"], (json{{"host", "127.0.0.1"}, {"port", backend->udpEchoPort()}}));
    const auto path = [&](const char* key) { return server[key].get<std::string>().substr(prefix.size()); };
    EXPECT_EQ(device.send("GET", path("download_url") + "?bytes=1000&token=" + token, "", {.sign = false}).body.size(),
              1000u);
    EXPECT_EQ(device.send("GET", path("ping_url") + "?token=" + token, "", {.sign = false}).status, 204);
    EXPECT_EQ(device.send("POST", path("upload_url") + "?token=" + token, std::string(5000, 'x'), {.sign = false})
                  .envelope()["received_bytes"],
              5000);
    EXPECT_EQ(device.send("GET", path("ping_url") + "?token=wrong", "", {.sign = false}).status, 403);
}

// The status line and headers of a reply on `fd`, read a byte at a time so
// that nothing of the body is taken; empty when none comes within 5 s.
std::string replyHead(int fd) {
    std::string head;
    while (!head.ends_with("\r\n\r\n")) {
        pollfd entry{fd, POLLIN, 0};
        char byte = 0;
        if (::poll(&entry, 1, 5000) <= 0 || ::recv(fd, &byte, 1, 0) != 1) return {};
        head += byte;
    }
    return head;
}

// Downloads are written as they are made and only so many at once: with the
// places taken by clients that read nothing, one more is answered 503, and
// the places come back when those clients go.
TEST(SpeedTestDownloads, AreCappedAndTheirPlacesComeBack) {
    test::ManualClock clock;
    devbackend::BackendOptions options;
    options.maxConcurrentDownloads = 2;
    test::RunningDevBackend backend(clock, options);
    WireClient device(backend->port(), clock);
    ASSERT_EQ(device.signIn().code(), 0);
    const json server = device.send("GET", "/app/v1/speedtest/servers?routing_mode=global").data()["servers"][0];
    const std::string download = server["download_url"].get<std::string>().substr(backend.baseURL().size()) +
                                 "?token=" + server["token"].get<std::string>();

    // Two clients ask for 64 MiB and read nothing.
    std::vector<int> stalled;
    for (int i = 0; i < 2; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(backend->port());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET " + download + "&bytes=67108864 HTTP/1.1\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        stalled.push_back(fd);
        // Its reply has begun, so it holds a place: a request sent before
        // that could take the place first and leave this one refused.
        ASSERT_EQ(replyHead(fd).substr(0, 12), "HTTP/1.1 200");
    }
    const auto small = [&] { return device.send("GET", download + "&bytes=1000", "", {.sign = false}); };
    const WireReply refused = small();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("Retry-After"), "1");

    for (const int fd : stalled) ::close(fd);
    WireReply served;
    const auto again = std::chrono::steady_clock::now() + 5s;
    do {
        served = small();
    } while (served.status != 200 && std::chrono::steady_clock::now() < again);
    EXPECT_EQ(served.status, 200) << "the places of the clients that left were not given back";
    EXPECT_EQ(served.body, std::string(1000, '\x5a'));
    EXPECT_EQ(served.header("Content-Length"), "1000");
}

TEST_F(Routes, HealthExitIPProbeTargetsAndChannel) {
    EXPECT_EQ(device.send("GET", "/app/v1/health", "", {.sign = false}).data()["status"], "ok");
    EXPECT_EQ(device.send("GET", "/app/v1/tunnel/exit-ip").data()["family"], "ipv4");
    EXPECT_FALSE(device.send("GET", "/app/v1/tunnel/probe-targets").data()["targets"].empty());
    EXPECT_EQ(device.send("GET", "/app/v1/channel").data()["channel_code"], "");
    EXPECT_EQ(device.send("POST", "/app/v1/channel/bind", R"({"channel_code":"spring24","ticket":""})")
                  .data()["channel_code"],
              "spring24");
}

}  // namespace
}  // namespace qiv
