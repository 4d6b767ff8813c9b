#include "DevBackend/tests/DevBackendTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qiv {
namespace {

using nlohmann::json;
using test::WireClient;
using test::WireReply;

using SupportTicketRoutes = test::DevBackendTest;

std::string supportTicketRoutesRepeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

WireClient::Options supportTicketRoutesKey(int n) {
    std::string key = std::to_string(n);
    key.insert(0, 24 - key.size(), 'a');
    return {.extra = {{"Idempotency-Key", key}}};
}

// Lengths are counted in Unicode scalars, as the client counts them, so a
// Chinese text the client allows is accepted whatever its size in bytes.
TEST_F(SupportTicketRoutes, TitleAndTextLimitsCountScalars) {
    struct Case {
        int titleScalars;
        int textScalars;
        std::int64_t code;
    };
    const Case cases[] = {{200, 2500, 0}, {201, 10, 1002}, {10, 2501, 1002}, {1, 1, 0}};
    int key = 0;
    for (const Case& c : cases) {
        const json body = {{"title", supportTicketRoutesRepeat("题", c.titleScalars)},
                           {"text", supportTicketRoutesRepeat("问", c.textScalars)}};
        const WireReply reply =
            device.send("POST", "/app/v1/operations/tickets", body.dump(), supportTicketRoutesKey(++key));
        EXPECT_EQ(reply.code(), c.code) << c.titleScalars << " " << c.textScalars << " " << reply.body;
        if (c.code != 0) EXPECT_EQ(reply.envelope()["data"]["details"]["reason"], "too_long");
    }
    const std::string id = device.send("GET", "/app/v1/operations/tickets").data()["items"][0]["id"];
    const json longReply = {{"id", id}, {"text", supportTicketRoutesRepeat("😀", 2501)}};
    EXPECT_EQ(device.send("POST", "/app/v1/operations/tickets", longReply.dump(), supportTicketRoutesKey(++key)).code(),
              1002);
}

TEST_F(SupportTicketRoutes, SeededStatusesAndTheAdminReply) {
    WireClient demo = newDevice();
    const json login = {{"email", "demo@qiv.example"},
                        {"password", "Qiv2024demo"},
                        {"device", {{"model", "ThinkPad X1"}, {"os_version", "Debian 12"}}},
                        {"device_key", demo.keyBase64()}};
    const WireReply signedIn = demo.send("POST", "/app/v1/auth/login", login.dump());
    ASSERT_EQ(signedIn.code(), 0) << signedIn.body;
    demo.token = signedIn.data()["access_token"].get<std::string>();
    const json items = demo.send("GET", "/app/v1/operations/tickets").data()["items"];
    std::set<std::string> statuses;
    for (const json& ticket : items) statuses.insert(ticket["data"]["status"].get<std::string>());
    EXPECT_TRUE(statuses.contains("pending"));
    EXPECT_TRUE(statuses.contains("resolved"));

    const auto admin = [&](const std::string& path, const std::string& body) {
        return demo.exchange("POST " + path + " HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(admin("/_admin/tickets/t-0003/reply", R"({"text":"已修复，请再试一次。"})").status, 200);
    EXPECT_EQ(admin("/_admin/tickets/t-none/reply", "{}").status, 404);
    const json ticket = demo.send("GET", "/app/v1/operations/tickets").data()["items"][0];
    ASSERT_EQ(ticket["id"], "t-0003");
    EXPECT_EQ(ticket["data"]["messages"].back()["role"], "support");
    EXPECT_EQ(ticket["data"]["messages"].back()["text"], "已修复，请再试一次。");
    EXPECT_EQ(ticket["version"], 2);

    EXPECT_TRUE(backend->addSupportReply("t-0002", "还有问题随时联系。"));
    EXPECT_FALSE(backend->addSupportReply("t-none", "x"));
}

}  // namespace
}  // namespace qiv
