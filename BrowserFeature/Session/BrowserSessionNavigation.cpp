// Reload, stop, back and forward on the active tab's page, and asking before a
// restored page's form is sent again.
#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

namespace {

bool holdsBackAForm(const BrowserTabRuntime& runtime) {
    return runtime.error && runtime.error->kind() == BrowserPageError::Kind::FormNotResubmitted;
}

}  // namespace

void BrowserSession::reload() {
    const auto tab = activeTab();
    if (!tab || !tab->url) return;
    const auto& id = tab->id();
    // The form is never sent again without the user's yes.
    if (holdsBackAForm(runtime(id))) {
        requestResubmitAfterRestore();
        return;
    }
    Change change(*this);
    if (const auto found = state_.runtimes.find(id); found != state_.runtimes.end())
        found->second.pendingNavigation.reset();
    const auto page = pages_.find(id);
    if (!runtime(id).error) {
        if (page != pages_.end()) page->second->reload();
        return;
    }
    // A retry: the next crash is again rebuilt once by itself.
    crashCounts_.erase(id);
    if (page != pages_.end()) {
        // The error stays until the page commits.
        page->second->load(*tab->url);
        return;
    }
    state_.runtimes[id].error.reset();
    ensureActivePage();
}

void BrowserSession::requestResubmitAfterRestore() {
    const auto id = activeTabID();
    if (!id || !holdsBackAForm(runtime(*id)) || !pages_.contains(*id)) return;
    Change change(*this);
    state_.pendingFormPrompt = BrowserFormPrompt{*id, BrowserFormPromptKind::Resubmission, true};
}

void BrowserSession::stopLoading() {
    discardPendingNavigation();
    if (auto* page = activePage()) page->stopLoading();
}

void BrowserSession::goBack() {
    if (!activeRuntime().canGoBack) return;
    discardPendingNavigation();
    if (auto* page = activePage()) page->goBack();
}

void BrowserSession::goForward() {
    if (!activeRuntime().canGoForward) return;
    discardPendingNavigation();
    if (auto* page = activePage()) page->goForward();
}

void BrowserSession::discardPendingNavigation() {
    const auto id = activeTabID();
    if (!id) return;
    const auto found = state_.runtimes.find(*id);
    // Written only when there is something to drop, so nothing else is announced.
    if (found == state_.runtimes.end() || !found->second.pendingNavigation) return;
    Change change(*this);
    found->second.pendingNavigation.reset();
}

}  // namespace qiv
