#pragma once

#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

namespace qiv {

// Where the global hotkeys' switch and the user's overrides are kept. Every
// holder sees the same values; a set replaces the value at once. The store
// checks nothing and tells nobody of changes. Main thread.
class HotkeyStoring {
public:
    virtual ~HotkeyStoring() = default;

    virtual bool hotkeysEnabled() const = 0;
    virtual void setHotkeysEnabled(bool enabled) = 0;
    virtual HotkeyOverrides hotkeyOverrides() const = 0;
    virtual void setHotkeyOverrides(const HotkeyOverrides& overrides) = 0;
};

}  // namespace qiv
