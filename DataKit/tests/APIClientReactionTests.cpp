#include "APIClientTestSupport.h"

#include "TestSupport/RunTask.h"

#include <map>

namespace qiv {
namespace {

using test::APIClientHarness;
using test::runTask;

// What a call is seen to do about a failed envelope.
enum class Observed { RefreshAndResend, ResendAfterClockSync, ResendWithNewNonce, Invalidate, Fail };

const char* nameOf(Observed observed) {
    switch (observed) {
        case Observed::RefreshAndResend: return "refresh and resend";
        case Observed::ResendAfterClockSync: return "resend after clock sync";
        case Observed::ResendWithNewNonce: return "resend with a new nonce";
        case Observed::Invalidate: return "invalidate";
        case Observed::Fail: return "fail";
    }
    return "?";
}

Observed expectedFor(APISendReaction reaction) {
    switch (reaction) {
        case APISendReaction::RefreshThenInvalidate: return Observed::RefreshAndResend;
        case APISendReaction::Invalidate: return Observed::Invalidate;
        case APISendReaction::ResendAfterClockSync: return Observed::ResendAfterClockSync;
        case APISendReaction::ResendWithNewNonce: return Observed::ResendWithNewNonce;
        case APISendReaction::Fail: return Observed::Fail;
    }
    return Observed::Fail;
}

// One call answered `code` first, 2007 to the next request that is not a
// refresh, and success after that; a refresh gets a new token pair. The
// requests, the stored session and the outcome tell the reactions apart: a
// clock resend still has its nonce resend left (three requests, success), a
// nonce resend has not (two requests, failure).
Observed observe(std::int64_t code) {
    APIClientHarness h;
    h.signIn("A1");
    int served = 0;
    bool refreshed = false;
    h.transport.setHandler([&](const HTTPRequest& request) -> HTTPReply {
        if (request.url.path().endsWith(QStringLiteral("/auth/refresh"))) {
            refreshed = true;
            return h.tokenPair("A2");
        }
        switch (++served) {
            case 1: return APIClientHarness::failure(code);
            case 2: return APIClientHarness::failure(2007);
            default: return APIClientHarness::ok();
        }
    });
    const bool succeeded = !test::errorKindOf([&] { runTask(h.client.send(APIClientHarness::profile())); });
    if (refreshed) return Observed::RefreshAndResend;
    if (served == 3 && succeeded) return Observed::ResendAfterClockSync;
    if (served == 2 && !succeeded) return Observed::ResendWithNewNonce;
    if (served == 1 && !h.store.current()) return Observed::Invalidate;
    return Observed::Fail;
}

// Written apart from the code table: what the send does about each code.
const std::map<std::int64_t, Observed> expectedReactions = {
    {2000, Observed::RefreshAndResend},   {2001, Observed::RefreshAndResend}, {2002, Observed::RefreshAndResend},
    {2003, Observed::Invalidate},         {2005, Observed::Invalidate},       {2006, Observed::ResendAfterClockSync},
    {2007, Observed::ResendWithNewNonce}, {2008, Observed::Invalidate},       {2009, Observed::Invalidate},
};

TEST(APIClientReactions, EveryRowsReactionIsWhatTheSendDoes) {
    for (const APIErrorCode code : allAPIErrorCodes) {
        if (code == APIErrorCode::Ok) continue;
        const std::int64_t raw = rawValue(code);
        const auto listed = expectedReactions.find(raw);
        const Observed expected = listed != expectedReactions.end() ? listed->second : Observed::Fail;
        const Observed observed = observe(raw);
        EXPECT_EQ(nameOf(observed), std::string(nameOf(expected))) << raw;
        EXPECT_EQ(nameOf(expectedFor(sendReaction(code))), std::string(nameOf(observed))) << raw << " in the table";
        EXPECT_EQ(invalidatesSession(code), expected == Observed::Invalidate || expected == Observed::RefreshAndResend)
            << raw;
    }
    EXPECT_EQ(observe(3999), Observed::Fail) << "a code outside the table is only reported";
}

// The refresh codes go to the invalidation once a refresh was used, each with the session-expired event.
TEST(APIClientReactions, RefreshCodesInvalidateAfterTheirOneRefresh) {
    for (const std::int64_t code : {2000, 2001, 2002}) {
        APIClientHarness h;
        h.signIn("A1");
        h.transport.enqueue(APIClientHarness::failure(code));
        h.transport.enqueue(h.tokenPair("A2"));
        h.transport.enqueue(APIClientHarness::failure(code));
        EXPECT_TRUE(test::errorKindOf([&] { runTask(h.client.send(APIClientHarness::profile())); })) << code;
        EXPECT_EQ(h.transport.requestCount(), 3u) << code;
        EXPECT_FALSE(h.store.current()) << code;
        EXPECT_EQ(h.emitted, (std::vector{SessionInvalidationReason::SessionExpired})) << code;
    }
}

// The bound send takes only the two resends; every other code is its answer at once.
TEST(APIClientReactions, TheBoundSendResendsOnlyForTheClockAndTheNonce) {
    for (const APIErrorCode code : allAPIErrorCodes) {
        if (code == APIErrorCode::Ok) continue;
        APIClientHarness h;
        h.signIn("A1");
        h.transport.enqueue(APIClientHarness::failure(rawValue(code)));
        h.transport.enqueue(APIClientHarness::envelope(0));
        const auto result = runTask(h.client.sendBound(
            Endpoint<EmptyData>(APIClientHarness::testEndpoint().description, {}), *h.store.current()));
        const APISendReaction reaction = sendReaction(code);
        const bool resends =
            reaction == APISendReaction::ResendAfterClockSync || reaction == APISendReaction::ResendWithNewNonce;
        EXPECT_EQ(h.transport.requestCount(), resends ? 2u : 1u) << rawValue(code);
        EXPECT_TRUE(h.store.current()) << rawValue(code);
        EXPECT_EQ(result.kind == APIClient::BoundResult<EmptyData>::Kind::Value, resends) << rawValue(code);
    }
}

}  // namespace
}  // namespace qiv
