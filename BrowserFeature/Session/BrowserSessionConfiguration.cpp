// What is set on the session from outside: the configuration and its default
// shortcuts, the preferences, the translation model, the VPN chip's status and
// the menu's account.
#include "BrowserFeature/Session/BrowserSession.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <algorithm>

namespace qiv {

namespace {

constexpr std::size_t maxDefaultShortcuts = 10;
constexpr std::size_t maxShortcutTitleLength = 100;

// A server-given default shortcut, with its title trimmed; none when unusable.
std::optional<BrowserShortcut> usableDefault(const BrowserShortcut& shortcut) {
    const auto title = unicode::trimWhitespace(shortcut.title);
    if (title.empty() || unicode::scalarCount(title) > maxShortcutTitleLength) return std::nullopt;
    const auto& url = shortcut.url;
    if (url.scheme().toLower() != QStringLiteral("https")) return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return std::nullopt;
    const auto text = url.toString(QUrl::FullyEncoded).toStdString();
    if (!ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::Navigate).url) return std::nullopt;
    return BrowserShortcut{title, url};
}

}  // namespace

void BrowserSession::setTranslation(BrowserTranslationModel* translation) {
    edit()->translation = translation;
}

void BrowserSession::setVPNStatus(const BrowserVPNStatus& status) {
    edit()->vpnStatus = status;
}

void BrowserSession::setMenuAccount(const std::optional<BrowserMenuAccount>& account) {
    edit()->menuAccount = account;
}

void BrowserSession::setPreferences(const BrowserPreferences& preferences) {
    if (preferences == state_->preferences) return;
    auto state = edit();
    state->preferences = preferences;
    if (preferencesStore_) preferencesStore_->saveBrowserPreferences(preferences);
}

void BrowserSession::updateConfiguration(const BrowserConfiguration& next) {
    // The tab and live-page limits stay those of construction.
    auto merged = state_->configuration;
    merged.searchTemplate = next.searchTemplate;
    merged.homeURL = next.homeURL;
    merged.translationEnabled = next.translationEnabled;
    merged.searchAIEnabled = next.searchAIEnabled;
    merged.defaultShortcuts = next.defaultShortcuts;
    auto state = edit();
    for (auto& [id, controller] : controllers_)
        if (auto* model = controller->searchModel()) model->updateAI(next.searchAIEnabled);
    if (state->translation) state->translation->updateAvailability(next.translationEnabled);
    if (!(merged == state->configuration)) state->configuration = std::move(merged);
}

void BrowserSession::updateRemoteConfiguration(const AppConfig& config) {
    BrowserConfiguration next(config, state_->configuration.maxTabs, state_->configuration.maxLiveWebViews);
    // The remote configuration carries no shortcuts.
    next.defaultShortcuts = state_->configuration.defaultShortcuts;
    updateConfiguration(next);
}

void BrowserSession::updateDefaultShortcuts(const std::vector<BrowserShortcut>& shortcuts) {
    std::vector<BrowserShortcut> kept;
    for (const auto& shortcut : shortcuts) {
        if (kept.size() == maxDefaultShortcuts) break;
        auto usable = usableDefault(shortcut);
        if (!usable) continue;
        const bool repeated =
            std::any_of(kept.begin(), kept.end(), [&](const BrowserShortcut& k) { return k.url == usable->url; });
        if (!repeated) kept.push_back(std::move(*usable));
    }
    if (kept == state_->configuration.defaultShortcuts) return;
    edit()->configuration.defaultShortcuts = std::move(kept);
}

}  // namespace qiv
