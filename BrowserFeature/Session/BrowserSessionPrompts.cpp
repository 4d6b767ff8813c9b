// Answering what pages asked for and the window's small tools: focus, find,
// the external-application and form prompts, notices, and giving memory back.
#include "BrowserFeature/Session/BrowserSession.h"

#include <set>

namespace qiv {

namespace {

// Searches are never cancelled: an answer is applied only while the query it
// was asked for is still the one in the find bar.
QCoro::Task<void> awaitFind(BrowserSession* session, LifetimeGuard::Watch alive,
                            std::shared_ptr<QCoro::Task<bool>> search, QString query,
                            void (BrowserSession::*answer)(const QString&, bool)) {
    const bool found = co_await std::move(*search);
    if (!alive) co_return;
    (session->*answer)(query, found);
}

}  // namespace

void BrowserSession::focusLocation() {
    requestFocus(showsHomePage() ? BrowserFocusRequest::Target::HomeSearch : BrowserFocusRequest::Target::AddressBar);
}

void BrowserSession::showDownloads() {
    openInternalPage(BrowserInternalPage::Downloads);
}

void BrowserSession::showFind() {
    const auto id = activeTabID();
    if (!id || !pages_.contains(*id)) return;
    Change change(*this);
    state_.find.isVisible = true;
    requestFocus(BrowserFocusRequest::Target::FindField);
}

void BrowserSession::updateFindQuery(const QString& text) {
    Change change(*this);
    state_.find.query = text;
    if (text.isEmpty()) {
        state_.find.result = BrowserFindResult::None;
        if (auto* page = activePage()) page->clearFind();
        return;
    }
    runFind(false);
}

void BrowserSession::runFind(bool backwards) {
    if (state_.find.query.isEmpty()) return;
    auto* page = activePage();
    if (!page) return;
    const auto query = state_.find.query;
    // Asked now, while the page surely lives; only the answer is awaited later.
    auto search = std::make_shared<QCoro::Task<bool>>(page->find(query, backwards));
    spawn([this, alive = lifetime_.watch(), search, query] {
        return awaitFind(this, alive, search, query, &BrowserSession::applyFindAnswer);
    }, this);
}

void BrowserSession::applyFindAnswer(const QString& query, bool found) {
    if (state_.find.query != query) return;
    Change change(*this);
    state_.find.result = found ? BrowserFindResult::Found : BrowserFindResult::NotFound;
}

void BrowserSession::confirmExternalOpen() {
    if (!state_.pendingExternalURL) return;
    Change change(*this);
    const auto url = *state_.pendingExternalURL;
    // Closes the prompt; the name is left until the next request replaces it.
    state_.pendingExternalURL.reset();
    if (!openExternal_ || !openExternal_(url)) showNotice(QStringLiteral("没有可打开此链接的应用"));
}

void BrowserSession::cancelExternalOpen() {
    if (!state_.pendingExternalURL) return;
    Change change(*this);
    state_.pendingExternalURL.reset();
}

void BrowserSession::confirmFormPrompt() {
    if (!state_.pendingFormPrompt) return;
    Change change(*this);
    const auto prompt = *state_.pendingFormPrompt;
    state_.pendingFormPrompt.reset();
    const auto page = pages_.find(prompt.tabID);
    if (page == pages_.end()) return;
    if (prompt.afterRestore) {
        state_.runtimes[prompt.tabID].error.reset();
        page->second->performFormAction(BrowserFormAction::resubmitCurrent());
    } else {
        page->second->performFormAction(BrowserFormAction::confirmPending());
    }
}

void BrowserSession::cancelFormPrompt() {
    if (!state_.pendingFormPrompt) return;
    Change change(*this);
    const auto prompt = *state_.pendingFormPrompt;
    state_.pendingFormPrompt.reset();
    // After a restore nothing waits in the page: it keeps showing its error.
    if (prompt.afterRestore) return;
    if (const auto page = pages_.find(prompt.tabID); page != pages_.end())
        page->second->performFormAction(BrowserFormAction::cancelPending());
}

void BrowserSession::reopenWithoutResubmitting() {
    const auto tab = activeTab();
    if (!tab || !tab->url) return;
    const auto found = state_.runtimes.find(tab->id());
    if (found == state_.runtimes.end() || !found->second.error ||
        found->second.error->kind() != BrowserPageError::Kind::FormNotResubmitted)
        return;
    const auto page = pages_.find(tab->id());
    if (page == pages_.end()) return;
    Change change(*this);
    found->second.error.reset();
    page->second->performFormAction(BrowserFormAction::reopenWithoutResubmitting(*tab->url));
}

void BrowserSession::dismissNotice(int noticeID) {
    // A timer of a notice already replaced leaves the newer one alone.
    if (!state_.notice || state_.notice->id != noticeID) return;
    Change change(*this);
    state_.notice.reset();
}

void BrowserSession::performNoticeAction(const BrowserNoticeAction& pressed) {
    // The caller may pass the shown notice's own action, which goes with it.
    const auto action = pressed;
    Change change(*this);
    state_.notice.reset();
    switch (action.kind) {
        case BrowserNoticeAction::Kind::OpenDownload:
            if (downloads_) downloads_->open(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::RetryDownload:
            if (downloads_) downloads_->retry(action.downloadID.toStdString());
            break;
        case BrowserNoticeAction::Kind::EditBookmark: editBookmark(action.url); break;
        case BrowserNoticeAction::Kind::UndoShortcutRemoval: undoShortcutRemoval(); break;
    }
}

void BrowserSession::showDownloadNotice(const BrowserDownloadNotice& notice) {
    std::optional<BrowserNoticeAction> action;
    if (notice.action) {
        const auto id = QString::fromStdString(notice.downloadID);
        action = *notice.action == BrowserDownloadNotice::Action::OpenDownload ? BrowserNoticeAction::openDownload(id)
                                                                               : BrowserNoticeAction::retryDownload(id);
    }
    showNotice(QString::fromStdString(notice.text), action);
}

void BrowserSession::reclaimMemory() {
    std::set<std::string> pinned;
    for (const auto& [id, page] : pages_)
        if (page->isMediaActive()) pinned.insert(id);
    evict(pool_.reclaimForMemoryPressure(activeTabID(), pinned).evicted);
}

}  // namespace qiv
