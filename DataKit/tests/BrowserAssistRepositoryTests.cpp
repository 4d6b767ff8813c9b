#include "APIClientTestSupport.h"

#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::APIClientHarness;
using test::runTask;
using BrowserAssistRepositoryKind = DomainError::Kind;

using test::errorKindOf;

HTTPReply assistReply(std::string text = "Hello") {
    return APIClientHarness::envelope(0, {{"text", text}, {"model", "m-2"}}, "", {{"ETag", "\"e1\""}});
}

BrowserAssistRequest request(BrowserAssistKind kind) {
    BrowserAssistRequest r;
    r.kind = kind;
    return r;
}

struct AssistHarness : APIClientHarness {
    BrowserAssistRepositoryImpl repository{client};
};

struct BrowserAssistRepositoryTest : ::testing::Test, AssistHarness {};

// Each request kind: the body that goes out (only what the kind uses) and the
// text that comes back, through both operations.
TEST(BrowserAssistRepository, RequestsAndReplies) {
    const Bytes png{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const Bytes ogg{'O', 'g', 'g', 'S'};
    struct Case {
        const char* name;
        BrowserAssistRequest request;
        const char* body;
    };
    const Case cases[] = {
        {"translate with a target",
         {BrowserAssistKind::Translate, "你好", BrowserAssistTarget::En, png, ogg},
         R"({"target":"en","task":"translate","text":"你好"})"},
        {"translate without a target",
         {BrowserAssistKind::Translate, "你好", std::nullopt, std::nullopt, std::nullopt},
         R"({"task":"translate","text":"你好"})"},
        {"vision sends the image and no text",
         {BrowserAssistKind::Vision, "ignored", BrowserAssistTarget::Zh, png, ogg},
         R"({"image":"iVBORw0KGgo=","task":"vision"})"},
        {"support sends the text and no target",
         {BrowserAssistKind::Support, "怎么连接？", BrowserAssistTarget::En, png, ogg},
         R"({"task":"support","text":"怎么连接？"})"},
        {"transcribe sends the audio",
         {BrowserAssistKind::Transcribe, "ignored", std::nullopt, png, ogg},
         R"({"audio":"T2dnUw==","task":"transcribe"})"},
        {"transcribe without audio", request(BrowserAssistKind::Transcribe), R"({"task":"transcribe"})"},
    };
    for (const auto& c : cases) {
        for (const bool forAccount : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forAccount ? ", for the account" : ", for whoever is signed in"));
            AssistHarness h;
            h.signIn("A1", "u1");
            h.transport.enqueue(assistReply("答复"));
            const std::string text =
                forAccount ? runTask(h.repository.assist(c.request, "u1")) : runTask(h.repository.assist(c.request));
            EXPECT_EQ(text, "答复") << "the text; model and entity tag dropped";

            ASSERT_EQ(h.transport.requestCount(), 1u);
            const HTTPRequest sent = h.transport.requests().at(0);
            EXPECT_EQ(sent.method, "POST");
            EXPECT_EQ(sent.url.path().toStdString(), "/base/app/v1/browser/assist");
            EXPECT_EQ(sent.body, c.body);
            EXPECT_EQ(sent.header("Authorization"), "Bearer A1");
            EXPECT_TRUE(sent.header("X-Signature"));
            EXPECT_EQ(sent.timeoutSeconds, 20) << "the client's default time-out";
            EXPECT_FALSE(sent.header("If-None-Match"));
        }
    }
}

// assist(_:) follows whoever is signed in; assist(_:accountId:) only that account.
TEST_F(BrowserAssistRepositoryTest, AccountBinding) {
    signIn("B1", "u2");
    transport.enqueue(assistReply());
    EXPECT_EQ(runTask(repository.assist(request(BrowserAssistKind::Support))), "Hello");
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support), "u1")); }),
              BrowserAssistRepositoryKind::SessionChanged);
    EXPECT_EQ(transport.requestCount(), 1u) << "the request for another account is not sent";

    ASSERT_TRUE(store.clearTokens(SessionStore::fingerprint("B1"), std::nullopt, std::nullopt));
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support))); }),
              BrowserAssistRepositoryKind::Unauthenticated);
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support), "u2")); }),
              BrowserAssistRepositoryKind::SessionChanged);
    EXPECT_EQ(transport.requestCount(), 1u);
}

// Both forms are bound to the session generation of their start: a reply
// that arrives after a new sign-in, even of the same account, is dropped.
TEST_F(BrowserAssistRepositoryTest, ReplyAfterANewSignInIsDropped) {
    for (const bool forAccount : {false, true}) {
        SCOPED_TRACE(forAccount ? "for the account" : "for whoever is signed in");
        signIn("A1", "u1");
        auto held = transport.enqueueHeld(assistReply());
        auto call = forAccount ? repository.assist(request(BrowserAssistKind::Support), "u1")
                               : repository.assist(request(BrowserAssistKind::Support));
        signIn("A1-again", "u1");
        held->release();
        EXPECT_EQ(errorKindOf([&] { runTask(std::move(call)); }), BrowserAssistRepositoryKind::SessionChanged);
    }
}

TEST_F(BrowserAssistRepositoryTest, NotModifiedIsADecodingFailureAndErrorsPassUnchanged) {
    signIn("A1", "u1");
    transport.enqueueReply(304);
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support))); }),
              BrowserAssistRepositoryKind::Decoding);
    transport.enqueueReply(304);
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support), "u1")); }),
              BrowserAssistRepositoryKind::Decoding);
    transport.enqueue(envelope(0, {{"text", "no model"}}));
    EXPECT_EQ(errorKindOf([&] { runTask(repository.assist(request(BrowserAssistKind::Support))); }),
              BrowserAssistRepositoryKind::Decoding);
    transport.enqueue(envelope(2011, nullptr, "稍后再试", {{"Retry-After", "30"}}));
    try {
        runTask(repository.assist(request(BrowserAssistKind::Support), "u1"));
        ADD_FAILURE() << "a rate limit is a failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::rateLimited(30, std::nullopt));
    }
}

TEST_F(BrowserAssistRepositoryTest, CancelledBeforeSendingSendsNothing) {
    signIn("A1", "u1");
    CancelSource source;
    source.cancel();
    EXPECT_THROW(runTask(repository.assist(request(BrowserAssistKind::Support), "u1", source.token())), CancelledError);
    EXPECT_THROW(runTask(repository.assist(request(BrowserAssistKind::Support), source.token())), CancelledError)
        << "the client's own check before sending";
    EXPECT_EQ(transport.requestCount(), 0u);

    auto held = transport.enqueueHeld(assistReply());
    CancelSource inFlight;
    auto call = repository.assist(request(BrowserAssistKind::Support), "u1", inFlight.token());
    inFlight.cancel();
    EXPECT_THROW(runTask(std::move(call)), CancelledError);
}

}  // namespace
}  // namespace qiv
