#pragma once

#include "BrowserFeature/Library/BrowserShortcut.h"
#include "SettingsFeature/Promotions/PromotionHooks.h"

#include <vector>

namespace qiv {

class AccountSession;
class BrowserShellBridge;
class VPNHomeModel;

// The promotions' hooks over the application's account session, VPN model
// (may be absent) and browser. Each is held weakly: one that went reads as
// nothing there and does nothing.
struct PromotionHooksAssembly {
    PromotionHooksAssembly() = delete;

    static PromotionHooks make(AccountSession& session, BrowserShellBridge& browser, VPNHomeModel* vpn);
    // The server's shortcuts as the browser holds them.
    static std::vector<BrowserShortcut> browserShortcuts(const std::vector<PromotionRules::Shortcut>& shortcuts);
};

}  // namespace qiv
