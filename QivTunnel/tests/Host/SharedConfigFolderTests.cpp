#include "QivTunnel/Host/SharedConfigFolder.h"

#include "CoreKit/JSONCoding.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// A user other than the test's own (the tests run as root).
constexpr uid_t otherUser = 65534;

SharedTunnelConfig sampleConfig() {
    SharedTunnelConfig config;
    config.xrayConfigJSON = R"({"outbounds":[{"tag":"proxy"}]})";
    config.network = {.mtu = 1400,
                      .ipv4Address = "172.19.0.1",
                      .ipv4SubnetMask = "255.255.255.252",
                      .dnsServers = {"192.0.2.53"},
                      .ipv6Enabled = false};
    config.nodeId = "jp-tokyo-01";
    config.nodeName = "东京 01";
    config.serverAddress = "203.0.113.10";
    config.profileExpiresAt = *JSONCoding::parseDate("2026-12-14T12:00:00.000Z");
    config.createdAt = *JSONCoding::parseDate("2026-12-14T10:00:00.250Z");
    config.accountId = "acc-42";
    config.configId = "3f0c2a51-6d7e-4b8f-9a0b-1c2d3e4f5a6b";
    config.credentialFingerprint = "9a16dc9c76209a860c3adf02066873d4";
    config.probe.urls = {"http://192.0.2.1/generate_204"};
    return config;
}

// A directory holding what the application's store writes, for `owner`.
struct SharedDirectory {
    TemporaryFolder temporary{TemporaryFolder::Reach::EveryUser};
    fs::path directory = temporary.path() / "shared";
    fs::path folder = directory / SharedTunnelConfigStore::subdirectory;
    fs::path file = folder / SharedTunnelConfigStore::fileName;

    explicit SharedDirectory(uid_t owner = ::geteuid()) {
        ::chmod(temporary.path().c_str(), 0755);  // within the owner's reach
        fs::create_directory(directory);
        ::chmod(directory.c_str(), 0755);
        SharedTunnelConfigStore(directory).save(sampleConfig());
        for (const auto& path : {directory, folder, file}) EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
};

std::string refusalOf(const fs::path& directory, uid_t owner) {
    try {
        SharedConfigFolder::open(directory, owner).loadConfig();
    } catch (const SharedConfigFolderError& error) {
        return error.what();
    }
    return "";
}

TEST(SharedConfigFolder, ReadsWhatTheOwnersStoreWrote) {
    SharedDirectory own;
    EXPECT_EQ(SharedConfigFolder::open(own.directory, ::geteuid()).loadConfig(), sampleConfig());

    SharedDirectory other(otherUser);
    EXPECT_EQ(SharedConfigFolder::open(other.directory, otherUser).loadConfig(), sampleConfig())
        << "the peer's own files, read by root";
}

// Each case spoils one thing of a good directory; the start is refused with
// the reason and nothing is read through a link.
TEST(SharedConfigFolder, RefusesAnythingTheOwnerCouldNotHaveWrittenAlone) {
    TemporaryFolder elsewhere;
    const fs::path secret = elsewhere.path() / "secret.json";
    std::ofstream(secret) << JSONCoding::encode(sampleConfig(), false);
    ::chmod(secret.c_str(), 0600);

    // Alike for all three, so that nobody learns what is in root's folders.
    const char* unusable = "目录不存在、是符号链接或不属于该用户";
    const struct {
        const char* name;
        std::function<void(SharedDirectory&)> spoil;
        const char* reason;
    } cases[] = {
        {"file is a link",
         [&](SharedDirectory& d) {
             fs::remove(d.file);
             fs::create_symlink(secret, d.file);
         },
         "符号链接"},
        {"folder is a link",
         [&](SharedDirectory& d) {
             fs::remove_all(d.folder);
             fs::create_directory_symlink(elsewhere.path(), d.folder);
         },
         "符号链接"},
        {"directory is a link",
         [&](SharedDirectory& d) {
             fs::rename(d.directory, d.temporary.path() / "real");
             fs::create_directory_symlink(d.temporary.path() / "real", d.directory);
         },
         unusable},
        {"file of another user", [](SharedDirectory& d) { ::chown(d.file.c_str(), otherUser, otherUser); },
         "不属于该用户"},
        {"folder of another user", [](SharedDirectory& d) { ::chown(d.folder.c_str(), otherUser, otherUser); },
         "不属于该用户"},
        {"directory of another user", [](SharedDirectory& d) { ::chown(d.directory.c_str(), otherUser, otherUser); },
         unusable},
        {"directory missing", [](SharedDirectory& d) { fs::remove_all(d.directory); }, unusable},
        {"directory writable by all", [](SharedDirectory& d) { ::chmod(d.directory.c_str(), 0777); }, "其他用户写入"},
        {"directory writable by its group", [](SharedDirectory& d) { ::chmod(d.directory.c_str(), 0775); },
         "其他用户写入"},
        {"folder open to others", [](SharedDirectory& d) { ::chmod(d.folder.c_str(), 0755); }, "对其他用户开放"},
        {"file readable by others", [](SharedDirectory& d) { ::chmod(d.file.c_str(), 0644); }, "对其他用户开放"},
        {"file is a folder",
         [](SharedDirectory& d) {
             fs::remove(d.file);
             fs::create_directory(d.file);
             ::chmod(d.file.c_str(), 0700);
         },
         "不是普通文件"},
        {"file is a pipe",
         [](SharedDirectory& d) {
             fs::remove(d.file);
             ::mkfifo(d.file.c_str(), 0600);
         },
         "不是普通文件"},
        {"file oversized", [](SharedDirectory& d) { fs::resize_file(d.file, SharedConfigFolder::maxFileBytes + 1); },
         "过大"},
        {"file corrupted", [](SharedDirectory& d) { std::ofstream(d.file, std::ios::trunc) << "{\"nodeId\":"; },
         "已损坏"},
        {"file without a required key",
         [](SharedDirectory& d) { std::ofstream(d.file, std::ios::trunc) << R"({"nodeId":"x"})"; }, "已损坏"},
        {"file missing", [](SharedDirectory& d) { fs::remove(d.file); }, "不存在"},
        {"folder missing", [](SharedDirectory& d) { fs::remove_all(d.folder); }, "不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedDirectory d;
        c.spoil(d);
        const std::string refusal = refusalOf(d.directory, ::geteuid());
        EXPECT_NE(refusal.find("共享连接配置不可用"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    }

    // Each names a good directory, but not in the one form that is taken.
    SharedDirectory d;
    const fs::path relative = fs::relative(d.directory, fs::current_path());
    for (const fs::path& path : {relative, d.directory / ".." / "shared", d.directory.parent_path() / "." / "shared"}) {
        EXPECT_NE(refusalOf(path, ::geteuid()).find("绝对路径"), std::string::npos) << path;
    }
    EXPECT_EQ(SharedConfigFolder::open(d.directory, ::geteuid()).loadConfig(), sampleConfig());
}

// Whatever lies in a folder the user cannot search, the answer is the one a
// missing directory gets: the user learns nothing of what only root could
// look into. The same layouts within reach get their own answers.
TEST(SharedConfigFolder, FoldersOutOfTheUsersReachAllGetOneAnswer) {
    TemporaryFolder temporary{TemporaryFolder::Reach::EveryUser};
    ::chmod(temporary.path().c_str(), 0755);
    const std::string nowhere = refusalOf(temporary.path() / "nowhere" / "shared", otherUser);
    ASSERT_NE(nowhere.find("目录不存在"), std::string::npos) << nowhere;
    const auto answerFor = [&](const fs::path& directory) {
        // The text names the directory; what follows the name must not differ.
        std::string refusal = refusalOf(directory, otherUser);
        const auto at = refusal.find(directory.string());
        return at == std::string::npos ? refusal : refusal.substr(0, at);
    };
    const std::string missing = answerFor(temporary.path() / "nowhere" / "shared");

    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;  // the `shared` directory, in a folder
    } layouts[] = {
        {"nothing there", [](const fs::path&) {}},
        {"root's directory without a folder",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0755);
         }},
        {"root's directory with another user's folder",
         [](const fs::path& d) {
             fs::create_directories(d / SharedTunnelConfigStore::subdirectory);
             ::chmod(d.c_str(), 0755);
             ::chown((d / SharedTunnelConfigStore::subdirectory).c_str(), 1, 1);
         }},
        {"the user's own good directory",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0755);
             SharedTunnelConfigStore(d).save(sampleConfig());
             for (const auto& path : {d, d / SharedTunnelConfigStore::subdirectory,
                                      d / SharedTunnelConfigStore::subdirectory / SharedTunnelConfigStore::fileName})
                 EXPECT_EQ(::chown(path.c_str(), otherUser, otherUser), 0);
         }},
    };
    // Closed to the user: root's alone, another group's, or searchable but
    // behind a folder that is not.
    const struct {
        const char* name;
        fs::path (*make)(const fs::path& base);
    } closed[] = {
        {"root-only folder",
         [](const fs::path& base) {
             fs::create_directory(base / "root-only");
             ::chmod((base / "root-only").c_str(), 0700);
             return base / "root-only";
         }},
        {"another group's folder",
         [](const fs::path& base) {
             fs::create_directory(base / "group");
             ::chmod((base / "group").c_str(), 0750);
             ::chown((base / "group").c_str(), 0, 0);
             return base / "group";
         }},
        {"open folder inside a root-only one",
         [](const fs::path& base) {
             fs::create_directories(base / "outer" / "inner");
             ::chmod((base / "outer").c_str(), 0700);
             ::chmod((base / "outer" / "inner").c_str(), 0755);
             return base / "outer" / "inner";
         }},
    };
    int index = 0;
    for (const auto& folder : closed) {
        for (const auto& layout : layouts) {
            SCOPED_TRACE(std::string(folder.name) + ", " + layout.name);
            const fs::path base = temporary.path() / std::to_string(++index);
            fs::create_directory(base);
            ::chmod(base.c_str(), 0755);
            const fs::path directory = folder.make(base) / "shared";
            layout.make(directory);
            EXPECT_EQ(answerFor(directory), missing);
        }
    }
    // Within reach (and through the user's own group), the same layouts are told apart.
    const fs::path open = temporary.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0710);
    ::chown(open.c_str(), 0, 65534);  // the user's group
    layouts[1].make(open / "shared");
    EXPECT_NE(refusalOf(open / "shared", otherUser).find("共享配置不存在"), std::string::npos);
    fs::remove_all(open / "shared");
    layouts[3].make(open / "shared");
    EXPECT_EQ(SharedConfigFolder::open(open / "shared", otherUser).loadConfig(), sampleConfig());
}

// The marker lives beside the configuration as a file of the owner's, so the
// application's removal of its configuration takes the marker with it.
TEST(SharedConfigFolder, TheMarkerIsTheOwnersAndGoesWithTheConfiguration) {
    SharedDirectory d(otherUser);
    const auto folder = SharedConfigFolder::open(d.directory, otherUser);
    EXPECT_EQ(folder.loadMarker(), std::nullopt);
    const auto marker = TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Retired, sampleConfig(),
                                                     *JSONCoding::parseDate("2026-12-14T11:00:00.000Z"));
    folder.saveMarker(marker);
    EXPECT_EQ(folder.loadMarker(), marker);

    SharedTunnelConfigStore store(d.directory);
    struct stat attributes {};
    ASSERT_EQ(::lstat(store.markerFileURL().c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_uid, otherUser);
    EXPECT_EQ(attributes.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::directory_iterator(d.folder) == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator(d.folder)) {
        EXPECT_NE(entry.path().filename().string().rfind(".tmp", 0), 0u) << "no temporary file is left";
    }

    // A marker that is not the owner's alone counts as none.
    ::chmod(store.markerFileURL().c_str(), 0644);
    EXPECT_EQ(folder.loadMarker(), std::nullopt);
    ::chmod(store.markerFileURL().c_str(), 0600);
    EXPECT_EQ(folder.loadMarker(), marker);

    store.remove();
    EXPECT_FALSE(fs::exists(store.markerFileURL()));
    EXPECT_FALSE(fs::exists(store.fileURL()));
    EXPECT_EQ(folder.loadMarker(), std::nullopt);
}

}  // namespace
}  // namespace qiv::test
