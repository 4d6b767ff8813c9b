#include "BrowserFeature/Session/BrowserLibraryPageModel.h"

#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

BrowserLibraryPageModel::BrowserLibraryPageModel(BrowserSession& session, QObject* parent)
    : QObject(parent), session_(session) {}

void BrowserLibraryPageModel::show(BrowserLibrarySection section) {
    state_.mutate([&](State& next) { next.section = section; });
}

QString BrowserLibraryPageModel::query() const {
    const auto found = state_->queries.find(state_->section);
    return found == state_->queries.end() ? QString() : found->second;
}

void BrowserLibraryPageModel::setQuery(const QString& query) {
    state_.mutate([&](State& next) { next.queries[next.section] = query; });
}

void BrowserLibraryPageModel::setConfirmingClearHistory(bool confirming) {
    state_.mutate([&](State& next) { next.confirmingClearHistory = confirming; });
}

void BrowserLibraryPageModel::open(const QUrl& url) {
    session_.open(url, std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    if (showBrowser_) showBrowser_();
}

void BrowserLibraryPageModel::openInBackground(const QUrl& url) {
    const auto before = session_.normalTabs().size();
    session_.open(url, std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, true);
    // A refused open (the tab limit, an address no tab takes) must not be
    // reported as opened; the limit notice stays.
    if (session_.normalTabs().size() > before) session_.notices().show(BrowserStrings::openedInBackground());
}

void BrowserLibraryPageModel::openInIncognito(const QUrl& url) {
    session_.openInIncognito(url);
}

void BrowserLibraryPageModel::editBookmark(const QUrl& url) {
    session_.sheets().editBookmark(url);
}

void BrowserLibraryPageModel::removeBookmark(const QUrl& url) {
    session_.sheets().removeBookmark(url);
}

void BrowserLibraryPageModel::removeHistory(const QUrl& url) {
    session_.library().removeHistory(url);
}

void BrowserLibraryPageModel::clearHistory() {
    session_.clearAllHistory();
    setConfirmingClearHistory(false);
}

void BrowserLibraryPageModel::presentClearData() {
    if (session_.scope() != BrowserScope::Normal) return;
    session_.sheets().presentClearData();
}

}  // namespace qiv
