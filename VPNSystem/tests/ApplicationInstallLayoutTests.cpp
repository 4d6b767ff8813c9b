#include "VPNSystem/Install/ApplicationInstallLayout.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace qiv::test {
namespace {

TEST(ApplicationInstallLayout, PathsUnderThePrefix) {
    EXPECT_EQ(ApplicationInstallLayout::installer("/opt/qiv"),
              std::filesystem::path("/opt/qiv/libexec/qiv-tunnel-install"));
    EXPECT_EQ(ApplicationInstallLayout::tunnelCopy("/opt/qiv"),
              std::filesystem::path("/opt/qiv/share/qiv-browser/tunnel"));
}

TEST(ApplicationInstallLayout, PresentOnlyWithInstallerFileAndCopyFolder) {
    struct Case {
        const char* name;
        bool installerFile;
        bool installerAsFolder;
        bool copyFolder;
        bool copyAsFile;
        bool present;
    };
    const std::vector<Case> cases{
        {"build tree: nothing", false, false, false, false, false},
        {"installer only", true, false, false, false, false},
        {"copy only", false, false, true, false, false},
        {"installer is a folder", false, true, true, false, false},
        {"copy is a file", true, false, false, true, false},
        {"install layout", true, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        ASSERT_TRUE(folder.valid());
        const auto prefix = folder.path() / "prefix";
        std::filesystem::create_directories(prefix / "libexec");
        std::filesystem::create_directories(prefix / "share" / "qiv-browser");
        const auto installer = ApplicationInstallLayout::installer(prefix);
        const auto copy = ApplicationInstallLayout::tunnelCopy(prefix);
        if (c.installerFile) std::ofstream(installer) << "#!/bin/sh\n";
        if (c.installerAsFolder) std::filesystem::create_directories(installer);
        if (c.copyFolder) std::filesystem::create_directories(copy);
        if (c.copyAsFile) std::ofstream(copy) << "not a folder";
        EXPECT_EQ(ApplicationInstallLayout::isPresent(prefix), c.present);
    }
    EXPECT_FALSE(ApplicationInstallLayout::isPresent("/nonexistent/qiv-prefix"));
}

}  // namespace
}  // namespace qiv::test
