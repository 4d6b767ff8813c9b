// Answering what pages asked for and the window's small tools: focus, find,
// the external-application and form prompts, notices, and giving memory back.
#include "BrowserFeature/Session/BrowserSession.h"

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

}  // namespace qiv
