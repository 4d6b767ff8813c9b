#pragma once

#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <set>

namespace qiv {

// The desktop's system-wide key registration, as the shortcut settings see
// it. Main thread.
class GlobalHotkeyRegistrar {
public:
    virtual ~GlobalHotkeyRegistrar() = default;

    // Replaces every registration by `bindings`, never adds to them; gives
    // back the actions whose registration failed. One refusal fails that
    // action only.
    virtual std::set<GlobalHotkeyAction> registerBindings(const HotkeyBindings& bindings) = 0;
    virtual void unregisterAll() = 0;
    // Set where the desktop lets no application register global hotkeys:
    // what a failed action's row says then. None: a failure is a clash.
    virtual std::optional<QString> unavailableText() const { return std::nullopt; }
    // The keysym a native key code types without Shift, by which a recorded
    // press is named; none where the desktop cannot tell.
    virtual std::optional<std::uint32_t> unshiftedKeysym(std::uint32_t) const { return std::nullopt; }
};

}  // namespace qiv
