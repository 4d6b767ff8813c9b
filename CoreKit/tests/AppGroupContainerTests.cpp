#include "CoreKit/AppGroupContainer.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace qiv {
namespace {

namespace fs = std::filesystem;

class AppGroupContainerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    fs::path root() const { return fs::path(temp_.path().toStdString()); }

    QTemporaryDir temp_;
};

TEST_F(AppGroupContainerTest, BlankIdentifierIsNone) {
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t\n\r\u3000")}) {
        const fs::path fallback = root() / "fallback" / "nested";
        const AppGroupContainer container(id, fallback);
        EXPECT_EQ(container.groupIdentifier(), std::nullopt);
        EXPECT_EQ(container.directoryURL(), fallback);
        EXPECT_FALSE(container.isShared());
        EXPECT_TRUE(fs::is_directory(fallback));
    }
}

TEST_F(AppGroupContainerTest, WithoutPlatformContainerKeepsTheTrimmedIdentifier) {
    const fs::path fallback = root() / "private";
    const AppGroupContainer container(" \tgroup.com.veltrasso.client\n", fallback);
    EXPECT_EQ(container.groupIdentifier(), "group.com.veltrasso.client");
    EXPECT_EQ(container.directoryURL(), fallback);
    EXPECT_FALSE(container.isShared());
    EXPECT_TRUE(fs::is_directory(fallback));
}

TEST_F(AppGroupContainerTest, PlatformContainerIsUsedAsItIs) {
    const fs::path shared = root() / "shared-container";
    const fs::path fallback = root() / "private";
    std::string askedFor;
    const AppGroupContainer container(" group.x ", fallback, [&](const std::string& id) {
        askedFor = id;
        return std::optional<fs::path>(shared);
    });
    EXPECT_EQ(askedFor, "group.x");
    EXPECT_EQ(container.groupIdentifier(), "group.x");
    EXPECT_EQ(container.directoryURL(), shared);
    EXPECT_TRUE(container.isShared());
    // Nothing is created for a platform container, and the fallback is untouched.
    EXPECT_FALSE(fs::exists(shared));
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(AppGroupContainerTest, NoIdentifierNeverAsksThePlatform) {
    bool asked = false;
    const AppGroupContainer container(std::nullopt, root() / "p", [&](const std::string&) {
        asked = true;
        return std::optional<fs::path>(root() / "shared");
    });
    EXPECT_FALSE(asked);
    EXPECT_FALSE(container.isShared());
}

TEST_F(AppGroupContainerTest, LinuxHasNoGroupContainers) {
    EXPECT_EQ(AppGroupContainer::platformContainer("group.com.veltrasso.client"), std::nullopt);
}

TEST_F(AppGroupContainerTest, DefaultFallbackIsVeltrassoInTheDataDirectory) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const bool hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root() / "data").string()));

    const AppGroupContainer container("group.none");
    EXPECT_EQ(container.directoryURL(), root() / "data" / "Veltrasso");
    EXPECT_TRUE(fs::is_directory(container.directoryURL()));
    EXPECT_FALSE(container.isShared());

    if (hadPrevious)
        qputenv("XDG_DATA_HOME", previous);
    else
        qunsetenv("XDG_DATA_HOME");
}

TEST_F(AppGroupContainerTest, SubdirectoryIsCreatedWithItsParents) {
    const AppGroupContainer container(std::nullopt, root() / "c");
    const fs::path logs = container.subdirectory("Logs/2024");
    EXPECT_EQ(logs, root() / "c" / "Logs" / "2024");
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(container.subdirectory("Logs/2024"), logs);  // existing is fine
}

TEST_F(AppGroupContainerTest, SubdirectoryStaysInsideTheContainer) {
    const AppGroupContainer container(std::nullopt, root() / "c");
    EXPECT_EQ(container.subdirectory("/Cache"), root() / "c" / "Cache");
}

TEST_F(AppGroupContainerTest, CreationFailuresAreIgnored) {
    // A file where a directory should go makes creation fail.
    const fs::path blocker = root() / "file";
    std::ofstream(blocker) << "x";
    const AppGroupContainer container(std::nullopt, blocker / "dir");
    EXPECT_EQ(container.directoryURL(), blocker / "dir");
    EXPECT_FALSE(fs::exists(container.directoryURL()));
    fs::path sub;
    EXPECT_NO_THROW(sub = container.subdirectory("sub"));
    EXPECT_EQ(sub, blocker / "dir" / "sub");
}

}  // namespace
}  // namespace qiv
