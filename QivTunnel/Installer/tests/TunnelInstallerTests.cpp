#include "QivTunnel/Installer/TunnelInstaller.h"
#include "QivTunnel/Installer/tests/InstallerFixtures.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace qiv {
namespace {

namespace fs = std::filesystem;
namespace Exit = TunnelInstallerStatus;
using test::RecordingUnitManager;

struct Fixture {
    test::TemporaryFolder temp;
    fs::path copy = temp.path() / "app" / "share" / "qiv-browser" / "tunnel";
    fs::path prefix = temp.path() / "system";
    RecordingUnitManager units;

    Fixture() { test::writeCopy(copy); }

    TunnelInstaller installer() {
        return TunnelInstaller(
            {.identifier = test::installerIdentifier, .applicationCopy = copy, .destination = {.prefix = prefix}},
            units);
    }
    std::vector<std::string> arguments(const fs::path& source,
                                       const std::string& identifier = test::installerIdentifier) {
        return {"install", "--source", source.string(), "--identifier", identifier};
    }
    int install() { return installer().run(arguments(copy)); }
    TunnelInstallDestination destination() const { return {.prefix = prefix}; }
};

// Everything under `folder`, relative to it.
std::set<std::string> contents(const fs::path& folder) {
    std::set<std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(fs::relative(entry.path(), folder).string());
    return found;
}

TEST(TunnelInstallerRefusalTest, ACopyThatIsNotWholeAndOursIsRefusedBeforeAnythingIsInstalled) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy)> spoil;
        int status;
    };
    const auto replaceWithLink = [](const char* file) {
        return [file](const fs::path& copy) {
            fs::rename(copy / file, copy.parent_path() / file);
            fs::create_symlink(copy.parent_path() / file, copy / file);
        };
    };
    const auto manifest = [](nlohmann::json value) {
        return [value](const fs::path& copy) { test::writeFile(copy / TunnelCopy::manifestFile, value.dump()); };
    };
    nlohmann::json withoutIdentifier = test::copyManifest();
    withoutIdentifier.erase("identifier");
    nlohmann::json withoutVersion = test::copyManifest();
    withoutVersion.erase("version");
    const std::vector<Case> cases = {
        {"another identifier", manifest(test::copyManifest("com.veltrasso.other")), Exit::validationFailed},
        {"no identifier", manifest(withoutIdentifier), Exit::identifierMissing},
        {"no version", manifest(withoutVersion), Exit::validationFailed},
        {"a manifest that is no JSON object", manifest(nlohmann::json::array({1, 2})), Exit::copyDamaged},
        {"the program a link", replaceWithLink(TunnelCopy::programFile), Exit::copyDamaged},
        {"the manifest a link", replaceWithLink(TunnelCopy::manifestFile), Exit::copyDamaged},
        {"the unit a link", replaceWithLink(TunnelCopy::unitFile), Exit::copyDamaged},
        {"the optional core a link", replaceWithLink(TunnelCopy::coreFile), Exit::copyDamaged},
        {"the copy's folder a link",
         [](const fs::path& copy) {
             fs::rename(copy, copy.parent_path() / "elsewhere");
             fs::create_directory_symlink(copy.parent_path() / "elsewhere", copy);
         },
         Exit::copyDamaged},
        {"no program", [](const fs::path& copy) { fs::remove(copy / TunnelCopy::programFile); }, Exit::copyMissing},
        {"no sysusers entry", [](const fs::path& copy) { fs::remove(copy / TunnelCopy::sysusersFile); },
         Exit::copyMissing},
        {"no manifest", [](const fs::path& copy) { fs::remove(copy / TunnelCopy::manifestFile); }, Exit::copyMissing},
        {"no copy at all", [](const fs::path& copy) { fs::remove_all(copy); }, Exit::copyMissing},
        {"the program a folder",
         [](const fs::path& copy) {
             fs::remove(copy / TunnelCopy::programFile);
             fs::create_directory(copy / TunnelCopy::programFile);
         },
         Exit::copyDamaged},
        {"the unit a pipe",
         [](const fs::path& copy) {
             fs::remove(copy / TunnelCopy::unitFile);
             ASSERT_EQ(::mkfifo((copy / TunnelCopy::unitFile).c_str(), 0644), 0);
         },
         Exit::copyDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.temp.valid());
        c.spoil(f.copy);
        EXPECT_EQ(f.install(), c.status);
        EXPECT_EQ(contents(f.prefix), std::set<std::string>{});
        EXPECT_EQ(f.units.steps, std::vector<std::string>{});
    }
}

TEST(TunnelInstallerRefusalTest,
     AManifestMemberTheApplicationWouldNotReadBackAsWrittenIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        nlohmann::json overrides;  // a null value removes the member
        std::string padding;       // appended to the manifest's bytes
        int status;
    };
    const std::vector<Case> cases = {
        {"a configuration service named with \"../\"",
         {{"configurationService", "../../etc/config.sock"}},
         "",
         Exit::validationFailed},
        {"a configuration service with a slash",
         {{"configurationService", "run/config.sock"}},
         "",
         Exit::validationFailed},
        {"a configuration service that is no text",
         {{"configurationService", nlohmann::json::array()}},
         "",
         Exit::validationFailed},
        {"a build with a line feed", {{"build", "3f2a9c\nExecStart=/bin/sh"}}, "", Exit::validationFailed},
        {"a build with a blank", {{"build", "3f2a 9c"}}, "", Exit::validationFailed},
        {"an empty version", {{"version", ""}}, "", Exit::validationFailed},
        {"a 100 KB version", {{"version", std::string(100 * 1024, '1')}}, "", Exit::copyDamaged},
        {"a 2 KB version", {{"version", std::string(2048, '1')}}, "", Exit::validationFailed},
        {"a member the application does not know", {{"run", "/bin/sh"}}, "", Exit::validationFailed},
        {"a manifest larger than the application reads", nlohmann::json::object(),
         std::string(EmbeddedTunnelProgram::maxManifestBytes, ' '), Exit::copyDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.temp.valid());
        nlohmann::json manifest = test::copyManifest();
        for (const auto& [key, value] : c.overrides.items()) {
            if (value.is_null())
                manifest.erase(key);
            else
                manifest[key] = value;
        }
        test::writeFile(f.copy / TunnelCopy::manifestFile, manifest.dump() + c.padding);
        EXPECT_EQ(f.install(), c.status);
        EXPECT_EQ(contents(f.prefix), std::set<std::string>{});
        EXPECT_EQ(f.units.steps, std::vector<std::string>{});
    }
    // The manifest the build writes passes, without a configuration service too.
    Fixture f;
    ASSERT_TRUE(f.temp.valid());
    nlohmann::json manifest = test::copyManifest();
    manifest.erase("configurationService");
    test::writeFile(f.copy / TunnelCopy::manifestFile, manifest.dump() + "\n");
    EXPECT_EQ(f.install(), Exit::installed);
    EXPECT_EQ(test::readFile(f.destination().manifest()), manifest.dump() + "\n");
}

TEST(TunnelInstallerRefusalTest, TheArgumentsChooseNothingButTheApplicationsOwnCopy) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(Fixture&)> arguments;
        int status;
    };
    const std::vector<Case> cases = {
        {"nothing", [](Fixture&) { return std::vector<std::string>{}; }, Exit::usage},
        {"no source",
         [](Fixture&) {
             return std::vector<std::string>{"install", "--identifier", "x"};
         },
         Exit::usage},
        {"another verb",
         [](Fixture& f) {
             auto arguments = f.arguments(f.copy);
             arguments[0] = "uninstall";
             return arguments;
         },
         Exit::usage},
        {"the source twice",
         [](Fixture& f) {
             return std::vector<std::string>{"install", "--source", f.copy.string(), "--source", f.copy.string()};
         },
         Exit::usage},
        {"an option more",
         [](Fixture& f) {
             auto arguments = f.arguments(f.copy);
             arguments.insert(arguments.end(), {"--prefix", "/"});
             return arguments;
         },
         Exit::usage},
        {"a whole copy elsewhere",
         [](Fixture& f) {
             test::writeCopy(f.temp.path() / "elsewhere");
             return f.arguments(f.temp.path() / "elsewhere");
         },
         Exit::notApplicationCopy},
        {"the copy by a relative path",
         [](Fixture& f) { return f.arguments(fs::relative(f.copy, fs::current_path())); }, Exit::notApplicationCopy},
        {"the copy through a link",
         [](Fixture& f) {
             fs::create_directory_symlink(f.copy, f.temp.path() / "link");
             return f.arguments(f.temp.path() / "link");
         },
         Exit::notApplicationCopy},
        {"another identifier", [](Fixture& f) { return f.arguments(f.copy, "com.veltrasso.other"); },
         Exit::validationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.temp.valid());
        EXPECT_EQ(f.installer().run(c.arguments(f)), c.status);
        EXPECT_EQ(contents(f.prefix), std::set<std::string>{});
        EXPECT_EQ(f.units.steps, std::vector<std::string>{});
    }
}

struct Installed {
    const char* name;
    fs::path path;
    mode_t mode;
    const char* source;
};

TEST(TunnelInstallerTest, InstallsEachFileOwnedByRootWithItsModeThenEnablesAndRestartsTheService) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to root";
    Fixture f;
    ASSERT_TRUE(f.temp.valid());
    // Folders are made readable by everyone whatever the caller's umask.
    const mode_t umask = ::umask(077);
    const int status = f.install();
    ::umask(umask);
    ASSERT_EQ(status, Exit::installed);

    const TunnelInstallDestination to = f.destination();
    const std::vector<Installed> files = {
        {"program", to.program(), 0755, TunnelCopy::programFile},
        {"core", to.core(), 0755, TunnelCopy::coreFile},
        {"unit", to.unit(), 0644, TunnelCopy::unitFile},
        {"sysusers entry", to.sysusers(), 0644, TunnelCopy::sysusersFile},
        {"manifest", to.manifest(), 0644, TunnelCopy::manifestFile},
    };
    struct stat manifest {};
    ASSERT_EQ(::lstat(to.manifest().c_str(), &manifest), 0);
    for (const Installed& file : files) {
        SCOPED_TRACE(file.name);
        struct stat attributes {};
        ASSERT_EQ(::lstat(file.path.c_str(), &attributes), 0);
        EXPECT_TRUE(S_ISREG(attributes.st_mode));
        EXPECT_EQ(attributes.st_mode & 07777, file.mode);
        EXPECT_EQ(attributes.st_uid, 0u);
        EXPECT_EQ(attributes.st_gid, 0u);
        EXPECT_EQ(test::readFile(file.path), test::readFile(f.copy / file.source));
        // The manifest is written last.
        EXPECT_LE(attributes.st_mtim.tv_sec * 1000000000LL + attributes.st_mtim.tv_nsec,
                  manifest.st_mtim.tv_sec * 1000000000LL + manifest.st_mtim.tv_nsec);
    }
    struct stat folder {};
    ASSERT_EQ(::lstat(to.manifest().parent_path().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    // No temporary file is left beside them.
    EXPECT_EQ(contents(f.prefix),
              (std::set<std::string>{
                  "sbin", "sbin/qiv-tunnel", "libexec", "libexec/qiv-tunnel", "libexec/qiv-tunnel/proxy-core", "lib",
                  "lib/systemd", "lib/systemd/system", "lib/systemd/system/qiv-tunnel.service", "lib/sysusers.d",
                  "lib/sysusers.d/qiv-tunnel.conf", "share", "share/qiv-tunnel", "share/qiv-tunnel/manifest.json"}));
    EXPECT_EQ(f.units.steps, (std::vector<std::string>{"createUsers " + to.sysusers().string(), "reload",
                                                       "enable qiv-tunnel.service", "restart qiv-tunnel.service"}));
}

TEST(TunnelInstallerTest, AFileThatCannotBeInstalledLeavesNoManifestAndTheServiceAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to root";
    Fixture f;
    ASSERT_TRUE(f.temp.valid());
    const TunnelInstallDestination to = f.destination();
    // An older install's manifest, and a unit's place that a rename cannot take.
    test::writeFile(to.manifest(), test::copyManifest().dump());
    test::writeFile(to.unit() / "in-the-way", "");
    EXPECT_EQ(f.install(), Exit::installFailed);
    EXPECT_FALSE(fs::exists(to.manifest()));
    EXPECT_EQ(f.units.steps, std::vector<std::string>{});
    EXPECT_EQ(contents(to.unit().parent_path()),
              (std::set<std::string>{"qiv-tunnel.service", "qiv-tunnel.service/in-the-way"}));
}

TEST(TunnelInstallerTest, ACopyWithoutACoreLeavesTheInstalledCoreAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to root";
    Fixture f;
    ASSERT_TRUE(f.temp.valid());
    fs::remove(f.copy / TunnelCopy::coreFile);
    test::writeFile(f.destination().core(), "a core installed by the administrator");
    EXPECT_EQ(f.install(), Exit::installed);
    EXPECT_EQ(test::readFile(f.destination().core()), "a core installed by the administrator");
    EXPECT_EQ(test::readFile(f.destination().program()), test::readFile(f.copy / TunnelCopy::programFile));
}

TEST(TunnelInstallerTest, TheServiceManagersAnswersGiveTheExitStatus) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to root";
    struct Case {
        const char* name;
        bool running;
        std::string failing;
        int status;
        std::vector<std::string> steps;  // after createUsers
    };
    const std::vector<Case> cases = {
        {"all succeed",
         true,
         "",
         Exit::installed,
         {"reload", "enable qiv-tunnel.service", "restart qiv-tunnel.service"}},
        {"no service manager runs", false, "", Exit::restartRequired, {"enable qiv-tunnel.service"}},
        {"no service manager runs and enabling fails",
         false,
         "enable",
         Exit::serviceFailed,
         {"enable qiv-tunnel.service"}},
        {"the users cannot be made", true, "createUsers", Exit::serviceFailed, {}},
        {"reloading fails", true, "reload", Exit::serviceFailed, {"reload"}},
        {"enabling fails", true, "enable", Exit::serviceFailed, {"reload", "enable qiv-tunnel.service"}},
        {"the start fails",
         true,
         "restart",
         Exit::serviceFailed,
         {"reload", "enable qiv-tunnel.service", "restart qiv-tunnel.service"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ASSERT_TRUE(f.temp.valid());
        f.units.running = c.running;
        f.units.failing = c.failing;
        EXPECT_EQ(f.install(), c.status);
        std::vector<std::string> steps{"createUsers " + f.destination().sysusers().string()};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(f.units.steps, steps);
        // The files are in place either way: the manifest describes what is installed.
        EXPECT_TRUE(fs::exists(f.destination().manifest()));
    }
}

}  // namespace
}  // namespace qiv
