#include "QivTunnel/Installer/SystemctlUnitManager.h"
#include "QivTunnel/Installer/tests/InstallerFixtures.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace qiv {
namespace {

namespace fs = std::filesystem;

// Stand-ins for systemctl and systemd-sysusers that write their name, each
// argument on a line of its own and the variables they were given to a record.
struct FakeTools {
    test::TemporaryFolder temp;
    fs::path record = temp.path() / "record";

    fs::path tool(const std::string& name, int status) {
        const fs::path path = temp.path() / name;
        test::writeFile(path,
                        "#!/bin/sh\n"
                        "{ echo \"" +
                            name +
                            "\"; for a in \"$@\"; do echo \"[$a]\"; done; "
                            "echo \"PATH=$PATH\"; echo \"CALLER=${QIV_TEST_CALLER:-none}\"; } >> '" +
                            record.string() + "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    SystemctlUnitManager manager(int status = 0) {
        return SystemctlUnitManager({.systemctl = tool("systemctl", status),
                                     .sysusers = tool("sysusers", status),
                                     .bootedMarker = (temp.path() / "booted").string()});
    }
};

TEST(SystemctlUnitManagerTest, EachStepRunsItsToolWithItsArgumentsAsTheyAreAndAFixedEnvironment) {
    FakeTools tools;
    ASSERT_TRUE(tools.temp.valid());
    ::setenv("QIV_TEST_CALLER", "inherited", 1);
    SystemctlUnitManager manager = tools.manager();
    // A shell would expand or split these.
    EXPECT_TRUE(manager.createUsers("/prefix with space/$(touch pwned);*.conf"));
    EXPECT_TRUE(manager.reload());
    EXPECT_TRUE(manager.enable("qiv-tunnel.service"));
    EXPECT_TRUE(manager.restart("qiv-tunnel.service"));
    ::unsetenv("QIV_TEST_CALLER");
    const std::string environment = "PATH=/usr/sbin:/usr/bin:/sbin:/bin\nCALLER=none\n";
    EXPECT_EQ(test::readFile(tools.record), "sysusers\n[/prefix with space/$(touch pwned);*.conf]\n" + environment +
                                                "systemctl\n[daemon-reload]\n" + environment +
                                                "systemctl\n[enable]\n[qiv-tunnel.service]\n" + environment +
                                                "systemctl\n[restart]\n[qiv-tunnel.service]\n" + environment);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(SystemctlUnitManagerTest, AToolThatFailsOrIsMissingFailsItsStep) {
    FakeTools tools;
    ASSERT_TRUE(tools.temp.valid());
    SystemctlUnitManager failing = tools.manager(1);
    EXPECT_FALSE(failing.createUsers("/x.conf"));
    EXPECT_FALSE(failing.reload());
    EXPECT_FALSE(failing.enable("qiv-tunnel.service"));
    EXPECT_FALSE(failing.restart("qiv-tunnel.service"));
    SystemctlUnitManager missing({.systemctl = (tools.temp.path() / "none").string(),
                                  .sysusers = (tools.temp.path() / "none").string(),
                                  .bootedMarker = "/nonexistent"});
    EXPECT_FALSE(missing.createUsers("/x.conf"));
    EXPECT_FALSE(missing.restart("qiv-tunnel.service"));
}

TEST(SystemctlUnitManagerTest, TheServiceManagerRunsWhileItsMarkerIsAFolder) {
    FakeTools tools;
    ASSERT_TRUE(tools.temp.valid());
    SystemctlUnitManager manager = tools.manager();
    EXPECT_FALSE(manager.isRunning());
    test::writeFile(tools.temp.path() / "booted", "");
    EXPECT_FALSE(manager.isRunning());
    fs::remove(tools.temp.path() / "booted");
    fs::create_directory(tools.temp.path() / "booted");
    EXPECT_TRUE(manager.isRunning());
}

}  // namespace
}  // namespace qiv
