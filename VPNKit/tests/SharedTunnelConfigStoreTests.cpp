#include "VPNKit/Config/SharedTunnelConfigStore.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONCoding.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Error = SharedTunnelConfigStoreError;

SharedTunnelConfig sampleConfig(std::string configId) {
    SharedTunnelConfig config;
    config.xrayConfigJSON = R"({"outbounds":[{"tag":"proxy"}]})";
    config.network = {.mtu = 1500,
                      .ipv4Address = "198.18.0.1",
                      .ipv4SubnetMask = "255.255.0.0",
                      .dnsServers = {"1.1.1.1"},
                      .ipv6Enabled = false};
    config.nodeId = "jp-tokyo-01";
    config.nodeName = "东京 01";
    config.serverAddress = "203.0.113.10";
    config.profileExpiresAt = *JSONCoding::parseDate("2026-12-14T12:00:00.000Z");
    config.createdAt = *JSONCoding::parseDate("2026-12-14T10:00:00.250Z");
    config.accountId = "acc-42";
    config.configId = std::move(configId);
    config.credentialFingerprint = "9a16dc9c76209a860c3adf02066873d4";
    config.probe.urls = {"https://probe.example.net/204"};
    return config;
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

mode_t modeOf(const fs::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::lstat(path.c_str(), &attributes), 0) << path;
    return attributes.st_mode & 07777;
}

Error::Kind loadError(SharedTunnelConfigStore& store) {
    try {
        store.load();
    } catch (const Error& error) {
        return error.kind();
    }
    ADD_FAILURE() << "load succeeded";
    return Error::Kind::NotFound;
}

TEST(SharedTunnelConfigStore, SaveLoadReplaceAndRemove) {
    test::TemporaryFolder folder;
    SharedTunnelConfigStore store(folder.path() / "group");
    EXPECT_EQ(store.fileURL(), folder.path() / "group" / "tunnel" / "shared-config.json");
    EXPECT_EQ(store.markerFileURL(), folder.path() / "group" / "tunnel" / "disconnect-marker.json");
    EXPECT_FALSE(fs::exists(folder.path() / "group")) << "construction touches nothing";
    EXPECT_EQ(loadError(store), Error::Kind::NotFound);

    store.save(sampleConfig("first"));
    store.save(sampleConfig("second"));
    EXPECT_EQ(store.load(), sampleConfig("second"));
    EXPECT_EQ(*AtomicFile::read(store.fileURL(), 1 << 20), JSONCoding::encode(sampleConfig("second"), false))
        << "the encoder's compact form and nothing else";
    EXPECT_TRUE(fs::exists(store.fileURL().parent_path() / "CACHEDIR.TAG")) << "left out of backups";

    writeText(store.markerFileURL(), "{}");
    store.remove();
    EXPECT_FALSE(fs::exists(store.fileURL()));
    EXPECT_FALSE(fs::exists(store.markerFileURL()));
    EXPECT_EQ(loadError(store), Error::Kind::NotFound);
    store.remove();  // nothing left: still fine

    writeText(store.markerFileURL(), "{}");
    store.remove();
    EXPECT_FALSE(fs::exists(store.markerFileURL())) << "the marker alone goes too";
}

TEST(SharedTunnelConfigStore, UnreadableFilesAreCorrupted) {
    nlohmann::json withoutNode = nlohmann::json::parse(JSONCoding::encode(sampleConfig("x"), false));
    withoutNode.erase("nodeId");
    const std::string cases[] = {"not json", "[]", withoutNode.dump(), std::string(3 * 1024 * 1024, ' ')};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        test::TemporaryFolder folder;
        SharedTunnelConfigStore store(folder.path());
        writeText(store.fileURL(), text);
        EXPECT_EQ(loadError(store), Error::Kind::Corrupted);
    }

    test::TemporaryFolder folder;
    SharedTunnelConfigStore store(folder.path());
    writeText(folder.path() / "elsewhere.json", JSONCoding::encode(sampleConfig("x"), false));
    fs::create_directories(store.fileURL().parent_path());
    fs::create_symlink(folder.path() / "elsewhere.json", store.fileURL());
    EXPECT_EQ(loadError(store), Error::Kind::Corrupted) << "a link is never followed";
}

TEST(SharedTunnelConfigStore, OlderDocumentLoadsWithALegacyId) {
    test::TemporaryFolder folder;
    SharedTunnelConfigStore store(folder.path());
    nlohmann::json older = nlohmann::json::parse(JSONCoding::encode(sampleConfig("x"), false));
    older.erase("configId");
    writeText(store.fileURL(), older.dump());
    EXPECT_EQ(store.load().configId.rfind("legacy-", 0), 0u);
}

// The file holds the proxy credential: the folder is its owner's alone and
// the file 0600, whatever the umask and whatever mode the folder had.
TEST(SharedTunnelConfigStore, CredentialFileIsPrivateUnderAnyUmask) {
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0777)}) {
        SCOPED_TRACE(mask);
        test::TemporaryFolder folder;
        SharedTunnelConfigStore store(folder.path() / "made" / "here");
        const mode_t previous = ::umask(mask);
        store.save(sampleConfig("x"));
        ::umask(previous);
        EXPECT_EQ(modeOf(folder.path() / "made"), 0700u) << "a folder the store makes is closed to others";
        EXPECT_EQ(modeOf(folder.path() / "made" / "here"), 0700u);
        EXPECT_EQ(modeOf(store.fileURL().parent_path()), 0700u);
        EXPECT_EQ(modeOf(store.fileURL()), 0600u);
        EXPECT_EQ(store.load(), sampleConfig("x"));
    }

    test::TemporaryFolder folder;
    SharedTunnelConfigStore store(folder.path());
    fs::create_directories(store.fileURL().parent_path());
    ::chmod(store.fileURL().parent_path().c_str(), 0777);
    store.save(sampleConfig("x"));
    EXPECT_EQ(modeOf(store.fileURL().parent_path()), 0700u) << "an open folder is closed before writing";
}

// The tunnel program, running as root, finds the folder by this entry: only
// an absolute path without "." or ".." parts is taken.
TEST(SharedTunnelConfigStore, TheProviderConfigurationNamesTheDirectory) {
    const auto written = SharedTunnelConfigStore::providerConfiguration("/home/u/.local/share/qiv");
    EXPECT_EQ(written,
              (nlohmann::json{{SharedTunnelConfigStore::providerConfigurationKey, "/home/u/.local/share/qiv"}}));
    EXPECT_EQ(SharedTunnelConfigStore::directoryIn(written), fs::path("/home/u/.local/share/qiv"));

    const std::string key = SharedTunnelConfigStore::providerConfigurationKey;
    const struct {
        const char* name;
        std::optional<nlohmann::json> configuration;
    } refused[] = {
        {"none", std::nullopt},
        {"not an object", nlohmann::json::array({"/a"})},
        {"no entry", nlohmann::json{{"other", "/a"}}},
        {"not text", nlohmann::json{{key, 7}}},
        {"empty", nlohmann::json{{key, ""}}},
        {"relative", nlohmann::json{{key, "home/u"}}},
        {"climbs out", nlohmann::json{{key, "/home/u/../../etc"}}},
        {"dot part", nlohmann::json{{key, "/home/./u"}}},
        {"NUL inside", nlohmann::json{{key, std::string("/home/u\0/x", 10)}}},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(SharedTunnelConfigStore::directoryIn(c.configuration), std::nullopt) << c.name;
    }
}

TEST(SharedTunnelConfigStore, ForeignOrLinkedFolderIsRefused) {
    test::TemporaryFolder folder;
    SharedTunnelConfigStore linked(folder.path() / "a");
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "target");
    fs::create_directory_symlink(folder.path() / "target", folder.path() / "a" / "tunnel");
    EXPECT_THROW(linked.save(sampleConfig("x")), std::runtime_error);
    EXPECT_FALSE(fs::exists(folder.path() / "target" / "shared-config.json"));

    if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
    SharedTunnelConfigStore foreign(folder.path() / "b");
    fs::create_directories(folder.path() / "b" / "tunnel");
    ASSERT_EQ(::chown((folder.path() / "b" / "tunnel").c_str(), 65534, 65534), 0);
    EXPECT_THROW(foreign.save(sampleConfig("x")), std::runtime_error);
    EXPECT_FALSE(fs::exists(foreign.fileURL()));
}

}  // namespace
}  // namespace qiv
