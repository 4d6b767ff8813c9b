#include "BrowserFeature/Session/BrowserTabController.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "DomainKit/Browser/BrowserPageZoom.h"
#include "DomainKit/Browser/BrowserTabsError.h"

#include <cmath>

namespace qiv {

BrowserTabController::BrowserTabController(std::string tabID, BrowserTabHost& host, BrowserWebPageFactory& factory,
                                           BrowserLibrary& library, const Clock& clock, Sleeper& sleeper)
    : id_(std::move(tabID)),
      host_(host),
      factory_(factory),
      library_(library),
      clock_(clock),
      values_([this] { host_.tabValuesChanged(); }),
      documentThrottle_(sleeper, documentChangeInterval) {}

BrowserTabController::~BrowserTabController() {
    pageLifetime_.reset();
    if (page_) page_->tearDown();
}

bool BrowserTabController::isCrashed() const {
    const auto& error = values_->runtime.error;
    return error && error->kind() == BrowserPageError::Kind::Crashed;
}

bool BrowserTabController::holdsBackAForm() const {
    const auto& error = values_->runtime.error;
    return error && error->kind() == BrowserPageError::Kind::FormNotResubmitted;
}

bool BrowserTabController::makePage(const QUrl& url) {
    if (page_ && prepared_) {
        prepared_ = false;
        page_->load(url);
        host_.tabPagesChanged();
        return true;
    }
    if (page_) return false;
    pageLifetime_ = std::make_unique<LifetimeGuard>();
    page_ = factory_.makePage(id_, BrowserWebPageEventsLink(this, pageLifetime_->watch()));
    auto& page = *page_;
    if (values_->zoomLevel) page.setZoom(*values_->zoomLevel);
    changeRuntime([](BrowserTabRuntime& runtime) {
        runtime.committedURL.reset();
        runtime.pendingNavigation.reset();
    });
    const auto saved = std::exchange(savedState_, std::nullopt);
    if (!saved || !page.restoreInteractionState(*saved)) page.load(url);
    host_.tabPagesChanged();
    return true;
}

bool BrowserTabController::preparePage() {
    if (page_) return false;
    pageLifetime_ = std::make_unique<LifetimeGuard>();
    page_ = factory_.makePage(id_, BrowserWebPageEventsLink(this, pageLifetime_->watch()));
    prepared_ = true;
    if (values_->zoomLevel) page_->setZoom(*values_->zoomLevel);
    host_.tabPagesChanged();
    return true;
}

void BrowserTabController::evict() {
    documentThrottle_.flush();
    // A page made ahead has nothing to keep.
    if (page_ && !prepared_) {
        if (auto saved = page_->saveInteractionState()) savedState_ = std::move(*saved);
    }
    tearDownPage();
}

void BrowserTabController::tearDownPage() {
    documentThrottle_.drop();
    documentChanges_ = {};
    host_.releaseLivePage(id_);
    if (!page_) return;
    prepared_ = false;
    // Its link ends first: nothing the page still sends arrives here.
    pageLifetime_.reset();
    const auto page = std::move(page_);
    changeRuntime([](BrowserTabRuntime& runtime) {
        runtime.pendingNavigation.reset();
        runtime.committedURL.reset();
    });
    page->tearDown();
    host_.tabPagesChanged();
}

void BrowserTabController::forgetPage() {
    tearDownPage();
    savedState_.reset();
    pageCanGoBack_ = false;
    changeRuntime([](BrowserTabRuntime& runtime) { runtime = BrowserTabRuntime{}; });
}

void BrowserTabController::retire() {
    tearDownPage();
    dropSearchModel();
}

void BrowserTabController::showInternalPage(std::optional<BrowserInternalPage> page) {
    values_.mutate([&](Values& values) { values.internalPage = page; });
}

void BrowserTabController::setZoom(double factor) {
    const bool actualSize = std::abs(factor - BrowserPageZoom::actualSize) < 0.001;
    values_.mutate([&](Values& values) { values.zoomLevel = actualSize ? std::nullopt : std::optional(factor); });
    if (page_) page_->setZoom(actualSize ? BrowserPageZoom::actualSize : factor);
}

void BrowserTabController::dropSearchModel() {
    if (!search_) return;
    search_->clear();
    search_.reset();
}

// Navigation.

bool BrowserTabController::navigate(const QUrl& url, BrowserTabKind kind) {
    resetCrashes();
    dropSearchModel();
    showInternalPage(std::nullopt);
    if (page_ && values_->runtime.committedURL) {
        // The tab record follows when the page commits.
        changeRuntime([&](BrowserTabRuntime& runtime) {
            runtime.pendingNavigation = BrowserPendingNavigation{url, kind};
        });
        page_->load(url);
        return true;
    }
    const auto tab = host_.tabRecord(id_);
    if (!tab || !host_.rewriteTab(*tab, {.kind = kind, .url = std::optional<QUrl>(url), .title = ""})) return false;
    changeRuntime([](BrowserTabRuntime& runtime) {
        runtime.error.reset();
        runtime.pendingNavigation.reset();
    });
    if (page_ && !prepared_) {
        page_->load(url);
    } else {
        savedState_.reset();
        // A page made ahead loads the address there, and joins the live pages.
        host_.ensureActivePage();
    }
    return true;
}

void BrowserTabController::reload(bool bypassCache) {
    const auto tab = host_.tabRecord(id_);
    if (!tab || !tab->url) return;
    // The form is never sent again without the user's yes.
    if (holdsBackAForm()) {
        requestResubmitAfterRestore();
        return;
    }
    changeRuntime([](BrowserTabRuntime& runtime) { runtime.pendingNavigation.reset(); });
    if (!values_->runtime.error) {
        if (page_) bypassCache ? page_->reloadBypassingCache() : page_->reload();
        return;
    }
    // A retry: the next crash is again rebuilt once by itself.
    resetCrashes();
    if (page_) {
        // The error stays until the page commits.
        page_->load(*tab->url);
        return;
    }
    changeRuntime([](BrowserTabRuntime& runtime) { runtime.error.reset(); });
    host_.ensureActivePage();
}

void BrowserTabController::requestResubmitAfterRestore() {
    if (!holdsBackAForm() || !page_) return;
    host_.askFormConfirmation(BrowserFormPrompt{id_, BrowserFormPromptKind::Resubmission, true});
}

void BrowserTabController::stopLoading() {
    discardPendingNavigation();
    if (page_) page_->stopLoading();
}

void BrowserTabController::goBack() {
    if (!values_->runtime.canGoBack) return;
    discardPendingNavigation();
    if (showsErrorOverDocument(values_->runtime)) {
        leaveErrorPage();
        return;
    }
    if (page_) page_->goBack();
}

bool BrowserTabController::showsErrorOverDocument(const BrowserTabRuntime& runtime) const {
    if (!page_ || !runtime.committedURL || !runtime.error) return false;
    const auto kind = runtime.error->kind();
    return kind == BrowserPageError::Kind::LoadFailed || kind == BrowserPageError::Kind::Certificate;
}

void BrowserTabController::leaveErrorPage() {
    BrowserTabHost::Change change(host_);
    const QUrl document = *values_->runtime.committedURL;
    changeRuntime([](BrowserTabRuntime& runtime) { runtime.error.reset(); });
    // The page under the error is shown again, and the tab names it again.
    const auto tab = host_.tabRecord(id_);
    if (!tab || tab->url == document) return;
    const auto kind = host_.searchTemplate().query(document) ? BrowserTabKind::SearchResults : BrowserTabKind::Web;
    host_.rewriteTab(*tab, {.kind = kind, .url = std::optional<QUrl>(document), .title = tab->title});
}

void BrowserTabController::goForward() {
    if (!values_->runtime.canGoForward) return;
    discardPendingNavigation();
    if (page_) page_->goForward();
}

void BrowserTabController::discardPendingNavigation() {
    changeRuntime([](BrowserTabRuntime& runtime) { runtime.pendingNavigation.reset(); });
}

void BrowserTabController::answerFormPrompt(const BrowserFormPrompt& prompt, bool confirmed) {
    if (!page_) return;
    if (!confirmed) {
        // After a restore nothing waits in the page: it keeps showing its error.
        if (!prompt.afterRestore) page_->performFormAction(BrowserFormAction::cancelPending());
        return;
    }
    if (prompt.afterRestore) {
        changeRuntime([](BrowserTabRuntime& runtime) { runtime.error.reset(); });
        page_->performFormAction(BrowserFormAction::resubmitCurrent());
    } else {
        page_->performFormAction(BrowserFormAction::confirmPending());
    }
}

void BrowserTabController::reopenWithoutResubmitting() {
    const auto tab = host_.tabRecord(id_);
    if (!tab || !tab->url || !holdsBackAForm() || !page_) return;
    changeRuntime([](BrowserTabRuntime& runtime) { runtime.error.reset(); });
    page_->performFormAction(BrowserFormAction::reopenWithoutResubmitting(*tab->url));
}

// The page's reports.

void BrowserTabController::pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update) {
    if (tabID != id_) return;
    BrowserTabHost::Change change(host_);
    pageCanGoBack_ = update.canGoBack;
    const bool loadEnded = values_->runtime.isLoading && !update.isLoading;
    // Progress arrives many times a second; an unchanged runtime announces nothing.
    changeRuntime([&](BrowserTabRuntime& runtime) {
        runtime.progress = update.progress;
        runtime.isLoading = update.isLoading;
        runtime.canGoForward = update.canGoForward;
    });
    // An empty title never overwrites a known one. While a change waits, the
    // latest title replaces it uncleaned: a page renaming itself thousands of
    // times a second is cleaned once per interval, not once per report.
    if (!BrowserAddressDisplay::cleansToEmpty(update.title)) {
        bool known = false;
        if (!documentChanges_.title && !documentChanges_.sameDocumentURL) {
            const auto tab = host_.tabRecord(id_);
            known = !tab || BrowserAddressDisplay::cleanTitle(update.title) == tab->title;
        }
        if (!known) {
            documentChanges_.title = update.title;
            documentThrottle_.submit([this] { applyDocumentChanges(); });
        }
    }
    // What the document shows when its load ends is shown without waiting.
    if (loadEnded) documentThrottle_.flush();
}

void BrowserTabController::applyDocumentChanges() {
    DocumentChanges changes = std::exchange(documentChanges_, {});
    BrowserTabHost::Change change(host_);
    if (changes.sameDocumentURL) {
        const QUrl& url = *changes.sameDocumentURL;
        changeRuntime([&](BrowserTabRuntime& runtime) {
            runtime.pendingNavigation.reset();
            // The error stays: the document did not change.
            runtime.committedURL = url;
        });
        adoptCommittedURL(url, true, std::nullopt);
    }
    if (!changes.title) return;
    const auto tab = host_.tabRecord(id_);
    if (!tab) return;
    const std::string title = BrowserAddressDisplay::cleanTitle(*changes.title);
    if (title == tab->title) return;
    if (!host_.rewriteTab(*tab, {.title = title})) return;
    if (tab->scope() == BrowserScope::Normal && tab->url) library_.updateTitle(title, *tab->url);
}

void BrowserTabController::pageDidCommit(const std::string& tabID, const QUrl& url) {
    if (tabID != id_) return;
    BrowserTabHost::Change change(host_);
    // What the page reported of the document it leaves belongs to that
    // document; the new document's first title shows at once.
    documentThrottle_.restart();
    std::optional<BrowserTabKind> requestedKind;
    if (const auto& pending = values_->runtime.pendingNavigation) requestedKind = pending->kind;
    changeRuntime([&](BrowserTabRuntime& runtime) {
        runtime.error.reset();
        runtime.pendingNavigation.reset();
        if (BrowserTab::isWebURL(url)) runtime.committedURL = url;
    });
    adoptCommittedURL(url, false, requestedKind);
}

void BrowserTabController::pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url) {
    if (tabID != id_ || !BrowserTab::isWebURL(url)) return;
    documentChanges_.sameDocumentURL = url;
    documentThrottle_.submit([this] { applyDocumentChanges(); });
}

void BrowserTabController::adoptCommittedURL(const QUrl& url, bool sameDocument,
                                             std::optional<BrowserTabKind> requestedKind) {
    if (!BrowserTab::isWebURL(url)) return;
    const auto tab = host_.tabRecord(id_);
    if (!tab) return;
    const auto kind = requestedKind.value_or(tab->kind);
    // A results page only while the engine in effect still reads a query in it.
    const auto newKind = kind == BrowserTabKind::SearchResults && host_.searchTemplate().query(url)
                             ? BrowserTabKind::SearchResults
                             : BrowserTabKind::Web;
    // A new document's title arrives later, through an update.
    const std::string title = sameDocument || tab->url == url ? tab->title : std::string();
    if (tab->url != url || newKind != tab->kind)
        host_.rewriteTab(*tab, {.kind = newKind, .url = std::optional<QUrl>(url), .title = title});
    // A reload of the same address counts as a visit too.
    if (tab->scope() == BrowserScope::Normal) library_.recordVisit(url, title, clock_.now());
}

void BrowserTabController::pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end) {
    if (tabID != id_ || !values_->runtime.pendingNavigation) return;
    BrowserTabHost::Change change(host_);
    auto next = values_->runtime;
    const auto pending = *next.pendingNavigation;
    next.pendingNavigation.reset();
    if (end.kind == BrowserUserNavigationEnd::Kind::Failed) {
        if (const auto tab = host_.tabRecord(id_)) {
            // The tab and the address field show the address that failed.
            const QUrl address = end.url && BrowserTab::isWebURL(*end.url) ? *end.url : pending.url;
            const auto kind =
                pending.kind == BrowserTabKind::SearchResults ? BrowserTabKind::SearchResults : BrowserTabKind::Web;
            host_.rewriteTab(*tab, {.kind = kind, .url = std::optional<QUrl>(address), .title = ""});
            // The committed document stays what it was: it is still under the error.
        }
    }
    changeRuntime([&](BrowserTabRuntime& runtime) { runtime = next; });
}

void BrowserTabController::pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind) {
    if (tabID != id_) return;
    if (host_.isActiveTab(id_)) {
        host_.askFormConfirmation(BrowserFormPrompt{id_, kind, false});
        return;
    }
    // Only the tab in front may ask; any other is refused at once.
    if (page_) page_->performFormAction(BrowserFormAction::cancelPending());
}

void BrowserTabController::pageDidNotSendForm(const std::string& tabID) {
    // Told where the user said yes: the tab in front.
    if (tabID != id_ || !host_.isActiveTab(id_)) return;
    host_.tellFormNotSent();
}

void BrowserTabController::pageBlockedResubmissionDuringRestore(const std::string& tabID) {
    if (tabID != id_) return;
    const auto tab = host_.tabRecord(id_);
    changeRuntime([&](BrowserTabRuntime& runtime) {
        runtime.error = BrowserPageError::formNotResubmitted(tab ? tab->url : std::nullopt);
        runtime.isLoading = false;
    });
}

void BrowserTabController::pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background) {
    if (tabID != id_ || !BrowserTab::isWebURL(url)) return;
    host_.openFromPage(id_, url, background);
}

void BrowserTabController::pageRequestsExternalOpen(const std::string& tabID, const QUrl& url) {
    if (tabID != id_ || !host_.isActiveTab(id_)) return;
    host_.askExternalOpen(url);
}

void BrowserTabController::pageDidFail(const std::string& tabID, const BrowserPageError& error) {
    if (tabID != id_) return;
    changeRuntime([&](BrowserTabRuntime& runtime) {
        runtime.error = error;
        runtime.isLoading = false;
        // The committed document, if any, stays under the error page: the
        // error names the address that failed, the security verdict follows
        // the document.
    });
}

void BrowserTabController::pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>&) {
    if (tabID != id_ || host_.isEnded()) return;
    BrowserTabHost::Change change(host_);
    const auto tab = host_.tabRecord(id_);
    if (!tab) return;
    discardPendingNavigation();
    // A tab that already shows a page keeps it.
    if (values_->runtime.committedURL || !tab->url) return;

    // The tab was opened only for the download: it becomes blank again.
    const BrowserTab::Changes blank{
        .kind = BrowserTabKind::NewTab, .url = std::optional<std::optional<QUrl>>(std::in_place), .title = ""};
    try {
        (void)tab->updating(blank);
    } catch (const BrowserTabsError&) {
        return;
    }
    // The reporting page goes here, while it reports.
    forgetPage();
    host_.rewriteTab(*tab, blank);
}

void BrowserTabController::pageContentProcessDidTerminate(const std::string& tabID) {
    // Compared before the reporting page, which may hold the id it gave, goes below.
    if (tabID != id_) return;
    BrowserTabHost::Change change(host_);
    const int count = ++crashCount_;
    std::optional<BrowserPageInteractionState> saved;
    if (page_) saved = page_->saveInteractionState();
    // Without a live page this only gives back its place among the live pages.
    tearDownPage();
    if (saved) savedState_ = std::move(*saved);

    if (!host_.isActiveTab(id_)) {
        // Rebuilt when the tab is next selected, with a fresh allowance.
        resetCrashes();
        return;
    }
    if (count == 1) {
        // One automatic rebuild per tab.
        host_.ensureActivePage();
        return;
    }
    const auto tab = host_.tabRecord(id_);
    changeRuntime(
        [&](BrowserTabRuntime& runtime) { runtime.error = BrowserPageError::crashed(tab ? tab->url : std::nullopt); });
}

void BrowserTabController::pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command) {
    if (tabID != id_ || !host_.isActiveTab(id_)) return;
    host_.performFindCommand(command);
}

}  // namespace qiv
