#pragma once

#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"
#include "BrowserFeature/PagePort/BrowserWebPageFactory.h"
#include "BrowserFeature/Search/BrowserSearchModel.h"
#include "BrowserFeature/Session/BrowserTabHost.h"
#include "BrowserFeature/Session/BrowserTabRuntime.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Throttle.h"
#include "DomainKit/Browser/BrowserInternalPage.h"

#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The live side of one tab of a session: what its page reported (the
// runtime), the page itself while it is live, the page's interaction state
// while it is not, its crash count, its search model, the internal page it
// shows and its zoom. Its page reports here and nowhere else: each page is
// given a link that ends when that page is torn down, so a replaced or closed
// page reaches nobody. The tab's record stays in the session's ordered tabs
// and is read and rewritten through the host. Main thread only; the host,
// factory, library, clock and sleeper must outlive it. Destroying it tears its
// page down without telling the host.
//
// A page may change its title or its address within the document hundreds of
// times a second: those reach the tab record and the history at most once per
// `documentChangeInterval` (the first at once, then the latest of each
// interval); whatever is waiting is applied when the load ends and before a
// new document commits, whose first title again shows at once.
class BrowserTabController final : public BrowserWebPageEvents {
public:
    // The values a view reads of the tab.
    struct Values {
        BrowserTabRuntime runtime;
        // Shown instead of a web page.
        std::optional<BrowserInternalPage> internalPage;
        // Never 1.0: a tab without one shows actual size.
        std::optional<double> zoomLevel;

        bool operator==(const Values&) const = default;
    };

    static constexpr Nanoseconds documentChangeInterval = std::chrono::milliseconds(100);

    BrowserTabController(std::string tabID, BrowserTabHost& host, BrowserWebPageFactory& factory,
                         BrowserLibrary& library, const Clock& clock, Sleeper& sleeper);
    ~BrowserTabController() override;
    BrowserTabController(const BrowserTabController&) = delete;
    BrowserTabController& operator=(const BrowserTabController&) = delete;

    const std::string& id() const { return id_; }
    const Values& values() const { return values_.get(); }
    const BrowserTabRuntime& runtime() const { return values_->runtime; }
    std::optional<BrowserInternalPage> internalPage() const { return values_->internalPage; }
    BrowserWebPage* page() const { return page_.get(); }
    bool isCrashed() const;
    bool isMediaActive() const { return page_ && page_->isMediaActive(); }
    // The live page was given an address and has neither committed a
    // document nor failed yet: its interaction state holds nothing of it.
    bool isFirstDocumentLoading() const {
        return page_ && !prepared_ && !values_->runtime.committedURL && !values_->runtime.error;
    }

    // Makes the page and loads `url` into it, or restores the interaction
    // state kept for it; a page made ahead loads `url`. False when a page
    // that had an address was live already.
    bool makePage(const QUrl& url);
    // Makes the page of a tab without an address ahead of its first one, so
    // that its view is ready when the address comes; it loads nothing. False
    // when a page was live already.
    bool preparePage();
    // Whether the live page was made ahead and has loaded nothing yet.
    bool isPagePrepared() const { return page_ && prepared_; }
    // Keeps the page's interaction state for its next page, then tears it down.
    void evict();
    // Without a live page this only gives back its place among the live pages.
    void tearDownPage();
    // Tears the page down and forgets everything it reported and kept.
    void forgetPage();
    // Tears the page down and clears the search model: the tab is closing.
    void retire();

    void showInternalPage(std::optional<BrowserInternalPage> page);
    // Applied to the live page as given; 1.0 is kept as no zoom.
    void setZoom(double factor);
    // The next crash is again rebuilt once by itself.
    void resetCrashes() { crashCount_ = 0; }

    BrowserSearchModel* searchModel() const { return search_.get(); }
    void setSearchModel(std::unique_ptr<BrowserSearchModel> model) { search_ = std::move(model); }
    // Cleared first, for views that still hold it.
    void dropSearchModel();

    // Putting an address into this tab; the record follows when the page commits.
    // False when the tab rules refuse the address; the tab then stays as it was.
    bool navigate(const QUrl& url, BrowserTabKind kind);
    void reload(bool bypassCache = false);
    void requestResubmitAfterRestore();
    void stopLoading();
    void goBack();
    void goForward();
    // Answers to a form prompt this tab's page raised.
    void answerFormPrompt(const BrowserFormPrompt& prompt, bool confirmed);
    void reopenWithoutResubmitting();

    // The reports of this tab's page. A report tagged with another tab's id is dropped.
    void pageDidUpdate(const std::string& tabID, const BrowserPageUpdate& update) override;
    void pageUserNavigationDidEnd(const std::string& tabID, const BrowserUserNavigationEnd& end) override;
    void pageDidCommit(const std::string& tabID, const QUrl& url) override;
    void pageDidChangeSameDocumentURL(const std::string& tabID, const QUrl& url) override;
    void pageRequestsFormConfirmation(const std::string& tabID, BrowserFormPromptKind kind) override;
    void pageDidNotSendForm(const std::string& tabID) override;
    void pageBlockedResubmissionDuringRestore(const std::string& tabID) override;
    void pageRequestsNewTab(const std::string& tabID, const QUrl& url, bool background) override;
    void pageRequestsExternalOpen(const std::string& tabID, const QUrl& url) override;
    void pageDidFail(const std::string& tabID, const BrowserPageError& error) override;
    void pageDidTurnNavigationIntoDownload(const std::string& tabID, const std::optional<QUrl>& url) override;
    void pageContentProcessDidTerminate(const std::string& tabID) override;
    void pageDidReceiveFindCommand(const std::string& tabID, BrowserFindCommand command) override;

private:
    // Back is open while the page has a back list, and while an error page
    // covers a document the page committed (back leaves the error page).
    template <class Change>
    void changeRuntime(Change&& change) {
        values_.mutate([&](Values& values) {
            change(values.runtime);
            values.runtime.canGoBack = pageCanGoBack_ || showsErrorOverDocument(values.runtime);
        });
    }
    bool showsErrorOverDocument(const BrowserTabRuntime& runtime) const;
    void leaveErrorPage();
    void discardPendingNavigation();
    void adoptCommittedURL(const QUrl& url, bool sameDocument, std::optional<BrowserTabKind> requestedKind);
    void applyDocumentChanges();
    bool holdsBackAForm() const;

    const std::string id_;
    BrowserTabHost& host_;
    BrowserWebPageFactory& factory_;
    BrowserLibrary& library_;
    const Clock& clock_;
    AnnouncedState<Values> values_;
    std::unique_ptr<BrowserWebPage> page_;
    // Ends with the page it was made for, so a torn-down page reports to nobody.
    std::unique_ptr<LifetimeGuard> pageLifetime_;
    std::optional<BrowserPageInteractionState> savedState_;
    int crashCount_ = 0;
    bool prepared_ = false;
    // The page's own back list is not empty, as it last reported.
    bool pageCanGoBack_ = false;
    std::unique_ptr<BrowserSearchModel> search_;
    // The latest title and same-document address the page reported that the
    // tab has not taken yet.
    struct DocumentChanges {
        // As the page reported it, with text once cleaned.
        std::optional<std::string> title;
        std::optional<QUrl> sameDocumentURL;
    };
    DocumentChanges documentChanges_;
    Throttle documentThrottle_;
};

}  // namespace qiv
