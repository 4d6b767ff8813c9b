#include "QivBrowser/App/Services/NetworkUpdateFeedTransport.h"

#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Settle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
        TimerSleeper sleeper;
        NetworkUpdateFeedTransport transport(sleeper);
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
    TimerSleeper sleeper;
    NetworkUpdateFeedTransport transport(sleeper);
    runTask(transport.fetch(server.url("/feed"), 100));
    runTask(transport.fetch(server.url("/feed"), 100));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) EXPECT_FALSE(request.header("Cookie").has_value());
}

// A feed announced as 100 MB is refused on its headers: the server gets no
// further than what the sockets hold before the reply is cut.
TEST(NetworkUpdateFeedTransport, AnAnnouncedHugeFeedIsCutBeforeItsBodyIsRead) {
    constexpr std::uint64_t announced = 100'000'000;
    auto served = std::make_shared<std::atomic<std::uint64_t>>(0);
    LocalHTTPServer server;
    server.on("GET", "/feed", [served](const ReceivedRequest&) {
        return ServerReply{
            .status = 200,
            .stream = StreamedBody{.length = announced,
                                   .fill = [served](std::uint64_t offset, char* piece, std::size_t size) {
                                       std::fill(piece, piece + size, 'f');
                                       served->store(offset + size);
                                   }}};
    });
    TimerSleeper sleeper;
    NetworkUpdateFeedTransport transport(sleeper);
    EXPECT_THROW(runTask(transport.fetch(server.url("/feed"), 64 * 1024)), UpdateFeedUnavailable);
    // No more than the sockets' buffers took in (a few MB); a client that
    // reads on and checks later lets the server write tens of MB.
    EXPECT_TRUE(spinUntil([&] { return server.liveConnections() == 0; }, std::chrono::seconds(10)));
    EXPECT_LT(served->load(), 6'000'000u) << "served " << served->load();
}

// A feed that drips a byte now and then keeps Qt's transfer timeout alive
// for ever; the whole fetch still ends at its limit.
TEST(NetworkUpdateFeedTransport, ADrippingFeedEndsAtTheFetchLimit) {
    auto pace = std::make_shared<ReplyGate>();
    LocalHTTPServer server(std::chrono::minutes(1));
    server.on("GET", "/feed", [pace](const ReceivedRequest&) {
        return ServerReply{
            .status = 200, .body = std::string(1000, 'd'), .trickle = Trickle{.pieceSize = 1, .pace = pace}};
    });
    ManualClock clock;
    NetworkUpdateFeedTransport transport(clock);
    bool failed = false;
    bool done = false;
    const auto fetch = [&]() -> QCoro::Task<void> {
        try {
            co_await transport.fetch(server.url("/feed"), 64 * 1024);
        } catch (const UpdateFeedUnavailable&) {
            failed = true;
        }
        done = true;
    };
    QCoro::Task<void> fetching = fetch();
    // The server has sent its first byte and waits to send the next.
    ASSERT_TRUE(spinUntil([&] { return pace->waiting() == 1; }, std::chrono::seconds(10)));
    pace->step(3);
    clock.advance(NetworkUpdateFeedTransport::fetchLimit - std::chrono::milliseconds(1));
    settle();
    EXPECT_FALSE(done);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(spinUntil([&] { return done; }, std::chrono::seconds(10)));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(spinUntil([&] { return server.abandonedReplies() == 1; }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace qiv::test
