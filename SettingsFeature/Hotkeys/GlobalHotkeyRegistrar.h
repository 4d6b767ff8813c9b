#pragma once

#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

#include <QtCore/QString>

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
};

}  // namespace qiv
