#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Hotkeys/HotkeyRules.h"
#include "ShellFeature/Commands/ShellCommand.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

using M = ShellModifier;
using A = GlobalHotkeyAction;

HotkeyKeyPress hotkeyRulesPress(const char* key, std::set<ShellModifier> modifiers) {
    return {*HotkeyKeys::keyCode(QString::fromUtf8(key)), std::move(modifiers)};
}

std::string hotkeyRulesRejection(const HotkeyRules::Verdict& verdict) {
    const auto* rejected = std::get_if<HotkeyRules::Rejected>(&verdict);
    return rejected ? rejected->message.toStdString() : std::string("accepted");
}

TEST(HotkeyRules, UnknownKeyIsRefusedBeforeTheModifierTest) {
    for (const HotkeyKeyPress& press : {HotkeyKeyPress{10, {M::Command}}, HotkeyKeyPress{10, {}},
                                        HotkeyKeyPress{HotkeyKeys::unknownCode, {M::Control, M::Command}}}) {
        EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(press, {})), "不支持这个按键，请换一个组合");
    }
}

TEST(HotkeyRules, NeedsCommandOrControl) {
    const std::string message = "组合键需要包含 Ctrl 或 Super（只用 Alt / Shift 会截走输入的字符）";
    for (const auto& modifiers :
         {std::set<M>{}, std::set<M>{M::Option}, std::set<M>{M::Shift}, std::set<M>{M::Option, M::Shift}}) {
        EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(hotkeyRulesPress("k", modifiers), {})), message);
    }
    // Super (control) alone is enough, and so is Ctrl (command) alone.
    EXPECT_EQ(HotkeyRules::evaluate(hotkeyRulesPress("k", {M::Control, M::Option}), {}),
              HotkeyRules::Verdict(HotkeyRules::Accepted{{40, QStringLiteral("k"), {M::Control, M::Option}}}));
    EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(hotkeyRulesPress("f12", {M::Command}), {})), "accepted");
}

TEST(HotkeyRules, EveryReservedRowRefusesExactlyItsCombination) {
    std::set<std::pair<QString, std::set<M>>> seen;
    for (const auto& row : HotkeyRules::systemReserved()) {
        ASSERT_TRUE(HotkeyKeys::keyCode(row.key)) << row.key.toStdString();
        EXPECT_TRUE(seen.insert({row.key, row.modifiers}).second) << "twice: " << row.key.toStdString();
        const auto verdict = HotkeyRules::evaluate(hotkeyRulesPress(row.key.toUtf8().constData(), row.modifiers), {});
        if (!row.modifiers.contains(M::Command) && !row.modifiers.contains(M::Control)) {
            // Alt+Tab and its kin: the modifier test already refuses them.
            EXPECT_EQ(hotkeyRulesRejection(verdict), "组合键需要包含 Ctrl 或 Super（只用 Alt / Shift 会截走输入的字符）");
            continue;
        }
        const QString display = HotkeyCombo{0, row.key, row.modifiers}.display();
        EXPECT_EQ(hotkeyRulesRejection(verdict),
                  QStringLiteral("「%1」是系统的「%2」快捷键，请换一个组合").arg(display, row.usage).toStdString());
    }
    struct Case {
        const char* key;
        std::set<M> modifiers;
        const char* message;
    };
    for (const Case& c : {
             Case{"space", {M::Command}, "「Ctrl+Space」是系统的「切换输入法（Fcitx、IBus）」快捷键，请换一个组合"},
             Case{"space", {M::Control}, "「Super+Space」是系统的「切换输入法（GNOME 输入源）」快捷键，请换一个组合"},
             Case{"t", {M::Option, M::Command}, "「Ctrl+Alt+T」是系统的「打开终端」快捷键，请换一个组合"},
             Case{"forwarddelete", {M::Option, M::Command}, "「Ctrl+Alt+Del」是系统的「注销或关机」快捷键，请换一个组合"},
             Case{"left", {M::Option, M::Command}, "「Ctrl+Alt+Left」是系统的「切换到左侧工作区」快捷键，请换一个组合"},
             Case{"l", {M::Control}, "「Super+L」是系统的「锁定屏幕」快捷键，请换一个组合"},
             Case{"f3", {M::Option, M::Command}, "「Ctrl+Alt+F3」是系统的「切换到虚拟终端」快捷键，请换一个组合"},
         }) {
        EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(hotkeyRulesPress(c.key, c.modifiers), {})), c.message)
            << c.key;
    }
    // A row is an exact set: one more modifier passes the test.
    for (const Case& c : {Case{"space", {M::Control, M::Option, M::Command}, ""},
                          Case{"f3", {M::Control, M::Option, M::Command}, ""}, Case{"l", {M::Control, M::Shift}, ""}}) {
        EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(hotkeyRulesPress(c.key, c.modifiers), {})), "accepted")
            << c.key;
    }
}

TEST(HotkeyRules, RefusesEveryKeyOfTheApplicationsMenus) {
    // Every physical key press of every menu key, walked over the shell's real commands.
    std::size_t judged = 0;
    for (const auto& menu : HotkeyRules::menuShortcuts()) {
        for (const auto& physical : HotkeyKeys::physicalCombos(menu.shortcut)) {
            const auto code = HotkeyKeys::keyCode(physical.key);
            if (!code || (!physical.modifiers.contains(M::Command) && !physical.modifiers.contains(M::Control)))
                continue;
            const std::string message = hotkeyRulesRejection(HotkeyRules::evaluate({*code, physical.modifiers}, {}));
            EXPECT_TRUE(message.find("已用作本应用菜单") != std::string::npos ||
                        message.find("是系统的") != std::string::npos)
                << menu.title.toStdString() << ": " << message;
            ++judged;
        }
    }
    EXPECT_GT(judged, 30u);

    struct Case {
        const char* key;
        std::set<M> modifiers;
        const char* message;
    };
    for (const Case& c : {
             Case{"t", {M::Command}, "「Ctrl+T」已用作本应用菜单「新建标签页」，请换一个组合"},
             // "+" stands for "=" with and without shift.
             Case{"=", {M::Command}, "「Ctrl+=」已用作本应用菜单「放大」，请换一个组合"},
             Case{"=", {M::Shift, M::Command}, "「Ctrl+Shift+=」已用作本应用菜单「放大」，请换一个组合"},
             // A further key of a command counts as well as its default.
             Case{"h", {M::Command}, "「Ctrl+H」已用作本应用菜单「显示全部历史记录」，请换一个组合"},
             // ":" is typed as Shift+";".
             Case{";", {M::Shift, M::Command}, "「Ctrl+Shift+;」已用作本应用菜单「拼写和语法」，请换一个组合"},
             Case{"v", {M::Command}, "「Ctrl+V」已用作本应用菜单「粘贴」，请换一个组合"},
             Case{"delete", {M::Shift, M::Command}, "「Ctrl+Shift+Backspace」已用作本应用菜单「清除浏览数据…」，请换一个组合"},
         }) {
        EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate(hotkeyRulesPress(c.key, c.modifiers), {})), c.message)
            << c.key;
    }
}

TEST(HotkeyRules, RefusesAnotherActionsCombinationNamingTheFirst) {
    const HotkeyCombo vpn{9, QStringLiteral("v"), {M::Control, M::Option, M::Command}};
    const HotkeyBindings others{{A::SpeedTest, vpn}, {A::ToggleMainWindow, vpn}};
    EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate({9, vpn.modifiers}, others)),
              "「Super+Ctrl+Alt+V」已用于「显示 / 隐藏主窗口」，请换一个组合");
    // All three fields count: the same name under another code is another combination.
    const HotkeyBindings stale{{A::SpeedTest, HotkeyCombo{11, QStringLiteral("v"), vpn.modifiers}}};
    EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate({9, vpn.modifiers}, stale)), "accepted");
}

TEST(HotkeyRules, WarnsForTheFirstActionInOrderByNameAndModifiers) {
    const std::set<M> shiftCommand{M::Shift, M::Command};
    EXPECT_EQ(HotkeyRules::warning({{A::OpenSearch, {35, QStringLiteral("p"), shiftCommand}},
                                    {A::ToggleConnection, {9, QStringLiteral("v"), shiftCommand}}}),
              QStringLiteral("「Ctrl+Shift+V」常用于其他应用的「终端粘贴 / 粘贴为纯文本」，可能与它们冲突，建议修改"));
    // Matched by key name, never by code.
    EXPECT_TRUE(HotkeyRules::warning({{A::SpeedTest, {999, QStringLiteral("d"), shiftCommand}}}));
    EXPECT_FALSE(HotkeyRules::warning({{A::SpeedTest, {2, QStringLiteral("d"), {M::Command}}}}));
    EXPECT_FALSE(HotkeyRules::warning({}));
    for (const auto& row : HotkeyRules::commonConflicts()) EXPECT_TRUE(HotkeyKeys::keyCode(row.key));
}

TEST(HotkeyRules, DefaultsComeFromTheShell) {
    const std::set<M> all3{M::Control, M::Option, M::Command};
    EXPECT_EQ(HotkeyRules::defaultCombo(A::ToggleConnection), (HotkeyCombo{9, QStringLiteral("v"), all3}));
    EXPECT_EQ(HotkeyRules::defaultCombo(A::ToggleMainWindow), (HotkeyCombo{11, QStringLiteral("b"), all3}));
    EXPECT_EQ(HotkeyRules::defaultCombo(A::SpeedTest), std::nullopt);
    // The defaults pass the rules: nothing in the tables takes Super+Ctrl+Alt.
    EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate({9, all3}, {})), "accepted");
    EXPECT_EQ(hotkeyRulesRejection(HotkeyRules::evaluate({11, all3}, {})), "accepted");
}

TEST(HotkeyKeys, KeysymsRoundTripThroughCodes) {
    for (const auto& [name, code] : HotkeyKeys::codes()) {
        const auto keysym = HotkeyKeys::keysym(name);
        ASSERT_TRUE(keysym) << name.toStdString();
        EXPECT_EQ(HotkeyKeys::code(*keysym), code) << name.toStdString();
    }
    EXPECT_EQ(HotkeyKeys::keysym(QStringLiteral("v")), 0x76u);
    EXPECT_EQ(HotkeyKeys::keysym(QStringLiteral("delete")), 0xff08u);  // BackSpace
    EXPECT_EQ(HotkeyKeys::keysym(QStringLiteral("f20")), 0xffd1u);
    EXPECT_EQ(HotkeyKeys::keysym(QStringLiteral("V")), std::nullopt);
    // Modifier and lock keys fall on modifier codes; anything else on no key.
    for (const std::uint32_t modifier : {0xffe3u, 0xffe1u, 0xffe9u, 0xffebu, 0xffe5u, 0xff7fu, 0xfe03u}) {
        EXPECT_TRUE(HotkeyKeys::modifierCodes().contains(HotkeyKeys::code(modifier))) << modifier;
    }
    for (const std::uint32_t other : {0x21u /* ! */, 0x56u /* V */, 0xff9cu /* KP_End */, 0xff61u /* Print */}) {
        EXPECT_EQ(HotkeyKeys::code(other), HotkeyKeys::unknownCode) << other;
    }
}

TEST(HotkeyLinuxText, ShowsCombinationsAsTheShellDoes) {
    for (const A action : {A::ToggleConnection, A::ToggleMainWindow}) {
        EXPECT_EQ(HotkeyRules::defaultCombo(action)->display(), defaultShortcut(action)->label());
    }
    struct Case {
        const char* key;
        std::set<M> modifiers;
        const char* label;
    };
    for (const Case& c :
         {Case{"v", {M::Control, M::Option, M::Command}, "Super+Ctrl+Alt+V"}, Case{"space", {M::Command}, "Ctrl+Space"},
          Case{"forwarddelete", {M::Option, M::Command}, "Ctrl+Alt+Del"},
          Case{"delete", {M::Shift, M::Command}, "Ctrl+Shift+Backspace"},
          Case{"=", {M::Shift, M::Command}, "Ctrl+Shift+="}, Case{"f13", {M::Control}, "Super+F13"},
          Case{"pagedown", {M::Command}, "Ctrl+PgDown"}, Case{"1", {M::Shift, M::Control}, "Super+Shift+1"}}) {
        const HotkeyCombo combo{*HotkeyKeys::keyCode(QString::fromUtf8(c.key)), QString::fromUtf8(c.key), c.modifiers};
        EXPECT_EQ(combo.display(), QString::fromUtf8(c.label)) << c.key;
        EXPECT_EQ(combo.keyCaps().join(u'+'), combo.display());
        EXPECT_EQ(combo.keyCaps().size(), static_cast<qsizetype>(c.modifiers.size() + 1)) << c.key;
    }
}

TEST(HotkeyLinuxText, TheRulesTextsNameKeysAsLinuxDoes) {
    const auto text = [](const HotkeyRules::Verdict& verdict) {
        return std::get<HotkeyRules::Rejected>(verdict).message.toStdString();
    };
    EXPECT_EQ(text(HotkeyRules::evaluate(hotkeyRulesPress("space", {M::Command}), {})),
              "「Ctrl+Space」是系统的「切换输入法（Fcitx、IBus）」快捷键，请换一个组合");
    EXPECT_EQ(text(HotkeyRules::evaluate(hotkeyRulesPress("a", {M::Option}), {})),
              "组合键需要包含 Ctrl 或 Super（只用 Alt / Shift 会截走输入的字符）");
    EXPECT_EQ(text(HotkeyRules::evaluate(hotkeyRulesPress(";", {M::Shift, M::Command}), {})),
              "「Ctrl+Shift+;」已用作本应用菜单「拼写和语法」，请换一个组合");
    EXPECT_EQ(*HotkeyRules::warning({{A::SpeedTest, {9, QStringLiteral("v"), {M::Shift, M::Command}}}}),
              QStringLiteral("「Ctrl+Shift+V」常用于其他应用的「终端粘贴 / 粘贴为纯文本」，可能与它们冲突，建议修改"));
    // No refusal of a reserved row or a menu key uses another platform's key symbols.
    std::vector<HotkeyKeyPress> presses;
    for (const auto& row : HotkeyRules::systemReserved()) presses.push_back({*HotkeyKeys::keyCode(row.key), row.modifiers});
    for (const auto& menu : HotkeyRules::menuShortcuts()) {
        for (const auto& physical : HotkeyKeys::physicalCombos(menu.shortcut)) {
            if (const auto code = HotkeyKeys::keyCode(physical.key)) presses.push_back({*code, physical.modifiers});
        }
    }
    for (const HotkeyKeyPress& press : presses) {
        const QString message = QString::fromStdString(hotkeyRulesRejection(HotkeyRules::evaluate(press, {})));
        for (const QChar symbol : QStringLiteral("⌘⌃⌥⇧⌫⌦↩⇥←→↑↓↖↘⇞⇟")) {
            EXPECT_FALSE(message.contains(symbol)) << message.toStdString();
        }
    }
}

}  // namespace
}  // namespace qiv
