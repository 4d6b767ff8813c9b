#include "VPNSystem/Store/SettingsVPNLocalStore.h"

#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "TestSupport/LogCapture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

const std::vector<RecentNodeEntry> places{
    {"node", "jp-tyo-03", "JP", "东京 03"},
    {"country", "SG", "SG", "新加坡"},
    {"province", "GD", "CN", "广东"},
};

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The same store over the in-memory settings and over a real settings file.
class SettingsVPNLocalStoreTest : public testing::TestWithParam<bool> {
protected:
    SettingsVPNLocalStoreTest() {
        if (GetParam()) {
            settings = std::make_unique<QSettingsKeyValueStore>(folder.filePath(QStringLiteral("settings.ini")));
        } else {
            settings = std::make_unique<InMemoryKeyValueStore>();
        }
        store = std::make_unique<SettingsVPNLocalStore>(*settings);
    }

    QTemporaryDir folder;
    std::unique_ptr<KeyValueStore> settings;
    std::unique_ptr<SettingsVPNLocalStore> store;
};

TEST_P(SettingsVPNLocalStoreTest, NothingStoredReadsAsNothing) {
    EXPECT_TRUE(store->loadRecentNodes().empty());
    EXPECT_EQ(store->loadLastScope(), std::nullopt);
}

TEST_P(SettingsVPNLocalStoreTest, RecentPlacesRoundTripInOrderAsJSONBytes) {
    store->saveRecentNodes(places);
    EXPECT_EQ(store->loadRecentNodes(), places);
    const auto stored = settings->bytes(SettingsVPNLocalStore::recentKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()),
              R"([{"countryCode":"JP","scope":"node","title":"东京 03","value":"jp-tyo-03"},)"
              R"({"countryCode":"SG","scope":"country","title":"新加坡","value":"SG"},)"
              R"({"countryCode":"CN","scope":"province","title":"广东","value":"GD"}])");
    EXPECT_EQ(settings->string(SettingsVPNLocalStore::recentKey), std::nullopt) << "kept as bytes, not text";

    store->saveRecentNodes({places[1]});
    EXPECT_EQ(store->loadRecentNodes(), std::vector<RecentNodeEntry>{places[1]}) << "a save replaces the list";
}

TEST_P(SettingsVPNLocalStoreTest, AnEmptyListIsStoredAsAnEmptyArray) {
    store->saveRecentNodes(places);
    store->saveRecentNodes({});
    EXPECT_EQ(settings->bytes(SettingsVPNLocalStore::recentKey), bytesOf("[]"));
    EXPECT_TRUE(store->loadRecentNodes().empty());
}

TEST_P(SettingsVPNLocalStoreTest, AnUnreadableListReadsAsEmptyAndIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(KeyValueStore&)> put;
    };
    const std::string good = R"({"scope":"node","value":"a","countryCode":"JP","title":"甲"})";
    const std::vector<Case> cases{
        {"text in place of bytes",
         [&](KeyValueStore& s) { s.setString(SettingsVPNLocalStore::recentKey, "[" + good + "]"); }},
        {"one entry without a title",
         [&](KeyValueStore& s) {
             s.setBytes(SettingsVPNLocalStore::recentKey,
                        bytesOf("[" + good + R"(,{"scope":"node","value":"b","countryCode":"JP"}])"));
         }},
        {"one title a number",
         [&](KeyValueStore& s) {
             s.setBytes(SettingsVPNLocalStore::recentKey,
                        bytesOf("[" + good + R"(,{"scope":"node","value":"b","countryCode":"JP","title":7}])"));
         }},
        {"an object, not a list",
         [&](KeyValueStore& s) { s.setBytes(SettingsVPNLocalStore::recentKey, bytesOf(good)); }},
        {"not JSON", [&](KeyValueStore& s) { s.setBytes(SettingsVPNLocalStore::recentKey, bytesOf("[{")); }},
        {"no bytes at all", [&](KeyValueStore& s) { s.setBytes(SettingsVPNLocalStore::recentKey, Bytes{}); }},
        {"not UTF-8",
         [&](KeyValueStore& s) {
             s.setBytes(SettingsVPNLocalStore::recentKey, Bytes{0xFF, 0xFE});
         }},
    };
    for (const auto& c : cases) {
        c.put(*settings);
        const auto before = settings->bytes(SettingsVPNLocalStore::recentKey);
        const auto beforeText = settings->string(SettingsVPNLocalStore::recentKey);
        EXPECT_TRUE(store->loadRecentNodes().empty()) << c.name;
        EXPECT_EQ(settings->bytes(SettingsVPNLocalStore::recentKey), before) << c.name << ": loading changes nothing";
        EXPECT_EQ(settings->string(SettingsVPNLocalStore::recentKey), beforeText) << c.name;
    }
    store->saveRecentNodes(places);
    EXPECT_EQ(store->loadRecentNodes(), places) << "the next save replaces what could not be read";
}

TEST_P(SettingsVPNLocalStoreTest, ScopeIsStoredAsItsWordAndOnlyAWordReadsBack) {
    const std::vector<std::pair<ProtectionScope, std::string>> words{{ProtectionScope::Global, "global"},
                                                                     {ProtectionScope::Rule, "rule"},
                                                                     {ProtectionScope::InboundCN, "inbound_cn"}};
    for (const auto& [scope, word] : words) {
        store->saveLastScope(scope);
        EXPECT_EQ(settings->string(SettingsVPNLocalStore::scopeKey), word);
        EXPECT_EQ(store->loadLastScope(), scope) << word;
    }
    for (const std::string stored : {"inboundCN", "Global", "Rule", "", "auto"}) {
        settings->setString(SettingsVPNLocalStore::scopeKey, stored);
        EXPECT_EQ(store->loadLastScope(), std::nullopt) << stored;
    }
    settings->setBytes(SettingsVPNLocalStore::scopeKey, bytesOf("rule"));
    EXPECT_EQ(store->loadLastScope(), std::nullopt) << "bytes are not a word";
}

TEST_P(SettingsVPNLocalStoreTest, ClearForgetsBothAndNothingElse) {
    settings->setString("vpn.tunnelConfigPendingClear", "true");
    store->saveRecentNodes(places);
    store->saveLastScope(ProtectionScope::Rule);
    store->clear();
    EXPECT_TRUE(store->loadRecentNodes().empty());
    EXPECT_EQ(store->loadLastScope(), std::nullopt);
    EXPECT_EQ(settings->bytes(SettingsVPNLocalStore::recentKey), std::nullopt);
    EXPECT_EQ(settings->string(SettingsVPNLocalStore::scopeKey), std::nullopt);
    EXPECT_EQ(settings->string("vpn.tunnelConfigPendingClear"), "true");
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsVPNLocalStoreTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("File") : std::string("InMemory");
                         });

TEST(SettingsVPNLocalStore, SurvivesARestartAndReadsAHandWrittenFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    {
        QSettingsKeyValueStore settings(file);
        SettingsVPNLocalStore store(settings);
        store.saveRecentNodes(places);
        store.saveLastScope(ProtectionScope::InboundCN);
    }
    {
        QSettingsKeyValueStore settings(file);
        SettingsVPNLocalStore store(settings);
        EXPECT_EQ(store.loadRecentNodes(), places);
        EXPECT_EQ(store.loadLastScope(), ProtectionScope::InboundCN);
    }
    // Someone edits the file by hand: a plain JSON line is text, not the bytes
    // the list is kept as; the scope word reads as usual.
    {
        QFile raw(file);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write("[General]\nvpn.recentNodes=[]\nvpn.lastScope=rule\n");
    }
    QSettingsKeyValueStore settings(file);
    SettingsVPNLocalStore store(settings);
    EXPECT_TRUE(store.loadRecentNodes().empty());
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::Rule);
}

TEST(SettingsVPNLocalStore, ARefusedWriteKeepsWhatWasStoredAndIsLogged) {
    InMemoryKeyValueStore settings;
    SettingsVPNLocalStore store(settings);
    store.saveRecentNodes(places);
    store.saveLastScope(ProtectionScope::Global);
    settings.setFailWrites(true);
    test::LogCapture log;
    store.saveRecentNodes({});
    store.saveLastScope(ProtectionScope::Rule);
    store.clear();
    EXPECT_EQ(store.loadRecentNodes(), places);
    EXPECT_EQ(store.loadLastScope(), ProtectionScope::Global);
    EXPECT_TRUE(log.contains(QStringLiteral("无法保存 VPN 本地状态")));
}

}  // namespace
}  // namespace qiv
