#include "DomainKit/Consent/ConsentPolicy.h"
#include "DomainKit/Consent/DataSharingConsent.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Choice = DataSharingConsent;
using Set = std::set<DataSharingConsent>;
using test::runTask;

TEST(ConsentDocument, WordsAreExactAndCaseSensitive) {
    const std::vector<std::string> words{"terms",       "privacy",         "auto_renew",       "ai_processing",
                                         "voice_input", "web_translation", "vision_processing"};
    for (std::size_t i = 0; i < allConsentDocuments.size(); ++i) {
        EXPECT_EQ(toWire(allConsentDocuments[i]), words[i]);
        EXPECT_EQ(fromWire<ConsentDocument>(words[i]), allConsentDocuments[i]);
    }
    EXPECT_EQ(fromWire<ConsentDocument>("Terms"), std::nullopt);
    EXPECT_EQ((ConsentRecord{"privacy", "1", true, {}}).document(), ConsentDocument::Privacy);
    EXPECT_EQ((ConsentRecord{"x", "1", true, {}}).document(), std::nullopt);
}

TEST(DataSharingConsent, DecodeStored) {
    struct Case {
        std::optional<std::string> stored;
        Set expected;
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {",", {}},
        {"x@2", {}},
        {"ai@2,vision@1", {Choice::AI, Choice::Vision}},
        {"vision", {Choice::Vision}},
        {"ai", {}},
        {"ai@1", {}},
        {"vision@2", {}},
        {"ai@02", {Choice::AI}},
        {"ai@+2", {Choice::AI}},
        {"ai@", {}},
        {"ai@two", {}},
        {"ai@2x", {}},
        {"ai@99999999999999999999999", {}},
        // One sign at most, digits only, within a signed 64-bit integer.
        {"ai@--2", {}},
        {"ai@-+2", {}},
        {"ai@+-2", {}},
        {"ai@++2", {}},
        {"ai@+", {}},
        {"ai@-", {}},
        {"ai@ 2", {}},
        {"ai@2 ", {}},
        {"ai@0x2", {}},
        {"ai@--9223372036854775808", {}},
        {"ai@-9223372036854775808", {}},
        {"ai@-9223372036854775809", {}},
        {"ai@9223372036854775807", {}},
        {"ai@18446744073709551618", {}},
        {"ai@000000000000000000000000002", {Choice::AI}},
        {"vision@-0001,ai@+0002", {Choice::AI}},
        {"AI@2", {}},
        {"voice@2,,translation@2,voice@2", {Choice::Voice, Choice::Translation}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>"));
        EXPECT_EQ(DataSharing::decodeStored(c.stored), c.expected);
    }
}

TEST(DataSharingConsent, EncodeStoredRoundTripsEverySet) {
    EXPECT_EQ(DataSharing::encodeStored({Choice::Translation, Choice::AI}), "ai@2,translation@2");
    EXPECT_EQ(DataSharing::encodeStored({}), "");
    for (unsigned mask = 0; mask < 16; ++mask) {
        Set set;
        for (std::size_t i = 0; i < 4; ++i) {
            if (mask & (1u << i)) set.insert(allDataSharingConsents[i]);
        }
        EXPECT_EQ(DataSharing::decodeStored(DataSharing::encodeStored(set)), set) << mask;
    }
}

TEST(DataSharingConsent, RecordNamesTheServerDocumentAndCopyVersion) {
    const Date t(1'700'000'000'000ms);
    EXPECT_EQ(DataSharing::record(Choice::Vision, false, t), (ConsentRecord{"vision_processing", "1", false, t}));
    EXPECT_EQ(DataSharing::record(Choice::AI, true, t), (ConsentRecord{"ai_processing", "2", true, t}));
    EXPECT_EQ(DataSharing::record(Choice::Voice, true, t).doc, "voice_input");
    EXPECT_EQ(DataSharing::record(Choice::Translation, true, t).doc, "web_translation");
    EXPECT_EQ(DataSharing::storedRecord(Choice::Translation), "translation@2");
}

TEST(ConsentPolicy, ValidationProblem) {
    const auto rec = [](std::string doc, std::string version) {
        return ConsentRecord{std::move(doc), std::move(version), true, {}};
    };
    const std::optional<std::string> count = "同意记录条数不正确", unsupported = "不支持的同意项",
                                     duplicate = "同意项重复", version = "协议版本号不正确";
    std::vector<ConsentRecord> all;
    for (const auto document : allConsentDocuments) all.push_back(rec(std::string(toWire(document)), "1"));
    std::vector<ConsentRecord> eleven(11, rec("terms", "1"));
    struct Case {
        const char* name;
        std::vector<ConsentRecord> records;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"empty", {}, count},
        {"eleven", eleven, count},
        {"every document", all, std::nullopt},
        {"case differs", {rec("Terms", "1")}, unsupported},
        {"twice privacy", {rec("privacy", "1"), rec("privacy", "2")}, duplicate},
        {"first problem wins", {rec("terms", ""), rec("terms", "1")}, version},
        {"empty version", {rec("terms", "")}, version},
        {"33 bytes", {rec("terms", std::string(33, 'a'))}, version},
        {"space", {rec("terms", "1 0")}, version},
        {"Chinese", {rec("terms", "版本1")}, version},
        {"32 letters", {rec("terms", std::string(32, 'a'))}, std::nullopt},
        {"allowed set", {rec("terms", "v1.2-rc_3")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConsentPolicy::validationProblem(c.records), c.expected);
    }
}

// A store that keeps no per-account data.
struct UnscopedStore final : DataSharingConsentStore {
    Set granted{Choice::AI};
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

TEST(DataSharingConsentStore, DefaultsReportNothingAndRefusePerAccountWrites) {
    UnscopedStore store;
    EXPECT_EQ(runTask(store.read(std::string("u1"))), Set{});
    EXPECT_FALSE(runTask(store.write(Set{Choice::Voice}, std::string("u1"))));
    EXPECT_FALSE(runTask(store.revoke(Choice::AI, "u1")));
    EXPECT_EQ(store.granted, Set{Choice::AI});
    EXPECT_EQ(store.writes, 0);
}

}  // namespace
}  // namespace qiv
