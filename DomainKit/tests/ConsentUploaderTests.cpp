#include "DomainKit/Consent/ConsentUploader.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Choice = DataSharingConsent;
using Set = std::set<DataSharingConsent>;
using test::ManualClock;
using test::runTask;
using test::spinUntil;

struct MemoryUploadStore final : ConsentUploadStore {
    ConsentUploadState stored;
    QCoro::Task<ConsentUploadState> read() override { co_return ConsentUploadState(stored); }
    QCoro::Task<void> write(ConsentUploadState state) override {
        stored = std::move(state);
        co_return;
    }
};

struct MemoryConsents final : DataSharingConsentStore {
    std::map<std::string, Set> granted;
    using DataSharingConsentStore::read;
    using DataSharingConsentStore::write;
    QCoro::Task<Set> read() override { co_return Set{}; }
    QCoro::Task<void> write(Set) override { co_return; }
    QCoro::Task<Set> read(std::string accountId) override { co_return Set(granted[accountId]); }
};

// Answers each upload as scripted (success when nothing is left) and records it.
struct ScriptedConsentRepository final : ConsentRepository {
    struct Upload {
        std::vector<ConsentRecord> records;
        std::optional<std::string> account;
        std::chrono::seconds at;
    };
    ManualClock& clock;
    std::vector<Upload> uploads;
    std::vector<std::exception_ptr> outcomes;  // front first; empty: success
    std::exception_ptr always;                 // every upload fails with it when set
    std::vector<ConsentRecord> server;
    int currentCalls = 0;

    explicit ScriptedConsentRepository(ManualClock& c) : clock(c) {}

    using ConsentRepository::current;
    using ConsentRepository::record;
    QCoro::Task<std::vector<ConsentRecord>> record(std::vector<ConsentRecord> records,
                                                   std::optional<std::string> accountId, CancelToken) override {
        uploads.push_back({records, accountId, std::chrono::duration_cast<std::chrono::seconds>(clock.uptime())});
        if (always) std::rethrow_exception(always);
        if (!outcomes.empty()) {
            auto outcome = outcomes.front();
            outcomes.erase(outcomes.begin());
            if (outcome) std::rethrow_exception(outcome);
        }
        co_return records;
    }
    QCoro::Task<std::vector<ConsentRecord>> current(std::optional<std::string>, CancelToken) override {
        ++currentCalls;
        co_return std::vector<ConsentRecord>(server);
    }
};

struct ConsentUploaderTest : ::testing::Test {
    ManualClock clock;
    TaskRetryScheduler scheduler{clock};
    MemoryUploadStore store;
    MemoryConsents consents;
    ScriptedConsentRepository repository{clock};
    std::optional<std::string> signedIn = "u1";
    int ids = 0;
    const Date t{1'700'000'000'000ms};
    ConsentUploader uploader{repository,
                             store,
                             consents,
                             [this]() -> QCoro::Task<std::optional<std::string>> {
                                 co_return std::optional<std::string>(signedIn);  // a copy, never moved out
                             },
                             [this] { return t; },
                             scheduler,
                             [this] { return "id" + std::to_string(++ids); }};

    void report(Choice choice, bool granted) { runTask(uploader.report(choice, granted)); }
    // Moves the clock and lets the retries that fall due run.
    void advance(std::chrono::seconds by) {
        // A scheduled retry starts its sleep once the event loop runs.
        spinUntil([] { return false; }, 20ms);
        clock.advance(by);
        spinUntil([] { return false; }, 20ms);
    }
    std::vector<std::int64_t> uploadTimes() const {
        std::vector<std::int64_t> times;
        for (const auto& upload : repository.uploads) times.push_back(upload.at.count());
        return times;
    }
};

std::exception_ptr failure(DomainError error) {
    return std::make_exception_ptr(std::move(error));
}

// 30 s, 120 s and 600 s after each failure; nothing after the third retry,
// until a report starts the schedule again.
TEST_F(ConsentUploaderTest, RetriesFollowTheFixedScheduleThenStop) {
    repository.always = failure(DomainError::network());
    report(Choice::AI, true);
    struct Step {
        std::chrono::seconds by;
        std::size_t uploads;
    };
    const Step steps[] = {{29s, 1}, {1s, 2}, {119s, 2}, {1s, 3}, {599s, 3}, {1s, 4}, {10000s, 4}};
    for (const auto& step : steps) {
        advance(step.by);
        EXPECT_EQ(repository.uploads.size(), step.uploads) << "after " << step.by.count() << " s more";
    }
    EXPECT_EQ(store.stored.pending.size(), 1u) << "kept for later";

    report(Choice::Voice, true);
    EXPECT_EQ(repository.uploads.size(), 5u);
    advance(29s);
    EXPECT_EQ(repository.uploads.size(), 5u);
    advance(1s);
    EXPECT_EQ(repository.uploads.size(), 6u) << "the count was reset: 30 s again";
}

TEST_F(ConsentUploaderTest, RateLimitWaitsWhatTheServerAskedWhenLonger) {
    struct Case {
        std::int64_t retryAfter;
        std::int64_t expected;
    };
    for (const Case c : {Case{900, 900}, Case{10, 30}}) {
        SCOPED_TRACE(c.retryAfter);
        repository.uploads.clear();
        repository.outcomes = {failure(DomainError::rateLimited(c.retryAfter))};
        const std::int64_t start = std::chrono::duration_cast<std::chrono::seconds>(clock.uptime()).count();
        report(Choice::AI, c.retryAfter == 900);
        advance(std::chrono::seconds(c.expected - 1));
        EXPECT_EQ(repository.uploads.size(), 1u);
        advance(1s);
        ASSERT_EQ(repository.uploads.size(), 2u);
        EXPECT_EQ(repository.uploads[1].at.count(), start + c.expected);
    }
}

TEST_F(ConsentUploaderTest, BatchesNeverRepeatADocument) {
    repository.always = failure(DomainError::network());
    report(Choice::AI, true);
    report(Choice::AI, false);
    report(Choice::Vision, true);
    repository.always = nullptr;
    repository.uploads.clear();
    runTask(uploader.sync());
    ASSERT_EQ(repository.uploads.size(), 2u);
    EXPECT_EQ(repository.uploads[0].records, (std::vector{DataSharing::record(Choice::AI, true, t)}));
    EXPECT_EQ(repository.uploads[1].records,
              (std::vector{DataSharing::record(Choice::AI, false, t), DataSharing::record(Choice::Vision, true, t)}));
    EXPECT_EQ(repository.uploads[1].account, "u1") << "bound to its account";
    EXPECT_TRUE(store.stored.pending.empty());
}

TEST_F(ConsentUploaderTest, ValidationFailureIsolatesTheOffendingEntry) {
    repository.always = failure(DomainError::network());
    report(Choice::AI, true);
    report(Choice::Vision, true);
    report(Choice::Voice, true);
    repository.always = nullptr;
    repository.uploads.clear();
    repository.outcomes = {failure(DomainError::validation("坏")), nullptr, failure(DomainError::validation("坏")),
                           nullptr};
    runTask(uploader.sync());
    std::vector<std::size_t> sizes;
    for (const auto& upload : repository.uploads) sizes.push_back(upload.records.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 1, 1, 1}));
    EXPECT_TRUE(store.stored.pending.empty()) << "sent or dropped, nothing left";
}

TEST_F(ConsentUploaderTest, OnlyTheSignedInAccountsEntriesAreSent) {
    repository.always = failure(DomainError::network());
    runTask(uploader.report(Choice::AI, true, "x"));
    runTask(uploader.report(Choice::Voice, true, "y"));
    repository.always = nullptr;
    repository.uploads.clear();
    signedIn = "y";
    runTask(uploader.sync());
    ASSERT_EQ(repository.uploads.size(), 1u);
    EXPECT_EQ(repository.uploads[0].account, "y");
    ASSERT_EQ(store.stored.pending.size(), 1u);
    EXPECT_EQ(store.stored.pending[0].accountId, "x");
    signedIn = "x";
    runTask(uploader.sync());
    EXPECT_EQ(repository.uploads.size(), 2u);
    EXPECT_TRUE(store.stored.pending.empty());
}

TEST_F(ConsentUploaderTest, BackfillQueuesOnlyWhatTheBackendLacks) {
    consents.granted["u1"] = {Choice::AI, Choice::Vision};
    repository.server = {{"ai_processing", "2", false, t}, {"vision_processing", "0", true, t}};
    runTask(uploader.sync());
    ASSERT_EQ(repository.uploads.size(), 1u);
    EXPECT_EQ(repository.uploads[0].records, (std::vector{ConsentRecord{"vision_processing", "1", true, t}}));
    EXPECT_EQ(store.stored.backfilledAccounts, std::vector<std::string>{"u1"});

    runTask(uploader.sync());
    EXPECT_EQ(repository.currentCalls, 1) << "backfilled once";

    signedIn = "u2";
    runTask(uploader.sync());
    EXPECT_EQ(repository.currentCalls, 1) << "no grants on the device: no request";
    EXPECT_EQ(store.stored.backfilledAccounts, (std::vector<std::string>{"u1", "u2"}));
}

TEST_F(ConsentUploaderTest, QueueKeepsTheNewest64AndBackfilledAccountsTheLast16) {
    repository.always = failure(DomainError::network());
    for (int i = 0; i < 65; ++i) report(i % 2 ? Choice::AI : Choice::Voice, true);
    ASSERT_EQ(store.stored.pending.size(), 64u);
    EXPECT_EQ(store.stored.pending.front().id, "id2");

    repository.always = nullptr;
    for (int i = 0; i < 17; ++i) {
        signedIn = "a" + std::to_string(i);
        runTask(uploader.sync());
    }
    ASSERT_EQ(store.stored.backfilledAccounts.size(), 16u);
    EXPECT_EQ(store.stored.backfilledAccounts.front(), "a1");
}

TEST_F(ConsentUploaderTest, NothingRunsAfterDispose) {
    repository.always = failure(DomainError::network());
    report(Choice::AI, true);
    uploader.dispose();
    advance(60s);
    report(Choice::Voice, true);
    runTask(uploader.sync());
    EXPECT_EQ(repository.uploads.size(), 1u);
    EXPECT_EQ(store.stored.pending.size(), 1u) << "the queue stays stored";
}

TEST_F(ConsentUploaderTest, NobodySignedInOrEmptyAccountQueuesNothing) {
    signedIn.reset();
    report(Choice::AI, true);
    runTask(uploader.report(Choice::AI, true, ""));
    EXPECT_TRUE(store.stored.pending.empty());
    EXPECT_TRUE(repository.uploads.empty());
}

TEST(ConsentUploaderHelpers, NextBatchStopsBeforeARepeatedDocument) {
    const auto entry = [](std::string id, std::string doc) {
        return PendingConsent{std::move(id), "u", ConsentRecord{std::move(doc), "1", true, {}}};
    };
    const std::vector<PendingConsent> list{entry("1", "terms"), entry("2", "privacy"), entry("3", "terms")};
    EXPECT_EQ(ConsentUploader::nextBatch(list, 10).size(), 2u);
    EXPECT_EQ(ConsentUploader::nextBatch(list, 1).size(), 1u);
    EXPECT_EQ(ConsentUploader::randomId().size(), 36u);
}

}  // namespace
}  // namespace qiv
