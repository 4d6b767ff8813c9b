#include "ShellFeature/Commands/GlobalHotkeyAction.h"

#include "CoreKit/WordTable.h"
#include "ShellFeature/Texts/ShellStrings.h"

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
        case GlobalHotkeyAction::ToggleConnection: return ShellStrings::hotkeyToggleConnection();
        case GlobalHotkeyAction::ToggleMainWindow: return ShellStrings::hotkeyToggleMainWindow();
        case GlobalHotkeyAction::SwitchToAutoFastest: return ShellStrings::hotkeySwitchToAutoFastest();
        case GlobalHotkeyAction::OpenSearch: return ShellStrings::hotkeyOpenSearch();
        case GlobalHotkeyAction::NewIncognitoWindow: return ShellStrings::hotkeyNewIncognitoWindow();
        case GlobalHotkeyAction::SpeedTest: return ShellStrings::hotkeySpeedTest();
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
