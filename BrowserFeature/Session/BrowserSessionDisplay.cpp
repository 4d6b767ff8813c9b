// The display state derived from the session and its active tab: titles,
// the address field's texts, security and bookmarking.
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include "BrowserFeature/Preferences/BrowserSearchEngineChoice.h"
#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/Search/BrowserAddressFieldText.h"

namespace qiv {

const BrowserTabGroup& BrowserSession::group() const {
    return state_->tabs.group(scope_);
}

std::optional<BrowserTab> BrowserSession::activeTab() const {
    return group().activeTab();
}

BrowserSearchTemplate BrowserSession::searchTemplate() const {
    if (const auto text = searchTemplateText(state_->preferences.engine))
        return BrowserSearchTemplate(std::string(*text));
    return state_->configuration.searchTemplate;
}

bool BrowserSession::isBlank(const BrowserTab& tab) const {
    return tab.kind == BrowserTabKind::NewTab && !tab.url && !internalPage(tab.id());
}

bool BrowserSession::showsHomePage() const {
    if (scope_ == BrowserScope::Incognito) return false;
    const auto& tabs = group().tabs();
    return tabs.size() == 1 && isBlank(tabs.front());
}

std::optional<BrowserInternalPage> BrowserSession::activeInternalPage() const {
    const auto* controller = activeController();
    return controller ? controller->internalPage() : std::nullopt;
}

double BrowserSession::activeZoom() const {
    const auto* controller = activeController();
    return controller ? controller->values().zoomLevel.value_or(1.0) : 1.0;
}

bool BrowserSession::hasActiveWebPage() const {
    const auto* controller = activeController();
    if (!activePage()) return false;
    if (controller->runtime().error) return false;
    return !controller->internalPage();
}

BrowserWebPage* BrowserSession::activePage() const {
    const auto* controller = activeController();
    // A page made ahead is no page of the tab's yet.
    return controller && !controller->isPagePrepared() ? controller->page() : nullptr;
}

BrowserWebPage* BrowserSession::preparedPage() const {
    const auto* controller = activeController();
    return controller && controller->isPagePrepared() ? controller->page() : nullptr;
}

BrowserTabRuntime BrowserSession::activeRuntime() const {
    const auto* controller = activeController();
    return controller ? controller->runtime() : BrowserTabRuntime{};
}

BrowserTabRuntime BrowserSession::runtime(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->runtime() : BrowserTabRuntime{};
}

std::optional<BrowserInternalPage> BrowserSession::internalPage(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->internalPage() : std::nullopt;
}

std::optional<double> BrowserSession::zoomLevel(const std::string& tabID) const {
    const auto* controller = tab(tabID);
    return controller ? controller->values().zoomLevel : std::nullopt;
}

QString BrowserSession::title(const BrowserTab& tab) const {
    if (const auto page = internalPage(tab.id()))
        return QString::fromStdString(std::string(BrowserInternalPages::title(*page)));
    if (tab.kind == BrowserTabKind::NewTab && !tab.url) {
        return scope_ == BrowserScope::Incognito ? BrowserStrings::incognitoNewTabTitle()
                                                 : BrowserStrings::newTabTitle();
    }
    return QString::fromStdString(BrowserAddressDisplay::tabTitle(tab.title, tab.url));
}

std::optional<QUrl> BrowserSession::displayedURL() const {
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return runtime.pendingNavigation->url;
    const auto tab = activeTab();
    return tab ? tab->url : std::nullopt;
}

std::optional<BrowserTabKind> BrowserSession::displayedKind() const {
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return runtime.pendingNavigation->kind;
    const auto tab = activeTab();
    return tab ? std::optional(tab->kind) : std::nullopt;
}

QString BrowserSession::addressDisplayText() const {
    if (!activeRuntime().pendingNavigation) {
        if (const auto page = activeInternalPage()) return QString::fromStdString(BrowserInternalPages::address(*page));
    }
    const bool showsQuery = displayedKind() == BrowserTabKind::SearchResults;
    return QString::fromStdString(BrowserAddressFieldText::displayText(displayedURL(), searchTemplate(), showsQuery));
}

QString BrowserSession::addressEditingText() const {
    if (!activeRuntime().pendingNavigation) {
        if (const auto page = activeInternalPage()) return QString::fromStdString(BrowserInternalPages::address(*page));
    }
    const bool showsQuery = displayedKind() == BrowserTabKind::SearchResults;
    return QString::fromStdString(BrowserAddressFieldText::editingText(displayedURL(), searchTemplate(), showsQuery));
}

BrowserSecurityState BrowserSession::securityState() const {
    const auto runtime = activeRuntime();
    return evaluateSecurityState(displayedURL(), runtime.committedURL, runtime.pendingNavigation.has_value(),
                                 runtime.error.has_value());
}

std::optional<QUrl> BrowserSession::bookmarkableURL() const {
    const auto tab = activeTab();
    if (!tab || !tab->url) return std::nullopt;
    const auto runtime = activeRuntime();
    if (runtime.pendingNavigation) return std::nullopt;
    if (runtime.committedURL != tab->url) return std::nullopt;
    return tab->url;
}

bool BrowserSession::isActiveBookmarked() const {
    const auto url = bookmarkableURL();
    if (!url) return false;
    for (const auto& bookmark : library_.state().bookmarks())
        if (bookmark.url == *url) return true;
    return false;
}

}  // namespace qiv
