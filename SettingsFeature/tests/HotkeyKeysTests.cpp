#include "CoreKit/JSONError.h"
#include "SettingsFeature/Hotkeys/HotkeyCombo.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace qiv {
namespace {

using M = ShellModifier;

Bytes hotkeyKeysTestBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(HotkeyKeys, TablesAreCompleteAndInverse) {
    EXPECT_EQ(HotkeyKeys::codes().size(), 81u);
    ASSERT_EQ(HotkeyKeys::names().size(), 81u);
    for (const auto& [name, code] : HotkeyKeys::codes()) {
        EXPECT_EQ(HotkeyKeys::name(code), name);
        EXPECT_FALSE(HotkeyKeys::modifierCodes().contains(code)) << name.toStdString();
    }
    EXPECT_EQ(HotkeyKeys::shiftedCharacters().size(), 21u);
    EXPECT_EQ(HotkeyKeys::name(HotkeyKeys::escapeCode), QStringLiteral("escape"));
    EXPECT_EQ(HotkeyKeys::name(HotkeyKeys::deleteCode), QStringLiteral("delete"));
}

TEST(HotkeyKeys, LooksUpCodesNamesAndLabels) {
    struct Case {
        const char* name;
        std::optional<std::uint16_t> code;
    };
    for (const Case& c : {Case{"+", 24}, Case{"=", 24}, Case{"V", 9}, Case{"\\", 42}, Case{"`", 50}, Case{"space", 49},
                          Case{"f17", 64}, Case{"f20", 90}, Case{"pagedown", 121}, Case{"?", std::nullopt},
                          Case{"keypad1", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(HotkeyKeys::keyCode(QString::fromUtf8(c.name)), c.code) << c.name;
    }
    EXPECT_EQ(HotkeyKeys::name(10), std::nullopt);   // the ISO section key
    EXPECT_EQ(HotkeyKeys::name(114), std::nullopt);  // help
    EXPECT_EQ(HotkeyKeys::name(122), QStringLiteral("f1"));

    const std::pair<const char*, const char*> labels[] = {
        {"space", "Space"}, {"Space", "SPACE"}, {"return", "Return"}, {"escape", "Esc"},
        {"pagedown", "PgDown"}, {"home", "Home"}, {"f5", "F5"}, {"=", "="},
        {"forwarddelete", "Del"}, {"a", "A"}, {"delete", "Backspace"}, {"left", "Left"},
    };
    for (const auto& [name, label] : labels) {
        EXPECT_EQ(HotkeyKeys::label(QString::fromUtf8(name)), QString::fromUtf8(label)) << name;
    }
}

TEST(HotkeyKeys, MenuShortcutsBecomeTheirPhysicalKeys) {
    using P = HotkeyKeys::PhysicalCombo;
    EXPECT_EQ(HotkeyKeys::physicalCombos(ShellShortcut(QStringLiteral("+"), {M::Command})),
              (std::vector<P>{{QStringLiteral("="), {M::Command}}, {QStringLiteral("="), {M::Shift, M::Command}}}));
    EXPECT_EQ(HotkeyKeys::physicalCombos(ShellShortcut(QStringLiteral("?"), {M::Command})),
              (std::vector<P>{{QStringLiteral("/"), {M::Shift, M::Command}}}));
    EXPECT_EQ(HotkeyKeys::physicalCombos(ShellShortcut(QStringLiteral("A"), {M::Command})),
              (std::vector<P>{{QStringLiteral("a"), {M::Command}}}));
    EXPECT_EQ(HotkeyKeys::physicalCombos(ShellShortcut(QStringLiteral("~"), {M::Option})),
              (std::vector<P>{{QStringLiteral("`"), {M::Option, M::Shift}}}));
}

TEST(HotkeyCombo, MadeFromShellShortcuts) {
    EXPECT_EQ(HotkeyCombo::from(ShellShortcut(QStringLiteral("+"), {M::Command})),
              (HotkeyCombo{24, QStringLiteral("="), {M::Command}}));
    EXPECT_EQ(HotkeyCombo::from(ShellShortcut(QStringLiteral("?"), {M::Command})), std::nullopt);
    EXPECT_EQ(HotkeyCombo::from(ShellShortcut(QStringLiteral("V"), {})), (HotkeyCombo{9, QStringLiteral("v"), {}}));
}

TEST(HotkeyCombo, KeyCapsFollowTheFixedModifierOrder) {
    const HotkeyCombo combo{11, QStringLiteral("b"), {M::Command, M::Shift, M::Control}};
    EXPECT_EQ(combo.keyCaps(),
              (QStringList{QStringLiteral("Super"), QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("B")}));
    EXPECT_EQ(combo.display(), QStringLiteral("Super+Ctrl+Shift+B"));
    EXPECT_EQ((HotkeyCombo{49, QStringLiteral("space"), {}}).keyCaps(), QStringList{QStringLiteral("Space")});
    EXPECT_EQ((HotkeyCombo{9, QStringLiteral("v"), {M::Control, M::Option, M::Command}}).display(),
              QStringLiteral("Super+Ctrl+Alt+V"));
    // The shell's shortcuts cannot name every hotkey key.
    EXPECT_EQ(combo.shellShortcut(), ShellShortcut(QStringLiteral("b"), {M::Command, M::Shift, M::Control}));
    EXPECT_EQ((HotkeyCombo{49, QStringLiteral("space"), {M::Command}}).shellShortcut(), std::nullopt);
}

TEST(HotkeyCoding, TheDocumentReadsAndWritesTheStoredForm) {
    const std::string example =
        R"({"toggleMainWindow":{"combo":{"_0":{"keyCode":11,"key":"b","modifiers":["control","command"]}}},)"
        R"("speedTest":{"cleared":{}}})";
    const HotkeyOverrides expected{
        {GlobalHotkeyAction::ToggleMainWindow, HotkeyCombo{11, QStringLiteral("b"), {M::Control, M::Command}}},
        {GlobalHotkeyAction::SpeedTest, HotkeyCleared{}},
    };
    EXPECT_EQ(HotkeyCoding::decodeDocument(hotkeyKeysTestBytes(example)), expected);
    EXPECT_EQ(nlohmann::json::parse(HotkeyCoding::encodeDocument(expected)), nlohmann::json::parse(example));

    // Modifiers always in control, option, shift, command order, whatever the set holds.
    const HotkeyOverrides all{
        {GlobalHotkeyAction::OpenSearch,
         HotkeyCombo{49, QStringLiteral("space"), {M::Command, M::Shift, M::Option, M::Control}}}};
    const Bytes encoded = HotkeyCoding::encodeDocument(all);
    EXPECT_EQ(
        std::string(encoded.begin(), encoded.end()),
        R"({"openSearch":{"combo":{"_0":{"key":"space","keyCode":49,"modifiers":["control","option","shift","command"]}}}})");
    EXPECT_EQ(HotkeyCoding::decodeDocument(encoded), all);
}

TEST(HotkeyCoding, ModifierWordsCollapseAndUnknownOnesAreSkipped) {
    const auto combo = HotkeyCoding::decodeCombo(
        nlohmann::json::parse(R"({"modifiers":["command","hyper","command"],"key":"k","keyCode":40,"extra":1})"));
    EXPECT_EQ(combo, (HotkeyCombo{40, QStringLiteral("k"), {M::Command}}));
}

TEST(HotkeyCoding, MalformedOverridesFailToDecode) {
    const char* const documents[] = {
        R"({"cleared":{},"combo":{"_0":{"keyCode":1,"key":"s","modifiers":[]}}})",
        R"({})",
        R"({"other":{}})",
    };
    for (const char* text : documents) {
        try {
            (void)HotkeyCoding::decodeOverride(nlohmann::json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.kind(), JSONDecodingError::Kind::typeMismatch) << text;
            EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << text;
        }
    }
    const char* const combos[] = {
        R"({"combo":{"_0":{"key":"s","modifiers":[]}}})",
        R"({"combo":{"_0":{"keyCode":"1","key":"s","modifiers":[]}}})",
        R"({"combo":{"_0":{"keyCode":70000,"key":"s","modifiers":[]}}})",
        R"({"combo":{"_0":{"keyCode":1,"key":"s","modifiers":"command"}}})",
        R"({"combo":{"zero":{}}})",
        R"({"cleared":[]})",
    };
    for (const char* text : combos) {
        EXPECT_THROW((void)HotkeyCoding::decodeOverride(nlohmann::json::parse(text)), JSONDecodingError) << text;
    }
    // One bad member fails the whole document.
    EXPECT_THROW((void)HotkeyCoding::decodeDocument(
                     hotkeyKeysTestBytes(R"({"openSearch":{"cleared":{}},"speedTest":{"cleared":{},"combo":{}}})")),
                 JSONDecodingError);
}

}  // namespace
}  // namespace qiv
