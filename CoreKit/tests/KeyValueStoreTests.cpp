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
}

TEST(KeyValueStore, InMemory) {
    InMemoryKeyValueStore store;
    checkContract(store);
    ASSERT_TRUE(store.setString("k", "v"));
    store.setFailWrites(true);
    EXPECT_FALSE(store.setString("k", "w"));
    EXPECT_FALSE(store.remove("k"));
    EXPECT_EQ(store.string("k"), "v") << "a refused write changes nothing";
}

TEST(KeyValueStore, QSettingsPersistsAcrossInstances) {
    QTemporaryDir temp;
    const QString file = temp.filePath(QStringLiteral("prefs.ini"));
    {
        QSettingsKeyValueStore store(file);
        checkContract(store);
        ASSERT_TRUE(store.setString("consent.seen", "yes"));
    }
    QSettingsKeyValueStore reopened(file);
    EXPECT_EQ(reopened.string("consent.seen"), "yes");
}

TEST(KeyValueStore, QSettingsReportsAFileItCannotWrite) {
    QTemporaryDir temp;
    // A folder where the file should be: no write can succeed.
    const QString file = temp.filePath(QStringLiteral("prefs.ini"));
    std::filesystem::create_directories(file.toStdString());
    QSettingsKeyValueStore store(file);
    EXPECT_FALSE(store.setString("k", "v"));
}

}  // namespace
}  // namespace qiv
