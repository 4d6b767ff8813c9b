#include "QivBrowser/App/NetworkUpdateFeedTransport.h"

#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv::test {
namespace {

struct NetworkUpdateFeedCase {
    const char* name;
    ServerReply reply;
    // None: the fetch fails.
    std::optional<std::string> body;
};

TEST(NetworkUpdateFeedTransport, ReadsOneBoundedAnswerAndFollowsNoRedirect) {
    const std::string full(100, 'f');
    const std::vector<NetworkUpdateFeedCase> cases{
        {"a feed within the bound", ServerReply{.status = 200, .body = "signed\nfeed"}, "signed\nfeed"},
        {"exactly the bound", ServerReply{.status = 200, .body = full}, full},
        {"a redirect", ServerReply{.status = 302, .headers = {{"Location", "/moved"}}, .body = "x"}, std::nullopt},
        {"announced beyond the bound", ServerReply{.status = 200, .body = full + "!"}, std::nullopt},
        {"trickled beyond the bound",
         ServerReply{.status = 200, .body = full + full, .trickle = Trickle{.pieceSize = 16}}, std::nullopt},
        {"not found", ServerReply{.status = 404, .body = "gone"}, std::nullopt},
        {"an empty success", ServerReply{.status = 204, .body = ""}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHTTPServer server;
        server.on("GET", "/feed", [reply = c.reply](const ReceivedRequest&) { return reply; });
        server.on("GET", "/moved", [](const ReceivedRequest&) { return ServerReply{.status = 200, .body = "moved"}; });
        NetworkUpdateFeedTransport transport;
        if (c.body) {
            EXPECT_EQ(runTask(transport.fetch(server.url("/feed"), 100)).toStdString(), *c.body);
        } else {
            EXPECT_THROW(runTask(transport.fetch(server.url("/feed"), 100)), UpdateFeedUnavailable);
        }
        // A redirect is never followed.
        for (const auto& request : server.requests()) EXPECT_EQ(request.path, "/feed");
    }
}

TEST(NetworkUpdateFeedTransport, SendsAndKeepsNoCookies) {
    LocalHTTPServer server;
    server.on("GET", "/feed", [](const ReceivedRequest&) {
        return ServerReply{.status = 200, .headers = {{"Set-Cookie", "seen=1; Path=/"}}, .body = "feed"};
    });
    NetworkUpdateFeedTransport transport;
    runTask(transport.fetch(server.url("/feed"), 100));
    runTask(transport.fetch(server.url("/feed"), 100));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) EXPECT_FALSE(request.header("Cookie").has_value());
}

}  // namespace
}  // namespace qiv::test
