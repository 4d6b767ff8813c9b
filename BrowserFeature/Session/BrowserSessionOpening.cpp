// Putting content into tabs: opening, submitting, searching, internal pages,
// notices and the library entry points.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "CoreKit/Unicode.h"

namespace qiv {

namespace {

constexpr std::size_t maxOwnSearchLength = 512;

QString limitText(int limit) {
    return QStringLiteral("最多同时打开 ") + QString::number(limit) + QStringLiteral(" 个标签页，请先关闭一些");
}

}  // namespace

BrowserTab BrowserSession::blankTab(BrowserTabKind kind) const {
    return BrowserTab(makeID_(), scope_, kind, std::nullopt, "", false, 0, clock_.now());
}

void BrowserSession::adopt(const BrowserTabs& tabs) {
    if (!(tabs == state_.tabs)) state_.tabs = tabs;
}

bool BrowserSession::addTab(const BrowserTab& tab, const std::optional<std::string>& openedFrom) {
    try {
        auto transition = state_.tabs.addTab(tab, openedFrom);
        Change change(*this);
        adopt(transition.tabs);
        return true;
    } catch (const BrowserTabsError& error) {
        if (error.kind() == BrowserTabsError::Kind::LimitExceeded) showNotice(limitText(error.limit()));
        return false;
    }
}

void BrowserSession::dropSearchModel(const std::string& tabID) {
    const auto found = searchModels_.find(tabID);
    if (found == searchModels_.end()) return;
    found->second->clear();
    searchModels_.erase(found);
}

void BrowserSession::open(const QUrl& url, std::optional<BrowserTabKind> kind, BrowserOpenDisposition disposition,
                          const std::optional<std::string>& openerID, bool background) {
    if (state_.isEnded) return;
    const auto tabKind = kind.value_or(BrowserTabKind::Web);
    const auto active = activeTab();
    const bool intoCurrent =
        active && (disposition == BrowserOpenDisposition::CurrentTab || isBlank(*active));
    Change change(*this);

    if (intoCurrent) {
        if (!BrowserTab::isWebURL(url)) return;
        const auto id = active->id();
        crashCounts_.erase(id);
        dropSearchModel(id);
        state_.internalPages.erase(id);
        const auto page = pages_.find(id);
        auto& runtime = state_.runtimes[id];
        if (page != pages_.end() && runtime.committedURL) {
            // The tab record follows when the page commits.
            runtime.pendingNavigation = BrowserPendingNavigation{url, tabKind};
            page->second->load(url);
        } else {
            std::optional<BrowserTab> updated;
            try {
                updated = active->updating({.kind = tabKind, .url = std::optional<QUrl>(url), .title = ""});
            } catch (const BrowserTabsError&) {
                if (runtime == BrowserTabRuntime{}) state_.runtimes.erase(id);
                return;
            }
            try {
                adopt(state_.tabs.updateTab(*updated).tabs);
            } catch (const BrowserTabsError&) {
                // The remaining steps run with the tab as it was.
            }
            runtime.error.reset();
            runtime.pendingNavigation.reset();
            if (page != pages_.end()) {
                page->second->load(url);
            } else {
                savedStates_.erase(id);
                ensureActivePage();
            }
        }
    } else {
        std::optional<BrowserTab> tab;
        try {
            tab.emplace(makeID_(), scope_, tabKind, url, "", false, 0, clock_.now());
        } catch (const BrowserTabsError&) {
            return;
        }
        const auto previous = group().activeTabID();
        if (!addTab(*tab, openerID)) return;
        if (background && previous) {
            try {
                adopt(state_.tabs.selectTab(*previous, clock_.now()).tabs);
            } catch (const BrowserTabsError&) {
            }
        } else {
            ensureActivePage();
        }
    }
    closeFind();
    scheduleSave();
}

void BrowserSession::submit(const QString& text, BrowserOpenDisposition disposition) {
    if (state_.isEnded) return;
    if (const auto page = BrowserInternalPages::parse(text.toStdString())) {
        openInternalPage(*page);
        return;
    }
    const auto resolution = resolver_.resolveInput(text.toStdString());
    switch (resolution.kind()) {
        case BrowserInputResolution::Kind::OpenURL: open(resolution.url(), std::nullopt, disposition); break;
        case BrowserInputResolution::Kind::Search: search(QString::fromStdString(resolution.text()), disposition); break;
        case BrowserInputResolution::Kind::Empty: break;
    }
}

void BrowserSession::perform(const BrowserSuggestionAction& action, BrowserOpenDisposition disposition) {
    switch (action.kind()) {
        case BrowserSuggestionAction::Kind::Search: search(QString::fromStdString(action.query()), disposition); break;
        case BrowserSuggestionAction::Kind::Open: open(action.url(), std::nullopt, disposition); break;
    }
}

void BrowserSession::search(const QString& text, BrowserOpenDisposition disposition) {
    // An ended session opens nothing, the own search page included.
    if (state_.isEnded) return;
    const auto active = activeTab();
    const bool activeBlank = active && isBlank(*active);

    if (state_.preferences.engine != BrowserSearchEngineChoice::Qiv) {
        auto query = BrowserLibraryState::normalizedQuery(text.toStdString());
        if (!query) query = text.trimmed().toStdString();
        if (query->empty()) return;
        const auto url = resolver_.searchURL(*query, searchTemplate().templateText());
        if (!url) return;
        if (scope_ == BrowserScope::Normal) library_.recordSearch(*query, clock_.now());
        if (state_.preferences.searchInNewTab && !activeBlank) disposition = BrowserOpenDisposition::NewTab;
        open(*url, BrowserTabKind::SearchResults, disposition);
        return;
    }

    const auto trimmed = text.trimmed();
    if (unicode::scalarCount(trimmed.toStdString()) > maxOwnSearchLength) {
        showNotice(QStringLiteral("搜索内容不能超过512字"));
        return;
    }
    if (!searchFactory_) {
        showNotice(QStringLiteral("Qiv 搜索暂不可用"));
        return;
    }
    Change change(*this);
    const bool stays =
        disposition == BrowserOpenDisposition::CurrentTab && (!state_.preferences.searchInNewTab || activeBlank);
    if (stays) {
        if (active) {
            const auto id = active->id();
            tearDownPage(id);
            savedStates_.erase(id);
            state_.runtimes.erase(id);
            try {
                const auto updated = active->updating({.kind = BrowserTabKind::NewTab, .title = ""});
                adopt(state_.tabs.updateTab(updated).tabs);
            } catch (const BrowserTabsError&) {
                // The tab record stays as it was.
            }
            state_.internalPages[id] = BrowserInternalPage::Search;
        }
    } else {
        const auto tab = blankTab();
        if (!addTab(tab, std::nullopt)) return;
        state_.internalPages[tab.id()] = BrowserInternalPage::Search;
    }
    closeFind();
    scheduleSave();

    if (const auto id = activeTabID()) {
        auto& model = searchModels_[*id];
        if (!model) model = searchFactory_();
        if (!model) {
            searchModels_.erase(*id);
            return;
        }
        model->updateAI(state_.configuration.searchAIEnabled);
        if (!state_.configuration.searchAIEnabled) model->setAIConsent(false);
        model->prepare(text);
        announce_ = true;
    }
}

void BrowserSession::openInternalPage(BrowserInternalPage page) {
    if (state_.isEnded) return;
    for (const auto& tab : group().tabs()) {
        const auto found = state_.internalPages.find(tab.id());
        if (found == state_.internalPages.end() || found->second != page) continue;
        if (tab.id() != activeTabID()) selectTab(tab.id());
        return;
    }
    Change change(*this);
    closeFind();
    if (const auto active = activeTab(); active && isBlank(*active)) {
        state_.internalPages[active->id()] = page;
        return;
    }
    const auto tab = blankTab();
    if (!addTab(tab, std::nullopt)) return;
    state_.internalPages[tab.id()] = page;
    scheduleSave();
}

void BrowserSession::openInIncognito(const QUrl& url) {
    if (!BrowserTab::isWebURL(url)) return;
    if (scope_ == BrowserScope::Incognito) {
        open(url, std::nullopt, BrowserOpenDisposition::NewTab);
    } else if (actions_.openIncognito) {
        actions_.openIncognito(url);
    }
}

void BrowserSession::showNotice(const QString& text, const std::optional<BrowserNoticeAction>& action) {
    if (state_.isEnded) return;
    Change change(*this);
    ++noticeSerial_;
    state_.notice = BrowserNotice{noticeSerial_, text, action};
}

void BrowserSession::closeFind() {
    if (!state_.find.isVisible && state_.find.query.isEmpty()) return;
    Change change(*this);
    if (auto* page = activePage()) page->clearFind();
    state_.find = BrowserFindState{};
}

void BrowserSession::editBookmark(const QUrl& url) {
    for (const auto& bookmark : library_.state().bookmarks()) {
        if (bookmark.url != url) continue;
        Change change(*this);
        state_.modal = BrowserModal::bookmark(
            {url, QString::fromStdString(bookmark.title), url.toString(QUrl::FullyEncoded)});
        return;
    }
}

void BrowserSession::removeBookmark(const QUrl& url) {
    Change change(*this);
    library_.removeBookmark(url);
    if (state_.modal && state_.modal->kind == BrowserModal::Kind::Bookmark && state_.modal->draft.original == url)
        state_.modal.reset();
    showNotice(QStringLiteral("已删除书签"));
}

void BrowserSession::clearAllHistory() {
    Change change(*this);
    library_.clearHistory(std::nullopt);
    library_.clearRecentSearches(std::nullopt);
    state_.closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
    showNotice(QStringLiteral("已清空浏览记录"));
}

void BrowserSession::presentClearData() {
    if (scope_ == BrowserScope::Incognito) return;
    Change change(*this);
    clearData().reset();
    state_.modal = BrowserModal::clearData();
}

}  // namespace qiv
