#include "DomainKit/Consent/RecordConsentUseCase.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Choice = DataSharingConsent;
using Set = std::set<DataSharingConsent>;
using test::runTask;

struct MemoryConsentStore final : DataSharingConsentStore {
    Set granted;
    int writes = 0;
    using DataSharingConsentStore::read;
    using DataSharingConsentStore::write;
    QCoro::Task<Set> read() override { co_return Set(granted); }
    QCoro::Task<void> write(Set set) override {
        ++writes;
        granted = std::move(set);
        co_return;
    }
};

struct RecordingRepository final : ConsentRepository {
    std::vector<std::vector<ConsentRecord>> sent;
    bool fail = false;
    using ConsentRepository::current;
    using ConsentRepository::record;
    QCoro::Task<std::vector<ConsentRecord>> record(std::vector<ConsentRecord> records, std::optional<std::string>,
                                                   CancelToken) override {
        sent.push_back(records);
        if (fail) throw DomainError::network();
        co_return records;
    }
    QCoro::Task<std::vector<ConsentRecord>> current(std::optional<std::string>, CancelToken) override {
        if (fail) throw DomainError::network();
        co_return std::vector<ConsentRecord>{};
    }
};

struct RecordConsentTest : ::testing::Test {
    MemoryConsentStore store;
    RecordingRepository repository;
    const Date t{1'700'000'000'000ms};
    RecordConsentUseCase useCase{repository, store, [this] { return t; }};
};

TEST_F(RecordConsentTest, SetDataSharingChangesTheDeviceThenSendsOneRecord) {
    struct Case {
        const char* name;
        Set before;
        Choice choice;
        bool granted;
        bool backendFails;
        Set after;
        bool result;
    };
    const Case cases[] = {
        {"grant again", {Choice::AI}, Choice::AI, true, false, {Choice::AI}, true},
        {"withdraw what is not granted", {}, Choice::Voice, false, false, {}, true},
        {"backend unreachable", {}, Choice::Vision, true, true, {Choice::Vision}, false},
        {"withdraw", {Choice::AI, Choice::Voice}, Choice::AI, false, false, {Choice::Voice}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.granted = c.before;
        store.writes = 0;
        repository.sent.clear();
        repository.fail = c.backendFails;
        EXPECT_EQ(runTask(useCase.setDataSharing(c.choice, c.granted)), c.result);
        EXPECT_EQ(store.writes, 1);
        EXPECT_EQ(runTask(useCase.granted()), c.after);
        ASSERT_EQ(repository.sent.size(), 1u);
        EXPECT_EQ(repository.sent[0], std::vector{DataSharing::record(c.choice, c.granted, t)});
    }
}

TEST_F(RecordConsentTest, AgreementsAreCheckedBeforeSending) {
    using D = ConsentDocument;
    const auto sent = runTask(useCase.recordAgreements({{D::Terms, "1", true}, {D::Privacy, "1", true}}));
    EXPECT_EQ(sent, (std::vector<ConsentRecord>{{"terms", "1", true, t}, {"privacy", "1", true, t}}));
    ASSERT_EQ(repository.sent.size(), 1u);

    struct Case {
        std::vector<RecordConsentUseCase::Agreement> items;
        std::string message;
    };
    const Case cases[] = {
        {{}, "同意记录条数不正确"},
        {{{D::Terms, "1", true}, {D::Terms, "2", true}}, "同意项重复"},
        {{{D::Terms, "1 0", true}}, "协议版本号不正确"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            runTask(useCase.recordAgreements(c.items));
            ADD_FAILURE() << "accepted";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), DomainError::Kind::Validation);
            EXPECT_EQ(error.message(), c.message);
        }
    }
    EXPECT_EQ(repository.sent.size(), 1u) << "nothing sent for a refused batch";
}

TEST_F(RecordConsentTest, ServerStatePassesFailuresOn) {
    EXPECT_TRUE(runTask(useCase.serverState()).empty());
    repository.fail = true;
    EXPECT_THROW(runTask(useCase.serverState()), DomainError);
}

}  // namespace
}  // namespace qiv
