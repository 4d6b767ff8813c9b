#include "ShellFeature/Commands/GlobalHotkeyAction.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<GlobalHotkeyAction, 6> actionWords{{{
    {GlobalHotkeyAction::ToggleConnection, "toggleConnection"},
    {GlobalHotkeyAction::ToggleMainWindow, "toggleMainWindow"},
    {GlobalHotkeyAction::SwitchToAutoFastest, "switchToAutoFastest"},
    {GlobalHotkeyAction::OpenSearch, "openSearch"},
    {GlobalHotkeyAction::NewIncognitoWindow, "newIncognitoWindow"},
    {GlobalHotkeyAction::SpeedTest, "speedTest"},
}}};
static_assert(actionWords.isOneToOne());

}  // namespace

std::string_view toWire(GlobalHotkeyAction action) {
    return actionWords.word(action);
}

template <>
std::optional<GlobalHotkeyAction> fromWire<GlobalHotkeyAction>(std::string_view word) {
    return actionWords.value(word);
}

QString title(GlobalHotkeyAction action) {
    switch (action) {
        case GlobalHotkeyAction::ToggleConnection: return QStringLiteral("连接 / 断开 VPN");
        case GlobalHotkeyAction::ToggleMainWindow: return QStringLiteral("显示 / 隐藏主窗口");
        case GlobalHotkeyAction::SwitchToAutoFastest: return QStringLiteral("切换至自动极速");
        case GlobalHotkeyAction::OpenSearch: return QStringLiteral("打开 Qiv 搜索");
        case GlobalHotkeyAction::NewIncognitoWindow: return QStringLiteral("新建无痕窗口");
        case GlobalHotkeyAction::SpeedTest: return QStringLiteral("网络测速");
    }
    return {};
}

std::optional<ShellShortcut> defaultShortcut(GlobalHotkeyAction action) {
    const std::set<ShellModifier> all3{ShellModifier::Control, ShellModifier::Option, ShellModifier::Command};
    switch (action) {
        case GlobalHotkeyAction::ToggleConnection: return ShellShortcut(QStringLiteral("v"), all3);
        case GlobalHotkeyAction::ToggleMainWindow: return ShellShortcut(QStringLiteral("b"), all3);
        default: return std::nullopt;
    }
}

}  // namespace qiv
