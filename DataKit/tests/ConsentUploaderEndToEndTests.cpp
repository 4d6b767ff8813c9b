#include "APIClientTestSupport.h"
#include "LocalBackendHarness.h"

#include "DataKit/Repositories/ConsentRepositoryImpl.h"
#include "DataKit/Stores/AccountDataSharingConsentStore.h"
#include "DataKit/Stores/KeychainConsentUploadStore.h"
#include "DomainKit/Consent/ConsentUploader.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::APIClientHarness;
using test::runTask;
using test::spinUntil;
using Json = nlohmann::json;

// The uploader over the real repository, stores and client, on a scripted
// transport and the manual clock.
struct UploaderHarness : APIClientHarness {
    test::ScriptedSecureStore consentSecure;
    ConsentRepositoryImpl repository{client};
    KeychainConsentUploadStore uploadStore{consentSecure};
    AccountDataSharingConsentStore consents{
        consentSecure, []() -> QCoro::Task<std::optional<std::string>> { co_return std::string("u1"); }};
    TaskRetryScheduler scheduler{clock};
    ConsentUploader uploader{repository,
                             uploadStore,
                             consents,
                             []() -> QCoro::Task<std::optional<std::string>> { co_return std::string("u1"); },
                             [this] { return clock.now(); },
                             scheduler};

    void advance(std::chrono::seconds by) {
        spinUntil([] { return false; }, 20ms);
        clock.advance(by);
        spinUntil([] { return false; }, 20ms);
    }
    ConsentUploadState stored() { return runTask(uploadStore.read()); }
};

TEST(ConsentUploaderEndToEnd, RateLimitedUploadWaitsWhatTheServerAskedThenSucceeds) {
    UploaderHarness h;
    h.signIn("A1", "u1");
    h.transport.enqueue(HTTPReply{429, {{"Retry-After", "200"}}, ""});
    h.transport.enqueue(
        APIClientHarness::envelope(0, {{"items", Json::array({{{"doc", "ai_processing"},
                                                               {"version", "2"},
                                                               {"granted", true},
                                                               {"at", "2024-01-01T00:00:00.000Z"}}})}}));

    runTask(h.uploader.report(DataSharingConsent::AI, true));
    ASSERT_EQ(h.transport.requestCount(), 1u);
    EXPECT_EQ(h.stored().pending.size(), 1u) << "kept while the server is busy";

    h.advance(199s);
    EXPECT_EQ(h.transport.requestCount(), 1u);
    h.advance(1s);
    ASSERT_EQ(h.transport.requestCount(), 2u);
    const HTTPRequest sent = h.transport.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url.path().toStdString(), "/base/app/v1/me/consents");
    EXPECT_EQ(APIClientHarness::bearer(sent), "Bearer A1");
    const Json body = Json::parse(sent.body.value_or("{}"));
    EXPECT_EQ(body["items"][0]["doc"], "ai_processing");
    EXPECT_EQ(body["items"][0]["version"], "2");
    EXPECT_TRUE(h.stored().pending.empty()) << "sent, so gone from the stored queue";
}

// At sign-in the device's grants the backend lacks are sent once, bound to
// the account.
TEST(ConsentUploaderEndToEnd, BackfillSendsWhatTheBackendLacks) {
    UploaderHarness h;
    h.signIn("A1", "u1");
    ASSERT_TRUE(runTask(h.consents.write({DataSharingConsent::AI, DataSharingConsent::Vision}, std::string("u1"))));
    h.transport.enqueue(
        APIClientHarness::envelope(0, {{"items", Json::array({{{"doc", "ai_processing"},
                                                               {"version", "2"},
                                                               {"granted", true},
                                                               {"at", "2024-01-01T00:00:00.000Z"}}})}}));
    h.transport.enqueue(APIClientHarness::envelope(0, {{"items", Json::array()}}));

    runTask(h.uploader.sync());
    const auto requests = h.transport.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    const Json body = Json::parse(requests[1].body.value_or("{}"));
    ASSERT_EQ(body["items"].size(), 1u);
    EXPECT_EQ(body["items"][0]["doc"], "vision_processing");
    EXPECT_EQ(body["items"][0]["version"], "1");
    EXPECT_EQ(h.stored().backfilledAccounts, std::vector<std::string>{"u1"});

    runTask(h.uploader.sync());
    EXPECT_EQ(h.transport.requestCount(), 2u) << "once per account";
}

// The same backfill against the development backend: it already holds one of
// the grants, so only the other is sent, bound to the account; the backend
// records the upload.
TEST(ConsentUploaderEndToEnd, BackfillAgainstTheDevelopmentBackend) {
    test::DevBackendClient stack;
    const std::string uid = stack.uid;
    const auto account = [uid]() -> QCoro::Task<std::optional<std::string>> { co_return uid; };
    ConsentRepositoryImpl repository{stack.client};
    test::ScriptedSecureStore consentSecure;
    KeychainConsentUploadStore uploadStore{consentSecure};
    AccountDataSharingConsentStore consents{consentSecure, account};
    test::ManualClock clock;
    TaskRetryScheduler scheduler{clock};
    ConsentUploader uploader{repository, uploadStore, consents, account, [&clock] { return clock.now(); }, scheduler};
    ASSERT_TRUE(runTask(consents.write({DataSharingConsent::AI, DataSharingConsent::Vision}, uid)));
    const std::vector<ConsentRecord> held{{"ai_processing", "2", true, dateFromUnixMilliseconds(1704067200000)}};
    runTask(repository.record(held, uid));

    runTask(uploader.sync());
    const Json uploads = stack.backend->recordedConsents();
    ASSERT_EQ(uploads.size(), 2u);
    ASSERT_EQ(uploads[1]["items"].size(), 1u);
    EXPECT_EQ(uploads[1]["items"][0]["doc"], "vision_processing");
    EXPECT_EQ(uploads[1]["uid"], uid);
    EXPECT_EQ(runTask(uploadStore.read()).backfilledAccounts, std::vector<std::string>{uid});
    const std::size_t handled = stack.backend->handledRequests();
    runTask(uploader.sync());
    EXPECT_EQ(stack.backend->handledRequests(), handled) << "once per account";
    EXPECT_EQ(stack.backend.joinedLog(), "");
}

}  // namespace
}  // namespace qiv
