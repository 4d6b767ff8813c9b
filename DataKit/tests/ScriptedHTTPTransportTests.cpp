#include "TestSupport/Data/ScriptedHTTPTransport.h"

#include "TestSupport/RunTask.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::HeldReply;
using test::runTask;
using test::ScriptedHTTPTransport;
using test::UnscriptedRequest;
using ScriptedHTTPTransportKind = TransportError::Kind;

HTTPRequest scriptedHTTPTransportRequestTo(const char* path, std::string method = "GET",
                                           std::optional<std::string> body = std::nullopt) {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = QUrl(QStringLiteral("https://api.example.test") + QString::fromUtf8(path));
    request.headers = {{"Content-Type", "application/json"}, {"X-Request-Id", path}};
    request.body = std::move(body);
    return request;
}

TEST(ScriptedHTTPTransport, UsesOutcomesInOrderThenTheHandlerAndRecordsEveryRequest) {
    ScriptedHTTPTransport transport;
    transport.enqueueReply(200, "first", {{"ETag", "\"a\""}});
    transport.enqueueError(TransportError(ScriptedHTTPTransportKind::Timeout, "timed out"));
    transport.enqueue(HTTPReply{304, {}, ""});
    transport.setHandler([](const HTTPRequest& request) {
        if (request.method == "DELETE") throw TransportError(ScriptedHTTPTransportKind::CannotConnect, "refused");
        return HTTPReply{200, {}, "handled " + request.url.path().toStdString()};
    });

    const HTTPReply first = runTask(transport.send(scriptedHTTPTransportRequestTo("/1", "POST", "{\"n\":1}")));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "first");
    EXPECT_EQ(first.header("etag"), "\"a\"");
    try {
        runTask(transport.send(scriptedHTTPTransportRequestTo("/2")));
        ADD_FAILURE() << "the scripted error was not thrown";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), ScriptedHTTPTransportKind::Timeout);
    }
    EXPECT_EQ(runTask(transport.send(scriptedHTTPTransportRequestTo("/3"))).status, 304);
    EXPECT_EQ(transport.pendingOutcomes(), 0u);
    EXPECT_EQ(runTask(transport.send(scriptedHTTPTransportRequestTo("/4"))).body, "handled /4");
    EXPECT_THROW(runTask(transport.send(scriptedHTTPTransportRequestTo("/5", "DELETE"))), TransportError);

    const auto requests = transport.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "{\"n\":1}");
    EXPECT_EQ(requests[0].header("x-request-id"), "/1");
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].url.path().toStdString(), "/" + std::to_string(i + 1));
    }
}

TEST(ScriptedHTTPTransport, HeldReplyWaitsForTheTest) {
    ScriptedHTTPTransport transport;
    auto held = transport.enqueueHeld(HTTPReply{200, {}, "held"});
    transport.enqueueReply(201, "next");
    std::optional<HTTPReply> got;
    auto waitingBody = [&]() -> QCoro::Task<void> {
        got = co_await transport.send(scriptedHTTPTransportRequestTo("/held"));
    };
    auto waiting = waitingBody();
    EXPECT_TRUE(held->isWaiting());
    EXPECT_FALSE(got.has_value());
    // Another request goes on meanwhile with the next outcome.
    EXPECT_EQ(runTask(transport.send(scriptedHTTPTransportRequestTo("/other"))).status, 201);
    held->release();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->body, "held");
    EXPECT_FALSE(held->isWaiting());
    EXPECT_FALSE(held->wasCancelled());
}

TEST(ScriptedHTTPTransport, HeldReplyReleasedEarlyOrFailedAppliesWhenReached) {
    ScriptedHTTPTransport transport;
    auto early = transport.enqueueHeld(HTTPReply{200, {}, "early"});
    auto failing = transport.enqueueHeld(HTTPReply{200, {}, "unused"});
    early->release();
    failing->fail(TransportError(ScriptedHTTPTransportKind::HostNotFound, "no host"));
    EXPECT_EQ(runTask(transport.send(scriptedHTTPTransportRequestTo("/a"))).body, "early");
    try {
        runTask(transport.send(scriptedHTTPTransportRequestTo("/b")));
        ADD_FAILURE() << "the failure was not thrown";
    } catch (const TransportError& error) {
        EXPECT_EQ(error.kind(), ScriptedHTTPTransportKind::HostNotFound);
    }
}

TEST(ScriptedHTTPTransport, CancellingAHeldReplyThrowsCancelled) {
    ScriptedHTTPTransport transport;
    auto held = transport.enqueueHeld(HTTPReply{200, {}, "held"});
    CancelSource source;
    bool cancelled = false;
    auto waitingBody = [&]() -> QCoro::Task<void> {
        try {
            co_await transport.send(scriptedHTTPTransportRequestTo("/held"), source.token());
        } catch (const CancelledError&) {
            cancelled = true;
        }
    };
    auto waiting = waitingBody();
    ASSERT_TRUE(held->isWaiting());
    source.cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(held->wasCancelled());
    EXPECT_FALSE(held->isWaiting());
    held->release();  // too late: nothing happens
    EXPECT_EQ(transport.requestCount(), 1u);
}

TEST(ScriptedHTTPTransport, AlreadyCancelledRequestIsNeitherRecordedNorAnswered) {
    ScriptedHTTPTransport transport;
    transport.enqueueReply(200);
    CancelSource source;
    source.cancel();
    EXPECT_THROW(runTask(transport.send(scriptedHTTPTransportRequestTo("/x"), source.token())), CancelledError);
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_EQ(transport.pendingOutcomes(), 1u);
}

TEST(ScriptedHTTPTransport, RequestWithNothingScriptedFailsTheTestClearly) {
    ScriptedHTTPTransport transport;
    bool threw = false;
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                runTask(transport.send(scriptedHTTPTransportRequestTo("/unscripted", "POST")));
            } catch (const UnscriptedRequest& error) {
                threw = std::string(error.what()).find("nothing scripted") != std::string::npos;
            }
        },
        "nothing scripted for request #1: POST https://api.example.test/unscripted");
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace qiv
