#pragma once

#include "ShellFeature/Commands/GlobalHotkeyRegistering.h"

namespace qiv {

// Registers nothing and never fails; keeps the last bindings it was handed.
class StubGlobalHotkeyRegistrar final : public GlobalHotkeyRegistering {
public:
    std::set<GlobalHotkeyAction> registerBindings(
        const std::map<GlobalHotkeyAction, ShellShortcut>& bindings) override {
        requested_ = bindings;
        return {};
    }
    void unregisterAll() override { requested_.clear(); }

    const std::map<GlobalHotkeyAction, ShellShortcut>& requested() const { return requested_; }

private:
    std::map<GlobalHotkeyAction, ShellShortcut> requested_;
};

}  // namespace qiv
