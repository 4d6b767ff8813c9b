#pragma once

#include "SettingsFeature/Hotkeys/HotkeyStoring.h"
#include "SettingsFeature/Store/CloseWindowBehavior.h"

#include <set>
#include <string>

namespace qiv {

// The user's choices of the settings feature and, through HotkeyStoring, of
// the global hotkeys. Every holder sees the same values; a set replaces the
// value at once. A caller that changes a set or a map reads it, changes its
// copy and sets it back. The store checks nothing and tells nobody of
// changes. Main thread.
class SettingsStoring : public HotkeyStoring {
public:
    virtual CloseWindowBehavior closeWindowBehavior() const = 0;
    virtual void setCloseWindowBehavior(CloseWindowBehavior behavior) = 0;
    // The accounts on which the VPN connects by itself at launch.
    virtual std::set<std::string> autoConnectAccounts() const = 0;
    virtual void setAutoConnectAccounts(const std::set<std::string>& accounts) = 0;
    virtual bool closeHintShown() const = 0;
    virtual void setCloseHintShown(bool shown) = 0;
    // True when the choices cannot be saved: they then last for this run only.
    virtual bool keepsOnlyThisRun() const { return false; }
    // True when the stored choices were read through a symbolic link, which is
    // never written: the run starts with them, and changes still last for
    // this run only.
    virtual bool readFromLink() const { return false; }
};

}  // namespace qiv
