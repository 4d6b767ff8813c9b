#include "QivBrowser/App/Composition/PromotionHooksAssembly.h"

#include "AccountFeature/Session/AccountSession.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "VPNFeature/Model/VPNHomeModel.h"

#include <QtCore/QPointer>

namespace qiv {

std::vector<BrowserShortcut> PromotionHooksAssembly::browserShortcuts(
    const std::vector<PromotionRules::Shortcut>& shortcuts) {
    std::vector<BrowserShortcut> result;
    result.reserve(shortcuts.size());
    for (const auto& shortcut : shortcuts) result.push_back(BrowserShortcut{shortcut.title, shortcut.url});
    return result;
}

PromotionHooks PromotionHooksAssembly::make(AccountSession& session, BrowserShellBridge& browser, VPNHomeModel* vpn) {
    QPointer<AccountSession> account(&session);
    QPointer<BrowserShellBridge> bridge(&browser);
    PromotionHooks hooks;
    hooks.account = [account] {
        PromotionAccount result;
        if (!account) return result;
        result.profile = account->profile();
        const AccountSession::State& state = account->state();
        if (const auto* signedIn = std::get_if<AccountSession::SignedIn>(&state.phase)) {
            result.signedIn = signedIn->profile;
            result.stale = signedIn->isStale;
        }
        result.working = state.isWorking;
        result.upgradeRequired = state.upgradeRequired;
        return result;
    };
    if (vpn) {
        hooks.vpnBusy = [model = QPointer<VPNHomeModel>(vpn)] {
            if (!model) return false;
            using Kind = VPNHomeModel::Phase::Kind;
            const Kind kind = model->state().phase.kind();
            return kind != Kind::Idle && kind != Kind::Connected;
        };
    }
    hooks.browserModal = [bridge] { return bridge && bridge->session().state().modal; };
    hooks.openInBrowser = [bridge](const QUrl& url) {
        if (bridge) bridge->session().submit(url.toString(QUrl::FullyEncoded), BrowserOpenDisposition::NewTab);
    };
    hooks.setShortcuts = [bridge](std::optional<std::vector<PromotionRules::Shortcut>> shortcuts) {
        if (!bridge) return;
        bridge->session().updateDefaultShortcuts(shortcuts ? browserShortcuts(*shortcuts)
                                                           : BrowserConfiguration::builtInShortcuts());
    };
    hooks.clearBrowsing = [bridge] {
        if (!bridge) return;
        BrowserSession& normal = bridge->session();
        BrowserSession* incognito = bridge->incognito().session();
        for (BrowserSession* each : {&normal, incognito}) {
            if (!each) continue;
            if (BrowserTranslationModel* translation = each->state().translation) translation->clear();
        }
        for (BrowserSession* each : {&normal, incognito}) {
            if (each) each->clearSearch();
        }
    };
    return hooks;
}

}  // namespace qiv
