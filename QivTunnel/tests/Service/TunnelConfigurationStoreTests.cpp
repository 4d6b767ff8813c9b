#include "QivTunnel/Service/TunnelConfigurationStore.h"

#include "CoreKit/AtomicFile.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qiv {
namespace {

namespace fs = std::filesystem;

TunnelVPNConfiguration tunnelConfigurationStoreSample(std::string description = "Qiv 浏览器") {
    TunnelVPNConfiguration c;
    c.localizedDescription = std::move(description);
    c.enabled = true;
    c.protocolConfiguration.providerBundleIdentifier = "com.veltrasso.qiv.tunnel";
    c.protocolConfiguration.serverAddress = "Qiv 浏览器";
    c.protocolConfiguration.providerConfiguration =
        nlohmann::json{{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}, {"configId", "abc"}}}};
    return c;
}

class TunnelConfigurationStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.valid()); }

    std::string nextId() { return "id-" + std::to_string(++counter); }

    test::TemporaryFolder temp;
    TunnelStateLayout layout{temp.path() / "state"};
    int counter = 0;
    TunnelConfigurationStore store{layout, [this] { return nextId(); }};
};

TEST_F(TunnelConfigurationStoreTest, SavesNewAndReplacesKnownConfigurationsWhole) {
    const TunnelVPNConfiguration first = store.save(1000, tunnelConfigurationStoreSample());
    EXPECT_EQ(first.identifier, "id-1");
    const TunnelVPNConfiguration second = store.save(1000, tunnelConfigurationStoreSample("第二个"));
    EXPECT_EQ(second.identifier, "id-2");

    TunnelVPNConfiguration changed = first;
    changed.enabled = false;
    changed.protocolConfiguration.providerConfiguration = nlohmann::json{{"other", 1}};
    changed.protocolConfiguration.serverAddress.reset();
    EXPECT_EQ(store.save(1000, changed), changed);

    const auto loaded = store.load(1000);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], changed);  // the old provider keys are gone
    EXPECT_EQ(loaded[1], second);
    EXPECT_EQ(store.find(1000, "id-2"), second);
    EXPECT_FALSE(store.find(1000, "id-9"));

    TunnelVPNConfiguration unknown = tunnelConfigurationStoreSample();
    unknown.identifier = "id-9";
    EXPECT_THROW(store.save(1000, unknown), TunnelConfigurationStoreError);
    EXPECT_EQ(store.load(1000).size(), 2u);
}

TEST_F(TunnelConfigurationStoreTest, EachUserSeesOnlyTheirOwn) {
    const auto mine = store.save(1000, tunnelConfigurationStoreSample());
    store.save(1001, tunnelConfigurationStoreSample("别人的"));
    EXPECT_EQ(store.load(1000), std::vector<TunnelVPNConfiguration>{mine});
    EXPECT_FALSE(store.remove(1001, mine.identifier));
    EXPECT_FALSE(store.find(1001, mine.identifier));
    EXPECT_EQ(store.load(1001).size(), 1u);
    EXPECT_TRUE(store.remove(1000, mine.identifier));
    EXPECT_TRUE(store.load(1000).empty());
    EXPECT_EQ(store.load(1001).size(), 1u);
}

TEST_F(TunnelConfigurationStoreTest, FilesAndFoldersAreRootOnly) {
    store.save(1000, tunnelConfigurationStoreSample());
    struct stat info {};
    ASSERT_EQ(::stat(layout.configurationsFile(1000).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    for (const fs::path& folder : {layout.stateFolder() / "users", layout.userFolder(1000)}) {
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(TunnelConfigurationStoreTest, RefusesWhatItCannotKeep) {
    struct Case {
        const char* name;
        TunnelVPNConfiguration configuration;
    };
    std::vector<Case> cases;
    {
        auto c = tunnelConfigurationStoreSample();
        c.protocolConfiguration.providerConfiguration = nlohmann::json::array({1, 2});
        cases.push_back({"provider configuration not an object", c});
    }
    {
        auto c = tunnelConfigurationStoreSample();
        c.protocolConfiguration.providerConfiguration = nlohmann::json{{"big", std::string(20000, 'x')}};
        cases.push_back({"provider configuration too large", c});
    }
    {
        auto c = tunnelConfigurationStoreSample();
        c.localizedDescription = std::string(300, 'x');
        cases.push_back({"description too long", c});
    }
    {
        auto c = tunnelConfigurationStoreSample();
        c.identifier = "has space";
        cases.push_back({"bad identifier", c});
    }
    const auto kept = store.save(1000, tunnelConfigurationStoreSample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(store.save(1000, c.configuration), TunnelConfigurationStoreError);
        EXPECT_EQ(store.load(1000), std::vector<TunnelVPNConfiguration>{kept});
    }
}

TEST_F(TunnelConfigurationStoreTest, KeepsAtMostThirtyTwoPerUser) {
    for (std::size_t i = 0; i < TunnelConfigurationStore::maxConfigurations; ++i)
        store.save(1000, tunnelConfigurationStoreSample());
    EXPECT_THROW(store.save(1000, tunnelConfigurationStoreSample()), TunnelConfigurationStoreError);
    EXPECT_EQ(store.load(1000).size(), TunnelConfigurationStore::maxConfigurations);
    EXPECT_NO_THROW(store.save(1001, tunnelConfigurationStoreSample()));
}

TEST_F(TunnelConfigurationStoreTest, UnusableFilesReadAsAbsentAndAreKeptAsideOnTheNextSave) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"torn", [](const fs::path& file) { AtomicFile::write(file, R"({"version":1,"owner":1000,"configu)"); }},
        {"written for another user",
         [](const fs::path& file) { AtomicFile::write(file, R"({"version":1,"owner":1001,"configurations":[]})"); }},
        {"open to others", [](const fs::path& file) { ::chmod(file.c_str(), 0644); }},
        {"unknown version",
         [](const fs::path& file) { AtomicFile::write(file, R"({"version":7,"owner":1000,"configurations":[]})"); }},
        // Numbers out of range are never cut down to fit.
        {"version that wraps to 1",
         [](const fs::path& file) {
             AtomicFile::write(file, R"({"version":4294967297,"owner":1000,"configurations":[]})");
         }},
        {"version too large for any integer",
         [](const fs::path& file) { AtomicFile::write(file, R"({"version":1e19,"owner":1000,"configurations":[]})"); }},
        {"owner as a fraction",
         [](const fs::path& file) { AtomicFile::write(file, R"({"version":1,"owner":1000.0,"configurations":[]})"); }},
        {"owner that wraps to the user",
         [](const fs::path& file) {
             AtomicFile::write(file, R"({"version":1,"owner":18446744069414585320,"configurations":[]})");
         }},
        {"a symbolic link",
         [](const fs::path& file) {
             fs::rename(file, file.string() + ".real");
             fs::create_symlink(file.string() + ".real", file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(layout.userFolder(1000));
        store.save(1000, tunnelConfigurationStoreSample());
        const fs::path file = layout.configurationsFile(1000);
        c.spoil(file);
        test::LogCapture log;
        EXPECT_TRUE(store.load(1000).empty());
        EXPECT_TRUE(log.contains(QStringLiteral("按没有配置处理")));
        const auto saved = store.save(1000, tunnelConfigurationStoreSample("新的"));
        EXPECT_EQ(store.load(1000), std::vector<TunnelVPNConfiguration>{saved});
        EXPECT_TRUE(fs::exists(fs::symlink_status(file.string() + ".unreadable")));
    }
}

}  // namespace
}  // namespace qiv
