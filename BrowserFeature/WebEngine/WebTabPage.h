#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadRequest.h"
#include "BrowserFeature/PagePort/BrowserWebPage.h"
#include "BrowserFeature/PagePort/BrowserWebPageEvents.h"
#include "BrowserFeature/WebEngine/QivWebView.h"
#include "BrowserFeature/WebEngine/WebTabEnginePage.h"
#include "BrowserFeature/WebEngine/WebTabRequestInterceptor.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/HeapRelease.h"
#include "DomainKit/Browser/BrowserCommittedURLTracker.h"
#include "DomainKit/Browser/BrowserDownloadGate.h"
#include "DomainKit/Browser/BrowserNavigationPolicy.h"
#include "DomainKit/Browser/BrowserScope.h"
#include "DomainKit/Browser/BrowserUserGestureGate.h"
#include "DomainKit/Browser/BrowserUserNavigationTracker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineLoadingInfo>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrintDialog;
class QTimer;
class QWebChannel;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace qiv {

class ResourceChannel;

// The page of one browser tab on the Qt web engine: one QivWebView over one
// engine page of its scope's profile. It decides every navigation (schemes,
// forms, new windows), follows the navigations the session starts until they
// commit or end, reports load progress, commits and page errors, and carries
// out the session's commands. Main thread only. The engine gives no
// navigation objects: a load is matched to the session's navigation by its
// address. A main-frame navigation starts when the page allows it and commits
// when the engine moves the page's address to it (or, for the same address,
// when its load succeeds). Each finished web document gets the resource
// helper in the application's script world; its download requests come back
// over a web channel that only that world sees, and a valid one leaves as a
// public-resource download request.
class WebTabPage final : public QObject, public BrowserWebPage {
    Q_OBJECT
public:
    // Seconds on a monotonic clock, for the gates, the tracker and the watchdog.
    using SecondsClock = std::function<double()>;
    // Takes a valid request of the resource helper: a download without the
    // page's cookies, of the kind the helper named. Empty: no driver, and
    // requests are dropped.
    using ResourceDownloads = std::function<void(const BrowserDownloadRequest&)>;

    // The saved interaction state: a versioned form of the engine's history.
    static constexpr std::uint32_t interactionStateVersion = 1;

    WebTabPage(std::string tabID, BrowserWebPageEventsLink events, QWebEngineProfile* profile, BrowserScope scope,
               SecondsClock clock, std::shared_ptr<Sleeper> sleeper, ResourceDownloads resourceDownloads = {},
               std::shared_ptr<HeapRelease> heapRelease = {});
    ~WebTabPage() override;

    const std::string& tabID() const override { return tabID_; }
    QWidget* view() const override { return webView_.get(); }

    void load(const QUrl& url) override;
    void readyFirstLoad() override;
    void reload() override;
    void reloadBypassingCache() override;
    void stopLoading() override;
    void goBack() override;
    void goForward() override;

    std::optional<BrowserPageInteractionState> saveInteractionState() const override;
    bool restoreInteractionState(const BrowserPageInteractionState& state) override;

    QCoro::Task<bool> find(QString text, bool backwards) override;
    void clearFind() override;

    bool isMediaActive() const override;
    void performFormAction(const BrowserFormAction& action) override;

    double zoom() const override;
    void setZoom(double zoom) override;

    void printPage() override;
    QCoro::Task<std::optional<QByteArray>> pdfData() override;
    QCoro::Task<QString> translationText() override;

    void tearDown() override;

    QivWebView* webView() const { return webView_.get(); }
    // None once the factory released the profile under it.
    QWebEnginePage* enginePage() const { return enginePage_; }
    // The nonce of the document the helper was last put into; none before,
    // and from the next navigation's start.
    const std::optional<QString>& resourceNonce() const { return resourceNonce_; }

    // A failed load as the user sees it; none for a load that was aborted,
    // blocked by the browser or stopped, and for an HTTP status (the site's
    // own page shows it). `code` is the engine's error code (Chromium's
    // network errors, negative; the HTTP status in the status code domain).
    static std::optional<BrowserPageError> pageError(QWebEngineLoadingInfo::ErrorDomain domain, int code,
                                                     std::optional<QUrl> url);
    // The text of a failed load by the engine's network error code.
    static std::string reason(int code);

private:
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    bool decideMainFrameRequest(QWebEngineUrlRequestInfo& info);
    void newWindowRequested(QWebEngineNewWindowRequest& request);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void finishLoad();
    void provisionalStart(const QUrl& url);
    void commit();
    void provisionalFailure(const std::optional<BrowserPageError>& error, bool cancelled);
    void userInput(QivWebView::UserInput input);
    void urlDidChange(const QUrl& url);
    // Commits the address shown ahead of its commit once the engine's
    // history holds it.
    void commitAddressShownAhead();
    // The engine's last committed entry, or the one it goes back or forward to.
    bool historyIsAt(const QUrl& url) const;
    std::optional<WebTabEnginePage::DownloadOrigin> takeDownload(const QUrl& url);
    void titleDidChange(const QString& title);

    void sendHeldForm(const QUrl& url);
    void reportUpdate();
    void endUserNavigation(const BrowserUserNavigationEnd& end);
    void scheduleWatchdog();
    void startMediaPoll();
    void injectResourceHelper();
    void resourceRequested(const QString& text);
    std::optional<std::int64_t> userNavigationToken(const QUrl& url) const;
    std::optional<QUrl> currentURL() const;
    // Each report carries a copy: the receiver may tear this page down while
    // it handles the news.
    std::string reportedID() const { return tabID_; }

    struct PendingForm {
        BrowserFormPromptKind kind;
        QUrl url;
        BrowserNavigationPolicy::NavigationKind navigation;
    };

    std::string tabID_;
    BrowserWebPageEventsLink events_;
    BrowserScope scope_;
    SecondsClock clock_;
    std::shared_ptr<Sleeper> sleeper_;
    // Told of every title change: a page renaming itself in a loop leaves the
    // engine's freed messages in the C allocator's arenas.
    std::shared_ptr<HeapRelease> heapRelease_;
    // Outlives the engine page, which uses it.
    std::unique_ptr<WebTabRequestInterceptor> interceptor_;
    std::unique_ptr<QivWebView> webView_;
    // Deleted by the factory first when it releases the profile.
    QPointer<WebTabEnginePage> enginePage_;

    BrowserCommittedURLTracker tracker_;
    BrowserUserNavigationTracker userNavigation_;
    // The address each user navigation asked for, by token.
    std::vector<std::pair<std::int64_t, QUrl>> userNavigationObjects_;
    std::int64_t nextUserNavigationToken_ = 0;
    // The user navigation the load in flight belongs to, fixed at its start.
    std::optional<std::int64_t> loadToken_;
    bool isLoading_ = false;
    double progress_ = 0;
    std::optional<QString> lastObservedTitle_;
    // A page may rename itself thousands of times a second: the changes of one
    // event-loop turn make one report, of the latest title.
    QTimer* titleReport_;
    BrowserUserGestureGate gesture_;
    BrowserDownloadGate downloadGate_;
    bool mainFrameNavigationActivated_ = false;
    // The user asked for a load and nothing has committed since.
    bool userLoadAwaitingCommit_ = false;
    // The engine shows the address of a navigation it has started before
    // that navigation commits (a new page's first, as its answer is on its
    // way); its commit is read from the history later.
    std::optional<QUrl> shownAheadOfCommit_;
    CancelSource watchdog_;
    // The last poll found a video playing; sound alone the engine tells at once.
    bool isPlayingMedia_ = false;
    CancelSource mediaPoll_;
    bool isRestoring_ = false;
    bool userConfirmedForm_ = false;
    std::optional<QByteArray> lastRestoredState_;
    std::optional<PendingForm> pendingForm_;
    ResourceDownloads resourceDownloads_;
    // Children of this page; the channel does not own what it publishes.
    ResourceChannel* resourceChannel_;
    QWebChannel* webChannel_;
    std::optional<QString> resourceNonce_;
    std::optional<QUrl> resourceDocument_;
    // The print dialog while it is open; a child of the view, so it goes with it.
    QPointer<QPrintDialog> printDialog_;
    bool contentProcessEnded_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
