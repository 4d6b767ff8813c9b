#include "CoreKit/Async/OneShot.h"
#include "CoreKit/JSONCoding.h"
#include "DataKit/Stores/AccountDataSharingConsentStore.h"
#include "DataKit/Stores/KeychainConsentUploadStore.h"
#include "DataKit/Stores/KeychainDataSharingConsentStore.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Choice = DataSharingConsent;
using Set = std::set<DataSharingConsent>;
using Op = test::ScriptedSecureStore::Op;
using test::LogCapture;
using test::runTask;
using test::ScriptedSecureStore;

Bytes bytes(std::string_view consentStoresText) {
    return Bytes(consentStoresText.begin(), consentStoresText.end());
}
std::string consentStoresText(const std::optional<Bytes>& data) {
    return data ? std::string(data->begin(), data->end()) : "<none>";
}
std::exception_ptr refused() {
    return std::make_exception_ptr(SecureStoreError::unexpectedStatus(-25308));
}

struct ConsentStoreHarness {
    ScriptedSecureStore secure;
    std::optional<std::string> signedIn = "u1";
    // A copy: co_return of a member would move out of it.
    AccountDataSharingConsentStore store{secure, [this]() -> QCoro::Task<std::optional<std::string>> {
                                             co_return std::optional<std::string>(signedIn);
                                         }};
    std::string stored() { return consentStoresText(secure.get(AccountDataSharingConsentStore::storageKey)); }
    Set read() { return runTask(store.read()); }
};

TEST(AccountDataSharingConsentStore, WritesAndReadsThePerAccountRecord) {
    ConsentStoreHarness h;
    EXPECT_TRUE(runTask(h.store.write(Set{Choice::Translation, Choice::AI}, std::string("u1"))));
    EXPECT_EQ(h.stored(), R"({"account":"u1","granted":"ai@2,translation@2"})");
    EXPECT_EQ(h.read(), (Set{Choice::AI, Choice::Translation}));
    EXPECT_EQ(runTask(h.store.read(std::string("u2"))), Set{});

    h.signedIn = "u2";
    EXPECT_EQ(h.read(), Set{}) << "another account's record reads as nothing";
    runTask(h.store.write(Set{}));
    EXPECT_EQ(h.stored(), R"({"account":"u2","granted":""})");
    h.signedIn = "u1";
    EXPECT_EQ(h.read(), Set{}) << "u2's write replaced u1's choices";

    h.signedIn.reset();
    EXPECT_EQ(h.read(), Set{});
    EXPECT_FALSE(runTask(h.store.write(Set{Choice::AI}, std::string("u1"))));
    EXPECT_FALSE(runTask(h.store.revoke(Choice::AI, "u1")));
}

TEST(AccountDataSharingConsentStore, LegacyRecordIsDroppedNotMigrated) {
    ConsentStoreHarness h;
    h.secure.set(bytes("ai@2,vision@1"), AccountDataSharingConsentStore::legacyStorageKey);
    EXPECT_EQ(h.read(), Set{});
    EXPECT_FALSE(h.secure.get(AccountDataSharingConsentStore::legacyStorageKey));
}

TEST(AccountDataSharingConsentStore, UnreadableRecords) {
    struct Case {
        const char* record;
        bool readable;
    };
    const Case cases[] = {
        {R"({"account":5,"granted":"ai@2"})", false},
        {R"({"account":"u1"})", false},
        {R"(["ai@2"])", false},
        {"not json", false},
        {R"({"granted":"ai@2"})", true},
        {R"({"account":null,"granted":"ai@2"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        ConsentStoreHarness h;
        h.secure.set(bytes(c.record), AccountDataSharingConsentStore::storageKey);
        LogCapture log;
        EXPECT_EQ(h.read(), Set{}) << "no account, or unreadable: nothing granted";
        EXPECT_EQ(log.contains(QStringLiteral("数据处理同意记录格式无法识别")), !c.readable);
        EXPECT_TRUE(runTask(h.store.write(Set{Choice::Voice}, std::string("u1"))));
        EXPECT_EQ(h.read(), Set{Choice::Voice});
    }
}

// A withdrawal whose write is refused is reported as failed, holds in memory
// at once and does not come back at the next launch.
TEST(AccountDataSharingConsentStore, RefusedWithdrawalFailsAndStaysWithdrawnAfterARelaunch) {
    ConsentStoreHarness h;
    ASSERT_TRUE(runTask(h.store.write(Set{Choice::AI, Choice::Voice}, std::string("u1"))));
    h.secure.failOn(Op::Set, std::nullopt, refused());
    LogCapture log;
    EXPECT_FALSE(runTask(h.store.revoke(Choice::AI, "u1")));
    EXPECT_TRUE(log.contains(QStringLiteral("保存数据处理同意失败")));
    EXPECT_EQ(h.read(), Set{}) << "the record is deleted instead: fail closed, Voice goes too";
    EXPECT_FALSE(h.secure.get(AccountDataSharingConsentStore::storageKey));

    AccountDataSharingConsentStore relaunched(
        h.secure, []() -> QCoro::Task<std::optional<std::string>> { co_return std::string("u1"); });
    EXPECT_FALSE(runTask(relaunched.read()).contains(Choice::AI));
}

// A write that drops a stored choice is a withdrawal too: when it cannot be
// stored the record goes, so the next launch does not grant the choice again.
TEST(AccountDataSharingConsentStore, FailedWriteWithdrawsAtOnceButGrantsNothing) {
    ConsentStoreHarness h;
    ASSERT_TRUE(runTask(h.store.write(Set{Choice::AI, Choice::Voice}, std::string("u1"))));
    h.secure.failOn(Op::Set, std::nullopt, refused());
    EXPECT_FALSE(runTask(h.store.write(Set{Choice::AI, Choice::Vision}, std::string("u1"))));
    EXPECT_EQ(h.read(), Set{}) << "vision is not stored, and the record holding voice is gone";
    AccountDataSharingConsentStore relaunched(
        h.secure, []() -> QCoro::Task<std::optional<std::string>> { co_return std::string("u1"); });
    EXPECT_EQ(runTask(relaunched.read()), Set{});

    h.secure.clearFailures();
    EXPECT_TRUE(runTask(h.store.write(Set{Choice::AI, Choice::Voice}, std::string("u1"))));
    EXPECT_EQ(h.read(), (Set{Choice::AI, Choice::Voice})) << "a stored write brings a withdrawn choice back";
}

// A failed write that only grants withdraws nothing: the stored choices stay.
TEST(AccountDataSharingConsentStore, FailedGrantKeepsTheRecord) {
    ConsentStoreHarness h;
    ASSERT_TRUE(runTask(h.store.write(Set{Choice::AI}, std::string("u1"))));
    h.secure.failOn(Op::Set, std::nullopt, refused());
    EXPECT_FALSE(runTask(h.store.write(Set{Choice::AI, Choice::Vision}, std::string("u1"))));
    EXPECT_EQ(h.read(), Set{Choice::AI});
    EXPECT_EQ(h.stored(), R"({"account":"u1","granted":"ai@2"})");
}

// A caller cancelled while the account was being looked up stores nothing
// and hears false; a revoke's withdrawal still holds in memory.
TEST(AccountDataSharingConsentStore, CancelledCallerStoresNothing) {
    ConsentStoreHarness h;
    ASSERT_TRUE(runTask(h.store.write(Set{Choice::AI, Choice::Voice}, std::string("u1"))));
    CancelSource cancelled;
    cancelled.cancel();
    EXPECT_FALSE(runTask(h.store.write(Set{Choice::Vision}, std::string("u1"), cancelled.token())));
    EXPECT_EQ(h.stored(), R"({"account":"u1","granted":"ai@2,voice@2"})");
    EXPECT_FALSE(runTask(h.store.revoke(Choice::Voice, "u1", cancelled.token())));
    EXPECT_EQ(h.stored(), R"({"account":"u1","granted":"ai@2,voice@2"})");
    EXPECT_EQ(h.read(), Set{Choice::AI});
}

TEST(KeychainDataSharingConsentStore, UnscopedRecord) {
    ScriptedSecureStore secure;
    KeychainDataSharingConsentStore store(secure);
    EXPECT_EQ(runTask(store.read()), Set{});
    runTask(store.write(Set{Choice::Voice, Choice::AI}));
    EXPECT_EQ(consentStoresText(secure.get(KeychainDataSharingConsentStore::storageKey)), "ai@2,voice@2");
    EXPECT_EQ(runTask(store.read()), (Set{Choice::AI, Choice::Voice}));

    EXPECT_EQ(runTask(store.read(std::string("u1"))), Set{}) << "no per-account data";
    EXPECT_FALSE(runTask(store.write(Set{Choice::AI}, std::string("u1"))));
    EXPECT_FALSE(runTask(store.revoke(Choice::AI, "u1")));
    EXPECT_EQ(runTask(store.read()), (Set{Choice::AI, Choice::Voice})) << "account calls change nothing";

    secure.set(Bytes{'a', 'i', '@', '2', ',', 0xff, 0xfe}, KeychainDataSharingConsentStore::storageKey);
    EXPECT_EQ(runTask(store.read()), Set{Choice::AI}) << "damaged bytes read as unknown words";

    secure.failOn(Op::Get, std::nullopt, refused());
    EXPECT_EQ(runTask(store.read()), Set{});
    secure.clearFailures();
    secure.failOn(Op::Set, std::nullopt, refused());
    LogCapture log;
    runTask(store.write(Set{}));
    EXPECT_TRUE(log.contains(QStringLiteral("保存数据处理同意失败")));
}

TEST(AccountDataSharingConsentStore, RevokeForAnotherAccountStillHidesTheChoice) {
    ConsentStoreHarness h;
    ASSERT_TRUE(runTask(h.store.write(Set{Choice::AI}, std::string("u1"))));
    h.signedIn = "u2";
    EXPECT_FALSE(runTask(h.store.revoke(Choice::AI, "u1")));
    h.signedIn = "u1";
    EXPECT_EQ(h.read(), Set{});
}

// Two changes for one account in flight: the first to reach its commit wins,
// the overtaken one reports false and leaves the record alone.
TEST(AccountDataSharingConsentStore, OvertakenWriteReportsFalse) {
    ScriptedSecureStore secure;
    std::vector<OneShot<bool>> gates;
    AccountDataSharingConsentStore store(secure, [&gates]() -> QCoro::Task<std::optional<std::string>> {
        OneShot<bool> gate;
        gates.push_back(gate);
        co_await gate.wait();
        co_return std::optional<std::string>("u1");
    });
    auto first = store.write(Set{Choice::AI}, std::string("u1"));
    auto second = store.write(Set{Choice::Voice}, std::string("u1"));
    ASSERT_EQ(gates.size(), 2u);
    gates[1].resolve(true);
    gates[0].resolve(true);
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_FALSE(runTask(std::move(first)));
    EXPECT_EQ(consentStoresText(secure.get(AccountDataSharingConsentStore::storageKey)),
              R"({"account":"u1","granted":"voice@2"})");
}

TEST(KeychainConsentUploadStore, RoundTripAndFileForm) {
    ScriptedSecureStore secure;
    KeychainConsentUploadStore store(secure);
    LogCapture log;
    EXPECT_EQ(runTask(store.read()), ConsentUploadState::empty());
    EXPECT_TRUE(log.lines().empty());

    runTask(store.write(ConsentUploadState::empty()));
    EXPECT_EQ(consentStoresText(secure.get(KeychainConsentUploadStore::storageKey)),
              R"({"backfilled":[],"pending":[],"v":1})");

    const ConsentUploadState state{
        {PendingConsent{"p1", "u1", ConsentRecord{"ai_processing", "2", false, Date(1'700'000'000'123ms)}}}, {"u1"}};
    runTask(store.write(state));
    EXPECT_EQ(consentStoresText(secure.get(KeychainConsentUploadStore::storageKey)),
              R"({"backfilled":["u1"],"pending":[{"account":"u1","at":"2023-11-14T22:13:20.123Z",)"
              R"("doc":"ai_processing","granted":false,"id":"p1","version":"2"}],"v":1})");
    EXPECT_EQ(runTask(store.read()), state);
}

TEST(KeychainConsentUploadStore, LenientPerEntry) {
    const std::string good =
        R"({"id":"p1","account":"u1","doc":"terms","version":"1","granted":true,"at":"2024-01-01T00:00:00.000Z"})";
    const PendingConsent goodEntry{"p1", "u1", ConsentRecord{"terms", "1", true, Date(1'704'067'200'000ms)}};
    struct Case {
        const char* name;
        std::string item;
        std::optional<ConsentUploadState> expected;
    };
    const Case cases[] = {
        {"granted as 1",
         R"({"pending":[)" + good +
             R"(,{"id":"p2","account":"u1","doc":"terms","version":"1","granted":1,"at":"2024-01-01T00:00:00.000Z"}]})",
         ConsentUploadState{{goodEntry}, {}}},
        {"numeric date", R"({"pending":[{"id":"p","account":"u","doc":"d","version":"1","granted":true,"at":5}]})",
         ConsentUploadState{}},
        {"bad date", R"({"pending":[{"id":"p","account":"u","doc":"d","version":"1","granted":true,"at":"x"}]})",
         ConsentUploadState{}},
        {"extra member", R"({"pending":[)" + good.substr(0, good.size() - 1) + R"(,"x":1}]})",
         ConsentUploadState{{goodEntry}, {}}},
        {"no version",
         R"({"pending":[{"id":"p","account":"u","doc":"d","granted":true,"at":"2024-01-01T00:00:00.000Z"}]})",
         ConsentUploadState{}},
        {"backfilled mixed", R"({"backfilled":["a","",5,"b"],"v":2})", ConsentUploadState{{}, {"a", "b"}}},
        {"pending as object", R"({"pending":{"a":1},"backfilled":["a"]})", ConsentUploadState{{}, {"a"}}},
        {"top-level array", "[]", std::nullopt},
        {"not json", "{", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeychainConsentUploadStore::decode(c.item), c.expected);
        ScriptedSecureStore secure({{KeychainConsentUploadStore::storageKey, bytes(c.item)}});
        KeychainConsentUploadStore store(secure);
        LogCapture log;
        EXPECT_EQ(runTask(store.read()), c.expected.value_or(ConsentUploadState::empty()));
        EXPECT_EQ(log.contains(QStringLiteral("同意记录上报状态无法识别")), !c.expected.has_value());
    }
}

// A state that cannot be encoded keeps the stored queue as it was.
TEST(KeychainConsentUploadStore, FailedEncodeKeepsTheStoredQueue) {
    ScriptedSecureStore secure;
    KeychainConsentUploadStore store(secure);
    const ConsentUploadState kept{{PendingConsent{"p1", "u1", ConsentRecord{"terms", "1", true, Date(0ms)}}}, {}};
    runTask(store.write(kept));
    const auto before = secure.get(KeychainConsentUploadStore::storageKey);

    ConsentUploadState unwritable = kept;
    unwritable.pending.push_back(
        PendingConsent{"p2", "u1",
                       ConsentRecord{"terms", "1", true,
                                     Date(std::chrono::milliseconds(JSONCoding::latestWritableMilliseconds + 1))}});
    LogCapture log;
    runTask(store.write(unwritable));
    EXPECT_TRUE(log.contains(QStringLiteral("保存同意记录上报状态失败")));
    EXPECT_EQ(secure.get(KeychainConsentUploadStore::storageKey), before);
    EXPECT_EQ(runTask(store.read()), kept);
}

TEST(KeychainConsentUploadStore, SecureStoreFailuresAreLoggedNotThrown) {
    ScriptedSecureStore secure;
    KeychainConsentUploadStore store(secure);
    secure.failOn(Op::Get, std::nullopt, refused());
    secure.failOn(Op::Set, std::nullopt, refused());
    LogCapture log;
    EXPECT_EQ(runTask(store.read()), ConsentUploadState::empty());
    runTask(store.write(ConsentUploadState::empty()));
    EXPECT_TRUE(log.contains(QStringLiteral("读取同意记录上报状态失败")));
    EXPECT_TRUE(log.contains(QStringLiteral("保存同意记录上报状态失败")));
}

}  // namespace
}  // namespace qiv
