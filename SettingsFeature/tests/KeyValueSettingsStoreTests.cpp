#include "CoreKit/InMemoryKeyValueStore.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "SettingsFeature/Store/InMemorySettingsStore.h"
#include "SettingsFeature/Store/KeyValueSettingsStore.h"

#include <QtCore/QTemporaryDir>

#include <filesystem>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>

namespace qiv {
namespace {

using Store = KeyValueSettingsStore;

Bytes settingsStoreTestBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(KeyValueSettingsStore, FirstLaunchReadsTheDefaults) {
    InMemoryKeyValueStore values;
    const Store store(values);
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);
    EXPECT_TRUE(store.autoConnectAccounts().empty());
    EXPECT_FALSE(store.closeHintShown());
    EXPECT_TRUE(store.hotkeysEnabled());
    EXPECT_TRUE(store.hotkeyOverrides().empty());
}

TEST(KeyValueSettingsStore, ReadsEachStoredText) {
    struct Case {
        const char* key;
        const char* text;
        CloseWindowBehavior close;
        bool hint;
        bool hotkeys;
    };
    // Each row stores one text under every key that holds a text.
    const Case cases[] = {
        {"quit", "quit", CloseWindowBehavior::Quit, false, true},
        {"menu_bar", "menu_bar", CloseWindowBehavior::KeepInMenuBar, false, true},
        {"Quit", "Quit", CloseWindowBehavior::KeepInMenuBar, false, true},
        {"true", "true", CloseWindowBehavior::KeepInMenuBar, true, true},
        {"false", "false", CloseWindowBehavior::KeepInMenuBar, false, false},
        {"YES", "YES", CloseWindowBehavior::KeepInMenuBar, true, true},
        {"1", "1", CloseWindowBehavior::KeepInMenuBar, true, true},
        {"0", "0", CloseWindowBehavior::KeepInMenuBar, false, true},
        {"FALSE", "FALSE", CloseWindowBehavior::KeepInMenuBar, false, true},
        {"empty", "", CloseWindowBehavior::KeepInMenuBar, false, true},
    };
    for (const Case& c : cases) {
        InMemoryKeyValueStore values;
        for (const char* key : {Store::closeWindowBehaviorKey, Store::closeHintShownKey, Store::hotkeysEnabledKey}) {
            values.setString(key, c.text);
        }
        const Store store(values);
        EXPECT_EQ(store.closeWindowBehavior(), c.close) << c.key;
        EXPECT_EQ(store.closeHintShown(), c.hint) << c.key;
        EXPECT_EQ(store.hotkeysEnabled(), c.hotkeys) << c.key;
    }
}

TEST(KeyValueSettingsStore, ValuesOfAnotherKindReadAsTheDefaults) {
    InMemoryKeyValueStore values;
    for (const char* key : {Store::closeWindowBehaviorKey, Store::autoConnectAccountsKey, Store::closeHintShownKey,
                            Store::hotkeysEnabledKey}) {
        values.setBytes(key, settingsStoreTestBytes("quit"));
    }
    values.setString(Store::hotkeyOverridesKey, R"({"openSearch":{"cleared":{}}})");
    const Store store(values);
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar);
    EXPECT_TRUE(store.autoConnectAccounts().empty());
    EXPECT_FALSE(store.closeHintShown());
    EXPECT_TRUE(store.hotkeysEnabled());
    EXPECT_TRUE(store.hotkeyOverrides().empty());
}

TEST(KeyValueSettingsStore, AutoConnectAccountsAreASortedArray) {
    InMemoryKeyValueStore values;
    values.setString(Store::autoConnectAccountsKey, R"(["u2","u1","u2","",7,null,"  "])");
    Store store(values);
    EXPECT_EQ(store.autoConnectAccounts(), (std::set<std::string>{"u1", "u2", "  "}));

    store.setAutoConnectAccounts({"zeta", "alpha", "Beta"});
    EXPECT_EQ(values.string(Store::autoConnectAccountsKey), R"(["Beta","alpha","zeta"])");
    store.setAutoConnectAccounts({});
    EXPECT_EQ(values.string(Store::autoConnectAccountsKey), std::nullopt);
    EXPECT_TRUE(store.autoConnectAccounts().empty());

    for (const char* text : {"not json", R"({"u1":true})", R"("u1")"}) {
        values.setString(Store::autoConnectAccountsKey, text);
        EXPECT_TRUE(store.autoConnectAccounts().empty()) << text;
    }
}

TEST(KeyValueSettingsStore, OverridesKeepActionMembersAndFailAsAWhole) {
    InMemoryKeyValueStore values;
    Store store(values);
    values.setBytes(Store::hotkeyOverridesKey,
                    settingsStoreTestBytes(R"({"openSearch":{"cleared":{}},"launchRocket":{"cleared":{}}})"));
    EXPECT_EQ(store.hotkeyOverrides(), (HotkeyOverrides{{GlobalHotkeyAction::OpenSearch, HotkeyCleared{}}}));

    for (const char* text :
         {R"({"openSearch":{"cleared":{}},"speedTest":{"combo":{}}})",
          R"({"openSearch":{"cleared":{},"combo":{"_0":{"keyCode":1,"key":"s","modifiers":[]}}}})", "not json", "[]"}) {
        const Bytes stored = settingsStoreTestBytes(text);
        values.setBytes(Store::hotkeyOverridesKey, stored);
        EXPECT_TRUE(store.hotkeyOverrides().empty()) << text;
        // The bad value stays until the next write.
        EXPECT_EQ(values.bytes(Store::hotkeyOverridesKey), stored) << text;
    }

    const HotkeyOverrides written{
        {GlobalHotkeyAction::ToggleConnection, HotkeyCombo{9, QStringLiteral("v"), {ShellModifier::Command}}},
        {GlobalHotkeyAction::SpeedTest, HotkeyCleared{}},
    };
    store.setHotkeyOverrides(written);
    EXPECT_EQ(store.hotkeyOverrides(), written);
    store.setHotkeyOverrides({});
    EXPECT_EQ(values.bytes(Store::hotkeyOverridesKey), std::nullopt);
    EXPECT_TRUE(store.hotkeyOverrides().empty());
}

TEST(KeyValueSettingsStore, FlagsAreStoredAsTrueOrFalse) {
    InMemoryKeyValueStore values;
    Store store(values);
    store.setHotkeysEnabled(false);
    store.setCloseHintShown(true);
    store.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    EXPECT_EQ(values.string(Store::hotkeysEnabledKey), "false");
    EXPECT_EQ(values.string(Store::closeHintShownKey), "true");
    EXPECT_EQ(values.string(Store::closeWindowBehaviorKey), "quit");
    store.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
    EXPECT_EQ(values.string(Store::closeWindowBehaviorKey), "menu_bar");
}

TEST(KeyValueSettingsStore, TheFormerAutoConnectKeyGoesUnread) {
    InMemoryKeyValueStore values;
    values.setString(Store::legacyAutoConnectKey, "true");
    values.setBytes("settings.autoConnect", settingsStoreTestBytes("x"));
    const Store store(values);
    EXPECT_EQ(values.string(Store::legacyAutoConnectKey), std::nullopt);
    EXPECT_EQ(values.bytes(Store::legacyAutoConnectKey), std::nullopt);
    EXPECT_TRUE(store.autoConnectAccounts().empty());
}

TEST(KeyValueSettingsStore, ValuesOutliveTheProcessInThePreferencesFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("app.ini"));
    const HotkeyOverrides overrides{
        {GlobalHotkeyAction::ToggleMainWindow,
         HotkeyCombo{11, QStringLiteral("b"), {ShellModifier::Control, ShellModifier::Command}}}};
    {
        QSettingsKeyValueStore values(file);
        Store store(values);
        store.setCloseWindowBehavior(CloseWindowBehavior::Quit);
        store.setAutoConnectAccounts({"u9", "u1"});
        store.setCloseHintShown(true);
        store.setHotkeysEnabled(false);
        store.setHotkeyOverrides(overrides);
    }
    QSettingsKeyValueStore values(file);
    const Store store(values);
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit);
    EXPECT_EQ(store.autoConnectAccounts(), (std::set<std::string>{"u1", "u9"}));
    EXPECT_TRUE(store.closeHintShown());
    EXPECT_FALSE(store.hotkeysEnabled());
    EXPECT_EQ(store.hotkeyOverrides(), overrides);
}

// The preferences file refuses every write while its folder or the file is a
// symbolic link: what the link leads to is read, nothing goes through it, yet
// the run keeps what was set, and the store says the choices last for this
// run only and were read through the link.
TEST(KeyValueSettingsStore, ALinkedFileOrFolderKeepsTheRunsValuesInMemory) {
    const HotkeyOverrides overrides{
        {GlobalHotkeyAction::ToggleMainWindow, HotkeyCombo{11, QStringLiteral("b"), {ShellModifier::Control}}}};
    for (const bool linkedFolder : {true, false}) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const std::filesystem::path base(root.path().toStdString());
        std::filesystem::create_directory(base / "real");
        std::filesystem::path file;
        const std::filesystem::path target = base / "real" / (linkedFolder ? "settings.ini" : "target.ini");
        const std::string original = "[General]\nsettings.closeWindowBehavior=quit\n";
        std::ofstream(target, std::ios::binary) << original;
        const auto modified = std::filesystem::last_write_time(target);
        if (linkedFolder) {
            std::filesystem::create_directory_symlink(base / "real", base / "config");
            file = base / "config" / "settings.ini";
        } else {
            std::filesystem::create_symlink(target, base / "settings.ini");
            file = base / "settings.ini";
        }
        QSettingsKeyValueStore values(QString::fromStdString(file.string()));
        ASSERT_TRUE(values.refusesWrites()) << linkedFolder;
        Store store(values);
        EXPECT_TRUE(store.keepsOnlyThisRun()) << "known before any write";
        EXPECT_TRUE(store.readFromLink());
        EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit) << "the linked file's choice is read";
        store.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
        EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::KeepInMenuBar) << "the run's own choice holds";
        store.setCloseWindowBehavior(CloseWindowBehavior::Quit);
        store.setAutoConnectAccounts({"u1"});
        store.setCloseHintShown(true);
        store.setHotkeysEnabled(false);
        store.setHotkeyOverrides(overrides);
        EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit) << linkedFolder;
        EXPECT_EQ(store.autoConnectAccounts(), std::set<std::string>{"u1"});
        EXPECT_TRUE(store.closeHintShown());
        EXPECT_FALSE(store.hotkeysEnabled());
        EXPECT_EQ(store.hotkeyOverrides(), overrides);
        store.setAutoConnectAccounts({});
        store.setHotkeyOverrides({});
        EXPECT_TRUE(store.autoConnectAccounts().empty()) << "a removal holds too";
        EXPECT_TRUE(store.hotkeyOverrides().empty());
        EXPECT_EQ(values.string(Store::autoConnectAccountsKey), std::nullopt) << "nothing reached the store";
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << "nothing written through the link";
        EXPECT_EQ(std::filesystem::last_write_time(target), modified);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base / "real"), {}), 1) << "nothing staged there";
    }
}

// A store that takes the writes keeps nothing aside, and one refused write
// is enough to say so.
TEST(KeyValueSettingsStore, OnlyARefusedWriteIsKeptAside) {
    InMemoryKeyValueStore values;
    Store store(values);
    store.setCloseHintShown(true);
    EXPECT_FALSE(store.keepsOnlyThisRun());
    values.setFailWrites(true);
    store.setCloseWindowBehavior(CloseWindowBehavior::Quit);
    EXPECT_TRUE(store.keepsOnlyThisRun());
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit);
    values.setFailWrites(false);
    store.setCloseWindowBehavior(CloseWindowBehavior::KeepInMenuBar);
    EXPECT_FALSE(store.keepsOnlyThisRun()) << "saved again";
    EXPECT_EQ(values.string(Store::closeWindowBehaviorKey), "menu_bar");
}

TEST(InMemorySettingsStore, KeepsWhatItIsGiven) {
    InMemorySettingsStore store({.closeWindowBehavior = CloseWindowBehavior::Quit,
                                 .autoConnectAccounts = {""},
                                 .closeHintShown = true,
                                 .hotkeysEnabled = false,
                                 .hotkeyOverrides = {}});
    // No coding applies: even an empty id stays.
    EXPECT_EQ(store.autoConnectAccounts(), std::set<std::string>{""});
    EXPECT_EQ(store.closeWindowBehavior(), CloseWindowBehavior::Quit);
    store.setHotkeyOverrides({{GlobalHotkeyAction::OpenSearch, HotkeyCleared{}}});
    EXPECT_EQ(store.hotkeyOverrides().size(), 1u);
}

}  // namespace
}  // namespace qiv
