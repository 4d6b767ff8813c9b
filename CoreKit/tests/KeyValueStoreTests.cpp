#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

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

}  // namespace
}  // namespace qiv
