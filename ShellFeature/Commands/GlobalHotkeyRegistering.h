#pragma once

#include "ShellFeature/Commands/GlobalHotkeyAction.h"
#include "ShellFeature/Commands/ShellShortcut.h"

#include <map>
#include <set>

namespace qiv {

// Registers the global hotkeys with the desktop. Main thread.
class GlobalHotkeyRegistering {
public:
    virtual ~GlobalHotkeyRegistering() = default;

    // Replaces every registration by `bindings`; gives back the actions whose registration failed.
    virtual std::set<GlobalHotkeyAction> registerBindings(
        const std::map<GlobalHotkeyAction, ShellShortcut>& bindings) = 0;
    virtual void unregisterAll() = 0;
};

}  // namespace qiv
