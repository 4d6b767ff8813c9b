#include "SettingsFeature/Hotkeys/HotkeyRules.h"

#include "SettingsFeature/Hotkeys/HotkeyKeys.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "ShellFeature/Commands/ShellCommand.h"

#include <cstdint>

namespace qiv::HotkeyRules {

namespace {

// Modifier bits of the tables: ctl Super, opt Alt, sft Shift, cmd Ctrl.
constexpr std::uint8_t ctl = 1 << 0;
constexpr std::uint8_t opt = 1 << 1;
constexpr std::uint8_t sft = 1 << 2;
constexpr std::uint8_t cmd = 1 << 3;

struct HotkeyRulesRow {
    const char16_t* key;
    std::uint8_t modifiers;
    const char16_t* usage;
};

std::set<ShellModifier> hotkeyRulesModifiers(std::uint8_t bits) {
    std::set<ShellModifier> modifiers;
    if (bits & ctl) modifiers.insert(ShellModifier::Control);
    if (bits & opt) modifiers.insert(ShellModifier::Option);
    if (bits & sft) modifiers.insert(ShellModifier::Shift);
    if (bits & cmd) modifiers.insert(ShellModifier::Command);
    return modifiers;
}

template <std::size_t N>
std::vector<Reserved> hotkeyRulesTable(const HotkeyRulesRow (&rows)[N]) {
    std::vector<Reserved> table;
    table.reserve(N);
    for (const HotkeyRulesRow& row : rows) {
        table.push_back(
            {QString::fromUtf16(row.key), hotkeyRulesModifiers(row.modifiers), QString::fromUtf16(row.usage)});
    }
    return table;
}

QString hotkeyRulesDisplay(const QString& key, const std::set<ShellModifier>& modifiers) {
    return HotkeyCombo{0, key, modifiers}.display();
}

// The editing items' titles, by position of ShellCommand's standard editing keys.
constexpr const char16_t* standardEditingTitles[] = {
    u"撤销",       u"重做",           u"剪切",         u"拷贝",       u"粘贴",     u"全选",
    u"查找与替换", u"用所选内容查找", u"跳到所选内容", u"拼写和语法", u"检查拼写",
};

}  // namespace

const std::vector<Reserved>& systemReserved() {
    // Input-method switches come first: every Chinese-speaking user relies on them.
    static constexpr HotkeyRulesRow rows[] = {
        {u"space", cmd, u"切换输入法（Fcitx、IBus）"},
        {u"space", ctl, u"切换输入法（GNOME 输入源）"},
        {u"space", sft | ctl, u"反向切换输入法（GNOME 输入源）"},
        {u".", cmd, u"中英文标点切换（Fcitx）"},
        {u";", cmd, u"剪贴板（Fcitx 5）"},
        {u"tab", opt, u"切换窗口"},
        {u"tab", opt | sft, u"反向切换窗口"},
        {u"`", opt, u"切换同一应用的窗口"},
        {u"tab", ctl, u"切换应用（GNOME）"},
        {u"tab", sft | ctl, u"反向切换应用（GNOME）"},
        {u"tab", opt | cmd, u"切换系统控件（GNOME）"},
        {u"f1", opt, u"打开应用程序菜单"},
        {u"f2", opt, u"运行命令"},
        {u"f4", opt, u"关闭窗口"},
        {u"t", opt | cmd, u"打开终端"},
        {u"forwarddelete", opt | cmd, u"注销或关机"},
        {u"delete", opt | cmd, u"结束图形会话（X 服务器）"},
        {u"left", opt | cmd, u"切换到左侧工作区"},
        {u"right", opt | cmd, u"切换到右侧工作区"},
        {u"up", opt | cmd, u"切换到上方工作区"},
        {u"down", opt | cmd, u"切换到下方工作区"},
        {u"left", opt | sft | cmd, u"把窗口移到左侧工作区"},
        {u"right", opt | sft | cmd, u"把窗口移到右侧工作区"},
        {u"pageup", ctl, u"切换到上一个工作区（GNOME）"},
        {u"pagedown", ctl, u"切换到下一个工作区（GNOME）"},
        {u"l", ctl, u"锁定屏幕"},
        {u"l", opt | cmd, u"锁定屏幕（KDE、Xfce、Cinnamon）"},
        {u"d", ctl, u"显示桌面"},
        {u"a", ctl, u"显示应用程序（GNOME）"},
        {u"s", ctl, u"快速设置（GNOME）"},
        {u"v", ctl, u"通知列表（GNOME）"},
        {u"p", ctl, u"切换显示器"},
        {u"h", ctl, u"隐藏窗口（GNOME）"},
        {u"up", ctl, u"最大化窗口"},
        {u"down", ctl, u"还原窗口"},
        {u"left", ctl, u"窗口占据左半屏"},
        {u"right", ctl, u"窗口占据右半屏"},
        {u"r", opt | sft | cmd, u"录屏（GNOME）"},
        {u"escape", cmd, u"系统活动（KDE）"},
        {u"escape", opt | cmd, u"强制关闭窗口（KDE）"},
        // The X server switches to a text console on these, whoever grabs them.
        {u"f1", opt | cmd, u"切换到虚拟终端"},
        {u"f2", opt | cmd, u"切换到虚拟终端"},
        {u"f3", opt | cmd, u"切换到虚拟终端"},
        {u"f4", opt | cmd, u"切换到虚拟终端"},
        {u"f5", opt | cmd, u"切换到虚拟终端"},
        {u"f6", opt | cmd, u"切换到虚拟终端"},
        {u"f7", opt | cmd, u"切换到虚拟终端"},
        {u"f8", opt | cmd, u"切换到虚拟终端"},
        {u"f9", opt | cmd, u"切换到虚拟终端"},
        {u"f10", opt | cmd, u"切换到虚拟终端"},
        {u"f11", opt | cmd, u"切换到虚拟终端"},
        {u"f12", opt | cmd, u"切换到虚拟终端"},
    };
    static const std::vector<Reserved> table = hotkeyRulesTable(rows);
    return table;
}

const std::vector<Reserved>& commonConflicts() {
    static constexpr HotkeyRulesRow rows[] = {
        {u"v", sft | cmd, u"终端粘贴 / 粘贴为纯文本"}, {u"b", sft | cmd, u"显示书签栏"},
        {u"v", opt | sft | cmd, u"粘贴并匹配样式"},    {u"c", sft | cmd, u"终端复制 / 开发者工具"},
        {u"f", sft | cmd, u"在项目中查找 / 简繁转换"}, {u"o", sft | cmd, u"书签管理器"},
        {u"p", sft | cmd, u"命令面板 / 新建隐私窗口"}, {u"a", sft | cmd, u"附加组件 / 搜索标签页"},
        {u"d", sft | cmd, u"为所有标签页添加书签"},
    };
    static const std::vector<Reserved> table = hotkeyRulesTable(rows);
    return table;
}

std::vector<MenuShortcut> menuShortcuts() {
    std::vector<MenuShortcut> list;
    // Every key of a command counts, not only its default: Ctrl+H opens the
    // history as Ctrl+Y does.
    for (const ShellCommand command : allShellCommands) {
        for (const ShellShortcut& shortcut : shortcuts(command)) list.push_back({shortcut, title(command)});
    }
    const auto editing = standardEditingShortcuts();
    const std::size_t count = std::min(editing.size(), std::size(standardEditingTitles));
    for (std::size_t i = 0; i < count; ++i) list.push_back({editing[i], QString::fromUtf16(standardEditingTitles[i])});
    return list;
}

Verdict evaluate(const HotkeyKeyPress& press, const HotkeyBindings& others) {
    const auto name = HotkeyKeys::name(press.keyCode);
    if (!name) return Rejected{SettingsStrings::hotkeyUnsupportedKey()};
    if (!press.modifiers.contains(ShellModifier::Command) && !press.modifiers.contains(ShellModifier::Control)) {
        return Rejected{SettingsStrings::hotkeyNeedsModifier()};
    }
    const QString display = hotkeyRulesDisplay(*name, press.modifiers);
    for (const Reserved& row : systemReserved()) {
        if (row.key == *name && row.modifiers == press.modifiers) {
            return Rejected{SettingsStrings::hotkeySystemReserved(display, row.usage)};
        }
    }
    for (const MenuShortcut& menu : menuShortcuts()) {
        for (const auto& physical : HotkeyKeys::physicalCombos(menu.shortcut)) {
            if (physical.key == *name && physical.modifiers == press.modifiers) {
                return Rejected{SettingsStrings::hotkeyMenuConflict(display, menu.title)};
            }
        }
    }
    const HotkeyCombo candidate{press.keyCode, *name, press.modifiers};
    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) {
        const auto other = others.find(action);
        if (other != others.end() && other->second == candidate) {
            return Rejected{SettingsStrings::hotkeyDuplicate(display, title(action))};
        }
    }
    return Accepted{candidate};
}

std::optional<QString> warning(const HotkeyBindings& bindings) {
    for (const GlobalHotkeyAction action : allGlobalHotkeyActions) {
        const auto found = bindings.find(action);
        if (found == bindings.end()) continue;
        const HotkeyCombo& combo = found->second;
        for (const Reserved& row : commonConflicts()) {
            if (row.key == combo.key && row.modifiers == combo.modifiers) {
                return SettingsStrings::hotkeyCommonConflict(combo.display(), row.usage);
            }
        }
    }
    return std::nullopt;
}

std::optional<HotkeyCombo> defaultCombo(GlobalHotkeyAction action) {
    const auto shortcut = defaultShortcut(action);
    if (!shortcut) return std::nullopt;
    return HotkeyCombo::from(*shortcut);
}

}  // namespace qiv::HotkeyRules
