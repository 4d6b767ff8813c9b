#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

// The same contract for both stores.
void checkContract(KeyValueStore& store) {
    EXPECT_EQ(store.string("a.b"), std::nullopt);
    EXPECT_TRUE(store.setString("a.b", "值 1"));
    EXPECT_EQ(store.string("a.b"), "值 1");
    EXPECT_TRUE(store.setString("a.b", ""));
    EXPECT_EQ(store.string("a.b"), "") << "an empty value is still a value";
    EXPECT_TRUE(store.remove("a.b"));
    EXPECT_EQ(store.string("a.b"), std::nullopt);
    EXPECT_TRUE(store.remove("never.set"));

    // Bytes and text stay apart: each reads back only as what it was stored as.
    const Bytes binary{'[', 0x00, 0xFF, '"', '\n', ']'};
    EXPECT_EQ(store.bytes("a.data"), std::nullopt);
    EXPECT_TRUE(store.setBytes("a.data", binary));
    EXPECT_EQ(store.bytes("a.data"), binary);
    EXPECT_EQ(store.string("a.data"), std::nullopt) << "bytes are not text";
    EXPECT_TRUE(store.setBytes("a.data", Bytes{}));
    EXPECT_EQ(store.bytes("a.data"), Bytes{}) << "no bytes are still a value";
    EXPECT_TRUE(store.setString("a.data", "[]"));
    EXPECT_EQ(store.bytes("a.data"), std::nullopt) << "text is not bytes";
    EXPECT_EQ(store.string("a.data"), "[]");
    // A text that looks like the file's own byte form stays text.
    EXPECT_TRUE(store.setString("a.text", "@ByteArray(x)"));
    EXPECT_EQ(store.string("a.text"), "@ByteArray(x)");
    EXPECT_EQ(store.bytes("a.text"), std::nullopt);
    EXPECT_TRUE(store.remove("a.data"));
    EXPECT_EQ(store.bytes("a.data"), std::nullopt);
    EXPECT_TRUE(store.remove("a.text"));
}

TEST(KeyValueStore, InMemory) {
    InMemoryKeyValueStore store;
    checkContract(store);
    ASSERT_TRUE(store.setString("k", "v"));
    store.setFailWrites(true);
    EXPECT_FALSE(store.setString("k", "w"));
    EXPECT_FALSE(store.remove("k"));
    EXPECT_FALSE(store.setBytes("k", Bytes{1}));
    EXPECT_EQ(store.string("k"), "v") << "a refused write changes nothing";
}

TEST(KeyValueStore, QSettingsPersistsAcrossInstances) {
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("prefs.ini"));
    {
        QSettingsKeyValueStore store(file);
        checkContract(store);
        ASSERT_TRUE(store.setString("consent.seen", "yes"));
        ASSERT_TRUE(store.setBytes("vpn.list", Bytes{'[', 0x00, 0xFF, ']'}));
    }
    QSettingsKeyValueStore reopened(file);
    EXPECT_EQ(reopened.string("consent.seen"), "yes");
    EXPECT_EQ(reopened.bytes("vpn.list"), (Bytes{'[', 0x00, 0xFF, ']'}));
    EXPECT_EQ(reopened.string("vpn.list"), std::nullopt);
}

TEST(KeyValueStore, QSettingsReportsAFileItCannotWrite) {
    QTemporaryDir temp;
    // A folder where the file should be: no write can succeed.
    const QString file = temp.filePath(QStringLiteral("prefs.ini"));
    std::filesystem::create_directories(file.toStdString());
    QSettingsKeyValueStore store(file);
    EXPECT_FALSE(store.setString("k", "v"));
    EXPECT_FALSE(store.setBytes("k", Bytes{1}));
}

std::string settingsTestRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void settingsTestWrite(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> settingsTestEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeyValueStore, QSettingsNeverWritesThroughALinkAndKeepsIt) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Lays out the folder; gives the file the store opens.
        std::function<fs::path(const fs::path& root, const fs::path& outside)> layOut;
        // What changes after the store opened, if anything.
        std::function<void(const fs::path& file, const fs::path& outside)> later;
    };
    const std::vector<Case> cases = {
        {"the file is a link at start",
         [](const fs::path& root, const fs::path& outside) {
             fs::create_directories(root / "app");
             fs::create_symlink(outside, root / "app/settings.ini");
             return root / "app/settings.ini";
         },
         {}},
        {"the folder is a link",
         [](const fs::path& root, const fs::path& outside) {
             fs::create_directory_symlink(outside.parent_path(), root / "app");
             return root / "app/settings.ini";
         },
         {}},
        {"the file becomes a link later",
         [](const fs::path& root, const fs::path&) {
             fs::create_directories(root / "app");
             return root / "app/settings.ini";
         },
         [](const fs::path& file, const fs::path& outside) {
             fs::remove(file);
             fs::create_symlink(outside, file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const fs::path root = temp.path().toStdString();
        fs::create_directories(root / "elsewhere");
        const fs::path outside = root / "elsewhere/settings.ini";
        const std::string original = "[General]\nkept=from the link\n";
        settingsTestWrite(outside, original);
        const auto modified = fs::last_write_time(outside);
        const fs::path file = c.layOut(root, outside);
        QSettingsKeyValueStore store(QString::fromStdString(file.string()));
        if (c.later) {
            EXPECT_FALSE(store.isRefused());
            EXPECT_FALSE(store.readThroughLink());
            ASSERT_TRUE(store.setString("before", "yes"));
            c.later(file, outside);
        } else {
            EXPECT_TRUE(store.isRefused());
            EXPECT_TRUE(store.readThroughLink());
            EXPECT_EQ(store.string("kept"), "from the link") << "the linked file of this user is read";
        }
        EXPECT_FALSE(store.setString("k", "v"));
        EXPECT_FALSE(store.setBytes("k", Bytes{1}));
        if (!c.later) EXPECT_FALSE(store.remove("kept")) << "a value read through the link stays";
        EXPECT_EQ(store.string("k"), std::nullopt) << "a refused write changes nothing";
        EXPECT_EQ(settingsTestRead(outside), original);
        EXPECT_EQ(fs::last_write_time(outside), modified) << "the link's target is never written";
        EXPECT_EQ(settingsTestEntries(outside.parent_path()), std::vector<std::string>{"settings.ini"});
        EXPECT_TRUE(fs::is_symlink(file) || fs::is_symlink(file.parent_path())) << "the link is left as it was";
    }
}

// A link is read only when it leads to a regular file of this user within the
// bound; anything else is neither read nor touched, and the run starts empty
// without waiting on it.
TEST(KeyValueStore, QSettingsReadsOnlyARegularFileOfThisUserThroughALink) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Makes the link's target; false when this machine cannot make it.
        std::function<bool(const fs::path& target)> make;
    };
    const std::vector<Case> cases = {
        {"a file of another user",
         [](const fs::path& target) {
             settingsTestWrite(target, "[General]\nkept=theirs\n");
             return ::geteuid() == 0 && ::chown(target.c_str(), 65534, 65534) == 0;
         }},
        {"a pipe", [](const fs::path& target) { return ::mkfifo(target.c_str(), 0600) == 0; }},
        {"a folder", [](const fs::path& target) { return fs::create_directory(target); }},
        {"nothing", [](const fs::path&) { return true; }},
        {"a file over the bound",
         [](const fs::path& target) {
             std::string big = "[General]\nkept=";
             big.append(QSettingsKeyValueStore::maxFileBytes, 'x');
             settingsTestWrite(target, big);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const fs::path root = temp.path().toStdString();
        fs::create_directories(root / "elsewhere");
        fs::create_directories(root / "app");
        const fs::path target = root / "elsewhere/target";
        if (!c.make(target)) {
            std::printf("skipped \"%s\": cannot be made here\n", c.name);
            continue;
        }
        const auto laidOut = settingsTestEntries(root / "elsewhere");
        const fs::path file = root / "app/settings.ini";
        fs::create_symlink(target, file);
        QSettingsKeyValueStore store(QString::fromStdString(file.string()));
        EXPECT_TRUE(store.isRefused());
        EXPECT_FALSE(store.readThroughLink());
        EXPECT_EQ(store.string("kept"), std::nullopt);
        EXPECT_FALSE(store.setString("k", "v"));
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(settingsTestEntries(root / "elsewhere"), laidOut) << "nothing set aside";
        EXPECT_EQ(settingsTestEntries(root / "app"), std::vector<std::string>{"settings.ini"}) << "no staging left";
    }
}

TEST(KeyValueStore, QSettingsSetsAnOversizedFileAsideAndStartsEmpty) {
    namespace fs = std::filesystem;
    QTemporaryDir temp;
    const fs::path folder = temp.path().toStdString();
    const fs::path file = folder / "settings.ini";
    std::string big = "[General]\nfiller=";
    big.append(QSettingsKeyValueStore::maxFileBytes, 'x');
    settingsTestWrite(file, big);

    QSettingsKeyValueStore store(QString::fromStdString(file.string()));
    EXPECT_FALSE(store.isRefused());
    EXPECT_EQ(store.string("filler"), std::nullopt) << "the oversized file is not loaded";
    const auto names = settingsTestEntries(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("settings.oversized-") && names[0].ends_with(".ini")) << names[0];
    EXPECT_EQ(fs::file_size(folder / names[0]), big.size()) << "the file is kept whole";

    ASSERT_TRUE(store.setString("k", "v"));
    EXPECT_EQ(settingsTestEntries(folder).size(), 2u) << "the new file beside the kept one, no staging left";
    EXPECT_EQ(QSettingsKeyValueStore(QString::fromStdString(file.string())).string("k"), "v");
}

TEST(KeyValueStore, QSettingsRefusesAWriteThatWouldPassTheBound) {
    namespace fs = std::filesystem;
    QTemporaryDir temp;
    const fs::path file = fs::path(temp.path().toStdString()) / "settings.ini";
    QSettingsKeyValueStore store(QString::fromStdString(file.string()));
    ASSERT_TRUE(store.setString("small", "kept"));
    const std::string before = settingsTestRead(file);
    EXPECT_FALSE(store.setBytes("huge", Bytes(QSettingsKeyValueStore::maxFileBytes, 'x')));
    EXPECT_EQ(store.bytes("huge"), std::nullopt);
    EXPECT_EQ(store.string("small"), "kept");
    EXPECT_EQ(settingsTestRead(file), before);
    EXPECT_EQ(settingsTestEntries(file.parent_path()), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace qiv
