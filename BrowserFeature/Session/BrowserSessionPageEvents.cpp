// The reports of the session's pages, turned into changes of the tabs, their
// runtimes, the prompts, the live pages and the history.
#include "BrowserFeature/Session/BrowserSession.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

namespace qiv {

bool BrowserSession::rewriteTab(const BrowserTab& tab, const BrowserTab::Changes& changes) {
    std::optional<BrowserTab> updated;
    try {
        updated = tab.updating(changes);
    } catch (const BrowserTabsError&) {
        return false;
    }
    Change change(*this);
    try {
        adopt(state_.tabs.updateTab(*updated).tabs);
    } catch (const BrowserTabsError&) {
        // The save below still runs; the tab stays as it was.
    }
    scheduleSave();
    return true;
}

void BrowserSession::pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update) {
    Change change(*this);
    auto next = runtime(tabID);
    next.progress = update.progress;
    next.isLoading = update.isLoading;
    next.canGoBack = update.canGoBack;
    next.canGoForward = update.canGoForward;
    // Progress arrives many times a second; an unchanged runtime publishes nothing.
    if (const auto found = state_.runtimes.find(tabID); found == state_.runtimes.end() || !(found->second == next))
        state_.runtimes[tabID] = next;

    const auto tab = group().tab(tabID);
    if (!tab) return;
    const auto title = BrowserAddressDisplay::cleanTitle(update.title);
    // An empty title never overwrites a known one.
    if (title.empty() || title == tab->title) return;
    if (!rewriteTab(*tab, {.title = title})) return;
    if (tab->scope() == BrowserScope::Normal && tab->url) library_.updateTitle(title, *tab->url);
}

void BrowserSession::pageDidCommit(const std::string& tabID, const QUrl& url) {
    Change change(*this);
    auto next = runtime(tabID);
    std::optional<BrowserTabKind> requestedKind;
    if (next.pendingNavigation) requestedKind = next.pendingNavigation->kind;
    next.error.reset();
    next.pendingNavigation.reset();
    if (BrowserTab::isWebURL(url)) next.committedURL = url;
    state_.runtimes[tabID] = next;
    adoptCommittedURL(url, tabID, false, requestedKind);
}

void BrowserSession::pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url) {
    if (!BrowserTab::isWebURL(url)) return;
    Change change(*this);
    auto next = runtime(tabID);
    next.pendingNavigation.reset();
    // The error stays: the document did not change.
    next.committedURL = url;
    state_.runtimes[tabID] = next;
    adoptCommittedURL(url, tabID, true, std::nullopt);
}

void BrowserSession::adoptCommittedURL(const QUrl& url, const std::string& tabID, bool sameDocument,
                                       std::optional<BrowserTabKind> requestedKind) {
    if (!BrowserTab::isWebURL(url)) return;
    const auto tab = group().tab(tabID);
    if (!tab) return;
    const auto kind = requestedKind.value_or(tab->kind);
    // A results page only while the engine in effect still reads a query in it.
    const auto newKind = kind == BrowserTabKind::SearchResults && searchTemplate().query(url)
                             ? BrowserTabKind::SearchResults
                             : BrowserTabKind::Web;
    // A new document's title arrives later, through an update.
    const std::string title = sameDocument || tab->url == url ? tab->title : std::string();
    if (tab->url != url || newKind != tab->kind)
        rewriteTab(*tab, {.kind = newKind, .url = std::optional<QUrl>(url), .title = title});
    // A reload of the same address counts as a visit too.
    if (tab->scope() == BrowserScope::Normal) library_.recordVisit(url, title, clock_.now());
}

void BrowserSession::pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end) {
    const auto found = state_.runtimes.find(tabID);
    if (found == state_.runtimes.end() || !found->second.pendingNavigation) return;
    Change change(*this);
    auto next = found->second;
    const auto pending = *next.pendingNavigation;
    next.pendingNavigation.reset();
    if (end.kind == BrowserUserNavigationEnd::Kind::Failed) {
        if (const auto tab = group().tab(tabID)) {
            // The tab and the address field show the address that failed.
            const QUrl address = end.url && BrowserTab::isWebURL(*end.url) ? *end.url : pending.url;
            const auto kind =
                pending.kind == BrowserTabKind::SearchResults ? BrowserTabKind::SearchResults : BrowserTabKind::Web;
            rewriteTab(*tab, {.kind = kind, .url = std::optional<QUrl>(address), .title = ""});
            next.committedURL = address;
        }
    }
    state_.runtimes[tabID] = next;
}

void BrowserSession::pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind) {
    if (activeTabID() == tabID) {
        Change change(*this);
        state_.pendingFormPrompt = BrowserFormPrompt{tabID, kind, false};
        return;
    }
    // Only the tab in front may ask; any other is refused at once.
    if (const auto page = pages_.find(tabID); page != pages_.end())
        page->second->performFormAction(BrowserFormAction::cancelPending());
}

void BrowserSession::pageBlockedResubmissionDuringRestore(const std::string& tabID) {
    Change change(*this);
    const auto tab = group().tab(tabID);
    auto& runtime = state_.runtimes[tabID];
    runtime.error = BrowserPageError::formNotResubmitted(tab ? tab->url : std::nullopt);
    runtime.isLoading = false;
}

void BrowserSession::pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background) {
    if (!BrowserTab::isWebURL(url)) return;
    const auto opener = group().tab(tabID) ? std::optional(tabID) : std::nullopt;
    open(url, std::nullopt, BrowserOpenDisposition::NewTab, opener, background);
}

void BrowserSession::pageRequestsExternalOpen(const std::string& tabID, const QUrl& url) {
    if (activeTabID() != tabID) return;
    auto name = externalAppName_ ? externalAppName_(url) : std::nullopt;
    if (!name) {
        showNotice(QStringLiteral("没有可打开此链接的应用"));
        return;
    }
    if (name->isEmpty()) name = url.scheme().toLower();
    Change change(*this);
    state_.pendingExternalAppName = *name;
    state_.pendingExternalURL = url;
}

void BrowserSession::pageDidFail(const std::string& tabID, const BrowserPageError& error) {
    Change change(*this);
    auto next = runtime(tabID);
    next.error = error;
    next.isLoading = false;
    // The error page and the security indicator name the address that failed.
    if (!next.committedURL) {
        const auto tab = group().tab(tabID);
        next.committedURL = tab ? tab->url : std::nullopt;
    }
    state_.runtimes[tabID] = next;
}

void BrowserSession::pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>&) {
    if (state_.isEnded) return;
    const auto tab = group().tab(tabID);
    if (!tab) return;
    Change change(*this);
    if (const auto found = state_.runtimes.find(tabID); found != state_.runtimes.end())
        found->second.pendingNavigation.reset();
    // A tab that already shows a page keeps it.
    if (runtime(tabID).committedURL || !tab->url) return;

    // The tab was opened only for the download: it becomes blank again.
    std::optional<BrowserTab> rebuilt;
    try {
        rebuilt = tab->updating({.kind = BrowserTabKind::NewTab,
                                 .url = std::optional<std::optional<QUrl>>(std::in_place),
                                 .title = ""});
    } catch (const BrowserTabsError&) {
        return;
    }
    tearDownPage(tabID);
    savedStates_.erase(tabID);
    state_.runtimes.erase(tabID);
    try {
        adopt(state_.tabs.updateTab(*rebuilt).tabs);
    } catch (const BrowserTabsError&) {
    }
    scheduleSave();
}

void BrowserSession::pageContentProcessDidTerminate(const std::string& reportedID) {
    // A copy: the reporting page may hold the id it gave, and goes below.
    const std::string tabID = reportedID;
    Change change(*this);
    const int count = ++crashCounts_[tabID];
    std::optional<BrowserPageInteractionState> saved;
    if (const auto found = pages_.find(tabID); found != pages_.end()) saved = found->second->saveInteractionState();
    // Without a live page this only drops the pool entry.
    tearDownPage(tabID);
    if (saved) savedStates_[tabID] = std::move(*saved);

    if (activeTabID() != tabID) {
        // Rebuilt when the tab is next selected, with a fresh allowance.
        crashCounts_.erase(tabID);
        return;
    }
    if (count == 1) {
        // One automatic rebuild per tab.
        ensureActivePage();
        return;
    }
    const auto tab = group().tab(tabID);
    state_.runtimes[tabID].error = BrowserPageError::crashed(tab ? tab->url : std::nullopt);
}

void BrowserSession::pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command) {
    if (activeTabID() != tabID) return;
    switch (command) {
        case BrowserFindCommand::Show: showFind(); break;
        case BrowserFindCommand::Next:
        case BrowserFindCommand::Previous:
            if (state_.find.isVisible) {
                runFind(command == BrowserFindCommand::Previous);
            } else {
                showFind();
            }
            break;
        case BrowserFindCommand::Hide: closeFind(); break;
    }
}

}  // namespace qiv
