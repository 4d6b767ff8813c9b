#pragma once

#include "DomainKit/Account/UserProfile.h"
#include "SettingsFeature/Promotions/PromotionRules.h"

#include <QtCore/QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// The account as the promotions read it.
struct PromotionAccount {
    // The profile the session holds, if any.
    std::optional<UserProfile> profile;
    // Signed in: the profile, and whether it is stale.
    std::optional<UserProfile> signedIn;
    bool stale = false;
    // The session is busy with a request, or the app must be upgraded first.
    bool working = false;
    bool upgradeRequired = false;
};

// What the promotions read of the rest of the application and do to it; the
// application fills it from the account session, the VPN model and the
// browser. Every member may be empty: nothing is read as no account, no
// connection under way and no browser dialog, and nothing is done.
struct PromotionHooks {
    std::function<PromotionAccount()> account;
    // A connection is on its way up or down.
    std::function<bool()> vpnBusy;
    // The normal browser window shows a dialog of its own.
    std::function<bool()> browserModal;
    // Opens an https address in a new tab of the normal browser window.
    std::function<void(const QUrl&)> openInBrowser;
    // The normal window's new-tab shortcuts: the server's, or with none the built-in ones.
    std::function<void(std::optional<std::vector<PromotionRules::Shortcut>>)> setShortcuts;
    // Translation, then search, cleared in both browser windows.
    std::function<void()> clearBrowsing;

    PromotionAccount accountNow() const { return account ? account() : PromotionAccount{}; }
};

}  // namespace qiv
