#include "BrowserFeature/WebEngine/WebTabPage.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/WebEngine/BrowserResourceRequest.h"
#include "BrowserFeature/WebEngine/FormSubmissionScript.h"
#include "BrowserFeature/WebEngine/ResourceChannel.h"
#include "BrowserFeature/WebEngine/ResourceHelperScript.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "CoreKit/Async/OneShot.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Log.h"
#include "DomainKit/Browser/BrowserTab.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QDataStream>
#include <QtCore/QIODevice>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtWebChannel/QWebChannel>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWebEngineCore/QWebEngineFindTextResult>
#include <QtWebEngineCore/QWebEngineHistory>
#include <QtWebEngineCore/QWebEngineNewWindowRequest>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>

#include <algorithm>
#include <array>

namespace qiv {

namespace {

const QLoggingCategory& navigationLog() { return Log::logger("navigation"); }

constexpr std::uint32_t interactionStateMagic = 0x51495648;  // "QIVH"

// Chromium's network errors the user is told about in words of their own.
struct ReasonEntry {
    int code;
    QString (*text)();
};
constexpr std::array<ReasonEntry, 14> reasons{{
    {-29, &BrowserStrings::pageErrorNeedsSecureConnection},  // CLEARTEXT_NOT_PERMITTED
    {-106, &BrowserStrings::pageErrorOffline},               // INTERNET_DISCONNECTED
    {-105, &BrowserStrings::pageErrorHostNotFound},          // NAME_NOT_RESOLVED
    {-137, &BrowserStrings::pageErrorHostNotFound},          // NAME_RESOLUTION_FAILED
    {-100, &BrowserStrings::pageErrorConnectionLost},        // CONNECTION_CLOSED
    {-101, &BrowserStrings::pageErrorConnectionLost},        // CONNECTION_RESET
    {-103, &BrowserStrings::pageErrorConnectionLost},        // CONNECTION_ABORTED
    {-21, &BrowserStrings::pageErrorConnectionLost},         // NETWORK_CHANGED
    {-102, &BrowserStrings::pageErrorCannotConnect},         // CONNECTION_REFUSED
    {-104, &BrowserStrings::pageErrorCannotConnect},         // CONNECTION_FAILED
    {-109, &BrowserStrings::pageErrorCannotConnect},         // ADDRESS_UNREACHABLE
    {-7, &BrowserStrings::pageErrorTimedOut},                // TIMED_OUT
    {-118, &BrowserStrings::pageErrorTimedOut},              // CONNECTION_TIMED_OUT
    {-324, &BrowserStrings::pageErrorConnectionLost},        // EMPTY_RESPONSE
}};

// ABORTED (a stop, or a load replaced by another) and BLOCKED_BY_CLIENT (a
// request the browser itself held back) are no page errors.
bool isIgnored(int code) { return code == -3 || code == -20; }

// Certificate errors (-200 to -299) and the failed secure handshakes.
bool isCertificateError(int code) {
    return (code <= -200 && code >= -299) || code == -107 || code == -110 || code == -113 || code == -117;
}

BrowserNavigationPolicy::NavigationKind navigationKind(QWebEnginePage::NavigationType type) {
    using Kind = BrowserNavigationPolicy::NavigationKind;
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return Kind::LinkActivated;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return Kind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return Kind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return Kind::Reload;
    default:
        // Typed, Redirect and Other.
        return Kind::Other;
    }
}

void logExternalWithoutGesture(const QUrl& url) {
    qCInfo(navigationLog()).noquote() << QStringLiteral("已拦截无用户手势的外部协议跳转：%1").arg(url.scheme().toLower());
}

const QString translationScript = QStringLiteral(
    "(() => {"
    " const s = window.getSelection();"
    " let t = s ? s.toString().trim() : '';"
    " if (!t) t = document.body ? document.body.innerText : '';"
    " return Array.from(t).slice(0, 6000).join('');"
    "})()");

// Muted or silent video is not heard, so the page looks for it every 5 s. Run
// in the application's world: the page's own scripts cannot answer for it.
constexpr double mediaPollSeconds = 5.0;
const QString playingVideoScript = QStringLiteral(
    "Array.from(document.querySelectorAll('video'))"
    ".some(v => !v.paused && !v.ended && v.readyState >= 2)");

}  // namespace

WebTabPage::WebTabPage(std::string tabID, BrowserWebPageEventsLink events, QWebEngineProfile* profile,
                       BrowserScope scope, SecondsClock clock, std::shared_ptr<Sleeper> sleeper,
                       ResourceDownloads resourceDownloads, std::shared_ptr<HeapRelease> heapRelease)
    : tabID_(std::move(tabID)),
      events_(std::move(events)),
      scope_(scope),
      clock_(std::move(clock)),
      sleeper_(std::move(sleeper)),
      heapRelease_(std::move(heapRelease)),
      interceptor_(std::make_unique<WebTabRequestInterceptor>(
          [this](QWebEngineUrlRequestInfo& info) { return decideMainFrameRequest(info); })),
      webView_(std::make_unique<QivWebView>()),
      enginePage_(new WebTabEnginePage(profile, clock_)),
      titleReport_(new QTimer(this)),
      resourceDownloads_(std::move(resourceDownloads)),
      resourceChannel_(new ResourceChannel([this](const QString& text) { resourceRequested(text); }, this)),
      webChannel_(new QWebChannel(this)) {
    titleReport_->setSingleShot(true);
    titleReport_->setInterval(0);
    connect(titleReport_, &QTimer::timeout, this, &WebTabPage::reportUpdate);
    webView_->setPage(enginePage_);
    // Published in the application's world only: no script of the document
    // sees the channel's transport.
    webChannel_->registerObject(QString::fromLatin1(ResourceChannel::channelName), resourceChannel_);
    enginePage_->setWebChannel(webChannel_, QWebEngineScript::ApplicationWorld);
    enginePage_->setUrlRequestInterceptor(interceptor_.get());
    // Notes each form the top-level document sends, so that one held back
    // for the user can go later exactly as the page sent it.
    QWebEngineScript formRecorder;
    formRecorder.setName(QStringLiteral("qiv-form-submission"));
    formRecorder.setSourceCode(FormSubmissionScript::recorder());
    formRecorder.setInjectionPoint(QWebEngineScript::DocumentCreation);
    formRecorder.setWorldId(QWebEngineScript::ApplicationWorld);
    formRecorder.setRunsOnSubFrames(false);
    enginePage_->scripts().insert(formRecorder);
    enginePage_->decide = [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return decideNavigation(url, type, isMainFrame);
    };
    enginePage_->takeDownload = [this](const QUrl& url) { return takeDownload(url); };
    webView_->onFindCommand = [this](BrowserFindCommand command) {
        if (auto* events = events_.get()) events->pageDidReceiveFindCommand(reportedID(), command);
    };
    webView_->onUserInput = [this](QivWebView::UserInput input) { userInput(input); };

    // The page observes its engine page; the connections end with this object.
    connect(enginePage_, &QWebEnginePage::urlChanged, this, &WebTabPage::urlDidChange);
    connect(enginePage_, &QWebEnginePage::titleChanged, this, &WebTabPage::titleDidChange);
    connect(enginePage_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        commitAddressShownAhead();
        progress_ = percent / 100.0;
        reportUpdate();
    });
    connect(enginePage_, &QWebEnginePage::loadingChanged, this, &WebTabPage::loadingChanged);
    connect(enginePage_, &QWebEnginePage::newWindowRequested, this, &WebTabPage::newWindowRequested);
    // Told on a later turn: the session tears the page down when it hears
    // it, and the engine still uses the page after the signal returns.
    connect(enginePage_, &QWebEnginePage::renderProcessTerminated, this, [this] { contentProcessEnded_ = true; });
    connect(
        enginePage_, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            if (auto* events = events_.get()) events->pageContentProcessDidTerminate(reportedID());
        },
        Qt::QueuedConnection);
    startMediaPoll();
}

WebTabPage::~WebTabPage() {
    lifetime_.end();
    watchdog_.cancel();
    mediaPoll_.cancel();
    resourceChannel_->close();
    // The view lets go of the page before the page goes; a box of the page
    // goes with the view.
    webView_.reset();
    if (enginePage_) {
        // What the engine page uses goes with it, after it: it may outlive
        // this object while the engine returns from the box's call.
        interceptor_->clear();
        interceptor_.release()->setParent(enginePage_);
        webChannel_->setParent(enginePage_);
        enginePage_->release();
    }
}

std::optional<QUrl> WebTabPage::currentURL() const {
    if (!enginePage_) return std::nullopt;
    const QUrl url = enginePage_->url();
    if (url.isEmpty()) return std::nullopt;
    return url;
}

// Commands

void WebTabPage::load(const QUrl& url) {
    if (!enginePage_) {
        endUserNavigation(BrowserUserNavigationEnd::abandoned());
        return;
    }
    const std::int64_t token = ++nextUserNavigationToken_;
    userLoadAwaitingCommit_ = true;
    userNavigationObjects_.emplace_back(token, url);
    userNavigation_.begin(token, url, clock_());
    enginePage_->navigate([url](QWebEnginePage& page) { page.load(url); });
    scheduleWatchdog();
}

void WebTabPage::readyFirstLoad() {
    // The engine starts a page's content process only when the page is first
    // used; an empty script in the application's world is such a use, seen by
    // no document. The first navigation then reuses that process.
    if (enginePage_) enginePage_->runJavaScript(QString(), QWebEngineScript::ApplicationWorld);
}

void WebTabPage::reload() {
    if (enginePage_) {
        enginePage_->navigate([](QWebEnginePage& page) { page.triggerAction(QWebEnginePage::Reload); },
                              PageBoxRules::Navigation::Reload);
    }
}

void WebTabPage::reloadBypassingCache() {
    if (enginePage_) {
        enginePage_->navigate([](QWebEnginePage& page) { page.triggerAction(QWebEnginePage::ReloadAndBypassCache); },
                              PageBoxRules::Navigation::Reload);
    }
}

void WebTabPage::stopLoading() {
    if (enginePage_) enginePage_->triggerAction(QWebEnginePage::Stop);
    if (userNavigation_.stopped()) endUserNavigation(BrowserUserNavigationEnd::abandoned());
}

void WebTabPage::goBack() {
    if (enginePage_) enginePage_->navigate([](QWebEnginePage& page) { page.triggerAction(QWebEnginePage::Back); });
}

void WebTabPage::goForward() {
    if (enginePage_) enginePage_->navigate([](QWebEnginePage& page) { page.triggerAction(QWebEnginePage::Forward); });
}

std::optional<BrowserPageInteractionState> WebTabPage::saveInteractionState() const {
    if (!enginePage_ || enginePage_->history()->count() == 0) return std::nullopt;
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << interactionStateMagic << interactionStateVersion << *enginePage_->history();
    return BrowserPageInteractionState(data);
}

bool WebTabPage::restoreInteractionState(const BrowserPageInteractionState& state) {
    const auto* data = std::any_cast<QByteArray>(&state);
    if (!data || !enginePage_) return false;
    QDataStream stream(*data);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    stream >> magic >> version;
    // Another producer's bytes, or a later version of ours: refused unread.
    if (stream.status() != QDataStream::Ok || magic != interactionStateMagic || version != interactionStateVersion)
        return false;
    isRestoring_ = true;
    lastRestoredState_ = *data;
    stream >> *enginePage_->history();
    return true;
}

QCoro::Task<bool> WebTabPage::find(QString text, bool backwards) {
    if (!enginePage_) co_return false;
    const auto alive = lifetime_.watch();
    OneShot<bool> found(false);
    QWebEnginePage::FindFlags flags;
    if (backwards) flags |= QWebEnginePage::FindBackward;
    enginePage_->findText(text, flags,
                          [found](const QWebEngineFindTextResult& result) { found.resolve(result.numberOfMatches() > 0); });
    const bool result = co_await found;
    if (!alive) co_return false;
    co_return result;
}

void WebTabPage::clearFind() {
    if (!enginePage_) return;
    // An empty search ends the engine's find session, which takes its
    // highlights away; the match it leaves selected goes as well.
    enginePage_->findText(QString());
    enginePage_->runJavaScript(QStringLiteral("window.getSelection() && window.getSelection().removeAllRanges()"),
                               QWebEngineScript::ApplicationWorld);
}

bool WebTabPage::isMediaActive() const {
    // Capture never runs: every camera and microphone request is denied.
    return enginePage_ && (enginePage_->recentlyAudible() || isPlayingMedia_);
}

void WebTabPage::performFormAction(const BrowserFormAction& action) {
    if (!enginePage_) return;
    switch (action.kind) {
    case BrowserFormAction::Kind::ReopenWithoutResubmitting:
        isRestoring_ = false;
        enginePage_->load(action.url);
        return;
    case BrowserFormAction::Kind::ConfirmPending: {
        if (!pendingForm_) return;
        const PendingForm form = *std::exchange(pendingForm_, std::nullopt);
        userConfirmedForm_ = true;
        if (form.kind == BrowserFormPromptKind::InsecureSubmission) {
            sendHeldForm(form.url);
        } else if (form.navigation != BrowserNavigationPolicy::NavigationKind::BackForward) {
            enginePage_->triggerAction(QWebEnginePage::Reload);
        } else {
            // The nearest entry with the held address, searched from the end.
            const auto* history = enginePage_->history();
            auto items = history->backItems(history->count());
            const auto forward = history->forwardItems(history->count());
            items.append(forward);
            for (auto it = items.crbegin(); it != items.crend(); ++it) {
                if (it->url() == form.url) {
                    enginePage_->history()->goToItem(*it);
                    return;
                }
            }
            enginePage_->triggerAction(QWebEnginePage::Reload);
        }
        return;
    }
    case BrowserFormAction::Kind::CancelPending:
        pendingForm_.reset();
        return;
    case BrowserFormAction::Kind::ResubmitCurrent:
        isRestoring_ = false;
        userConfirmedForm_ = true;
        if (!lastRestoredState_) {
            enginePage_->triggerAction(QWebEnginePage::Reload);
        } else {
            QDataStream stream(*lastRestoredState_);
            std::uint32_t magic = 0;
            std::uint32_t version = 0;
            stream >> magic >> version >> *enginePage_->history();
        }
        return;
    }
}

void WebTabPage::sendHeldForm(const QUrl& url) {
    const auto alive = lifetime_.watch();
    // Never a bare GET of the address in its place: a form that cannot go as
    // the page sent it is not sent, and the user hears of it.
    enginePage_->runJavaScript(FormSubmissionScript::send(url), QWebEngineScript::ApplicationWorld,
                               [this, alive](const QVariant& sent) {
                                   if (!alive || sent.toBool()) return;
                                   userConfirmedForm_ = false;
                                   if (auto* events = events_.get()) events->pageDidNotSendForm(reportedID());
                               });
}

double WebTabPage::zoom() const { return enginePage_ ? enginePage_->zoomFactor() : 1.0; }

void WebTabPage::setZoom(double zoom) {
    if (enginePage_) enginePage_->setZoomFactor(zoom);
}

void WebTabPage::printPage() {
    // One dialog at a time; one answered is on its way out.
    if (!enginePage_ || (printDialog_ && printDialog_->isVisible())) return;
    // Kept alive until the engine has printed: the printer must outlive the job.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // No nested loop: the view and this dialog, its child, may go (a renderer
    // crash tears the page down) while the user still looks at it.
    auto* dialog = new QPrintDialog(printer.get(), webView_.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    printDialog_ = dialog;
    connect(dialog, &QDialog::accepted, this, [this, printer] {
        // Only a page that still has its content process.
        if (!enginePage_ || contentProcessEnded_) return;
        connect(webView_.get(), &QWebEngineView::printFinished, this, [printer](bool) {}, Qt::SingleShotConnection);
        webView_->print(printer.get());
    });
    dialog->open();
}

QCoro::Task<std::optional<QByteArray>> WebTabPage::pdfData() {
    if (!enginePage_) co_return std::nullopt;
    const auto alive = lifetime_.watch();
    OneShot<std::optional<QByteArray>> pdf(std::nullopt);
    enginePage_->printToPdf([pdf](const QByteArray& data) {
        pdf.resolve(data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data));
    });
    auto result = co_await pdf;
    if (!alive) co_return std::nullopt;
    co_return result;
}

QCoro::Task<QString> WebTabPage::translationText() {
    if (!enginePage_) throw DomainError::network();
    const auto alive = lifetime_.watch();
    // None when the engine dropped the script with its page.
    OneShot<std::optional<QVariant>> result(std::nullopt);
    enginePage_->runJavaScript(translationScript, QWebEngineScript::ApplicationWorld,
                               [result](const QVariant& value) { result.resolve(value); });
    const auto value = co_await result;
    if (!alive || !value) throw DomainError::network();
    co_return value->typeId() == QMetaType::QString ? value->toString() : QString();
}

void WebTabPage::tearDown() {
    resourceNonce_.reset();
    resourceDocument_.reset();
    resourceChannel_->close();
    // A discarded page has no document, nor helper, to dispose of.
    if (enginePage_ && enginePage_->lifecycleState() != QWebEnginePage::LifecycleState::Discarded)
        enginePage_->runJavaScript(ResourceHelperScript::disposeScript(), QWebEngineScript::ApplicationWorld);
    userNavigation_ = BrowserUserNavigationTracker();
    userNavigationObjects_.clear();
    loadToken_.reset();
    webView_->onUserInput = nullptr;
    watchdog_.cancel();
    mediaPoll_.cancel();
    titleReport_->stop();
    if (enginePage_) {
        disconnect(enginePage_, nullptr, this, nullptr);
        enginePage_->decide = nullptr;
        // A closed tab's box is answered; its page asks for no more.
        enginePage_->refuseBoxes();
    }
    interceptor_->clear();
    webView_->onFindCommand = nullptr;
    // Nothing is printed from a page on its way out.
    if (printDialog_) printDialog_->reject();
    if (enginePage_) enginePage_->triggerAction(QWebEnginePage::Stop);
    webView_->setParent(nullptr);
}

// Reports

void WebTabPage::reportUpdate() {
    auto* events = events_.get();
    if (!events || !enginePage_) return;
    BrowserPageUpdate update;
    // The title the engine last announced, which its title() gives back too.
    update.title = (lastObservedTitle_ ? *lastObservedTitle_ : enginePage_->title()).toStdString();
    update.progress = progress_;
    update.isLoading = isLoading_;
    update.canGoBack = enginePage_->history()->canGoBack();
    update.canGoForward = enginePage_->history()->canGoForward();
    events->pageDidUpdate(reportedID(), update);
}

// A navigation of this page became a download. The engine gives no frame and
// no gesture here: the download of a navigation the user started passes (the
// engine may have ended that navigation already, so a user load not yet
// followed by a commit counts too, once); any other needs a fresh activation
// or the once-per-interval allowance.
std::optional<WebTabEnginePage::DownloadOrigin> WebTabPage::takeDownload(const QUrl& url) {
    const bool userStarted = userNavigation_.isPending() || std::exchange(userLoadAwaitingCommit_, false);
    if (!downloadGate_.allow(clock_(), userStarted)) {
        qCInfo(navigationLog()).noquote() << QStringLiteral("已拦截网页在没有用户操作时连续触发的下载");
        return std::nullopt;
    }
    const bool ended = userNavigation_.stopped();
    // The session may tear this page down on the news: not inside the
    // engine's download handler.
    QTimer::singleShot(0, this, [this, ended, url] {
        if (ended) endUserNavigation(BrowserUserNavigationEnd::abandoned());
        if (auto* events = events_.get()) events->pageDidTurnNavigationIntoDownload(reportedID(), url);
    });
    return WebTabEnginePage::DownloadOrigin{tabID_, tracker_.committedURL()};
}

void WebTabPage::endUserNavigation(const BrowserUserNavigationEnd& end) {
    if (!userNavigation_.isPending()) userNavigationObjects_.clear();
    if (auto* events = events_.get()) events->pageUserNavigationDidEnd(reportedID(), end);
}

void WebTabPage::scheduleWatchdog() {
    watchdog_.cancel();
    watchdog_ = CancelSource();
    spawn(
        [this](CancelToken token) -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            const auto outcome = co_await sleeper_->sleepQuietly(durationFromSeconds(2.05), token);
            if (!alive || outcome == SleepOutcome::Cancelled) co_return;
            if (userNavigation_.watchdogFired(clock_())) endUserNavigation(BrowserUserNavigationEnd::abandoned());
        },
        this, watchdog_.token());
}

void WebTabPage::startMediaPoll() {
    mediaPoll_ = CancelSource();
    spawn(
        [this](CancelToken token) -> QCoro::Task<void> {
            const auto alive = lifetime_.watch();
            for (;;) {
                const auto outcome = co_await sleeper_->sleepQuietly(durationFromSeconds(mediaPollSeconds), token);
                if (!alive || outcome == SleepOutcome::Cancelled || !enginePage_) co_return;
                // A discarded page runs nothing until it is shown again.
                if (enginePage_->lifecycleState() == QWebEnginePage::LifecycleState::Discarded) {
                    isPlayingMedia_ = false;
                    continue;
                }
                // Not playing when the engine drops the script with its page.
                OneShot<bool> playing(false);
                enginePage_->runJavaScript(playingVideoScript, QWebEngineScript::ApplicationWorld,
                                           [playing](const QVariant& value) { playing.resolve(value.toBool()); });
                const bool found = co_await playing;
                if (!alive || token.isCancelled()) co_return;
                isPlayingMedia_ = found;
            }
        },
        this, mediaPoll_.token());
}

std::optional<std::int64_t> WebTabPage::userNavigationToken(const QUrl& url) const {
    // The latest user navigation to that address: a newer load replaces an older one.
    for (auto it = userNavigationObjects_.crbegin(); it != userNavigationObjects_.crend(); ++it)
        if (BrowserUserNavigationTracker::sameTarget(it->second, url)) return it->first;
    return std::nullopt;
}

void WebTabPage::userInput(QivWebView::UserInput input) {
    const double now = clock_();
    switch (input) {
    case QivWebView::UserInput::Press:
        gesture_.recordPress(now);
        downloadGate_.recordActivation(now);
        break;
    case QivWebView::UserInput::Release:
        gesture_.recordRelease(now);
        break;
    case QivWebView::UserInput::Key:
        gesture_.recordInput(now);
        downloadGate_.recordActivation(now);
        break;
    }
}

void WebTabPage::urlDidChange(const QUrl& url) {
    // The engine moves the page's address to a new document's at its commit,
    // or earlier for a navigation it shows ahead: a new page's first address
    // shows while its request may not even have gone out. Only the history
    // tells the commit; a navigation that fails leaves the address as it was.
    if (tracker_.hasProvisionalNavigation()) {
        if (!historyIsAt(url)) {
            shownAheadOfCommit_ = url;
            return;
        }
        commit();
        return;
    }
    const auto adopted = tracker_.urlDidChange(url.isEmpty() ? std::nullopt : std::optional<QUrl>(url));
    if (adopted) {
        // An anchor, a new hash or pushState: still the document the helper
        // lives in, which now speaks for the new address.
        if (resourceDocument_) resourceDocument_ = adopted;
        if (auto* events = events_.get()) events->pageDidChangeSameDocumentURL(reportedID(), *adopted);
    }
    reportUpdate();
}

bool WebTabPage::historyIsAt(const QUrl& url) const {
    const auto current = enginePage_->history()->currentItem();
    return current.isValid() && current.url() == url;
}

void WebTabPage::commitAddressShownAhead() {
    if (!shownAheadOfCommit_ || !tracker_.hasProvisionalNavigation() || !enginePage_) return;
    if (historyIsAt(*shownAheadOfCommit_) && enginePage_->url() == *shownAheadOfCommit_) commit();
}

void WebTabPage::titleDidChange(const QString& title) {
    // A new document's title follows its commit.
    commitAddressShownAhead();
    if (heapRelease_) heapRelease_->noteChurn();
    if (lastObservedTitle_ != title) {
        lastObservedTitle_ = title;
        if (userNavigation_.committedDocumentChanged()) endUserNavigation(BrowserUserNavigationEnd::abandoned());
    }
    if (!titleReport_->isActive()) titleReport_->start();
}

// Navigation decisions

bool WebTabPage::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
    const std::optional<QUrl> target = url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    // The application's and the engine's own addresses (the channel, the
    // built-in resources) are not open to navigations, nor to other programs.
    if (isInternalScheme(url.scheme())) return false;

    if (isMainFrame && userNavigation_.legacyMainFrameNavigationRequested(target))
        endUserNavigation(BrowserUserNavigationEnd::abandoned());

    const auto decision = BrowserNavigationPolicy::decide(
        target, isMainFrame, type == QWebEnginePage::NavigationTypeLinkClicked, gesture_, clock_());
    if (decision.kind() == BrowserNavigationDecision::Kind::Block) {
        if (BrowserNavigationPolicy::decide(target, isMainFrame, true).kind() == BrowserNavigationDecision::Kind::ConfirmExternal)
            logExternalWithoutGesture(url);
        return false;
    }
    if (decision.kind() == BrowserNavigationDecision::Kind::ConfirmExternal) {
        // Never left to the engine, which would hand it to the desktop.
        if (auto* events = events_.get()) events->pageRequestsExternalOpen(reportedID(), url);
        return false;
    }

    const auto kind = navigationKind(type);
    // The engine does not tell the method here; resubmissions are held back
    // where the method is known.
    const auto form = BrowserNavigationPolicy::formDecision(kind, std::nullopt, target, tracker_.committedURL(),
                                                            isRestoring_, userConfirmedForm_);
    switch (form) {
    case BrowserNavigationPolicy::FormDecision::ConfirmResubmission:
    case BrowserNavigationPolicy::FormDecision::ConfirmInsecureSubmission: {
        const auto prompt = form == BrowserNavigationPolicy::FormDecision::ConfirmResubmission
                                ? BrowserFormPromptKind::Resubmission
                                : BrowserFormPromptKind::InsecureSubmission;
        pendingForm_ = PendingForm{prompt, url, kind};
        // The engine drops the body with the navigation: the page's record of
        // the form is what can go on the user's yes.
        if (prompt == BrowserFormPromptKind::InsecureSubmission)
            enginePage_->runJavaScript(FormSubmissionScript::hold(url), QWebEngineScript::ApplicationWorld);
        if (auto* events = events_.get()) events->pageRequestsFormConfirmation(reportedID(), prompt);
        return false;
    }
    case BrowserNavigationPolicy::FormDecision::BlockedDuringRestore:
        if (auto* events = events_.get()) events->pageBlockedResubmissionDuringRestore(reportedID());
        return false;
    case BrowserNavigationPolicy::FormDecision::Proceed:
        break;
    }

    if (isMainFrame) {
        mainFrameNavigationActivated_ = downloadGate_.hasActivation(clock_());
        // One loading period of the engine may hold several navigations (a
        // form a script sends during the load): each new document starts
        // here. A redirect goes on with the navigation it redirects.
        if (type != QWebEnginePage::NavigationTypeRedirect) provisionalStart(url);
    }
    return true;
}

bool WebTabPage::decideMainFrameRequest(QWebEngineUrlRequestInfo& info) {
    using Kind = BrowserNavigationPolicy::NavigationKind;
    const QString method = QString::fromLatin1(info.requestMethod()).toUpper();
    if (method != QLatin1String("POST")) return true;
    Kind kind = Kind::Other;
    switch (info.navigationType()) {
    case QWebEngineUrlRequestInfo::NavigationTypeReload:
        kind = Kind::Reload;
        break;
    case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
        kind = Kind::BackForward;
        break;
    case QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted:
        kind = Kind::FormSubmitted;
        break;
    case QWebEngineUrlRequestInfo::NavigationTypeLink:
        kind = Kind::LinkActivated;
        break;
    default:
        break;
    }
    const QUrl url = info.requestUrl();
    switch (BrowserNavigationPolicy::formDecision(kind, method.toStdString(), url, tracker_.committedURL(),
                                                  isRestoring_, userConfirmedForm_)) {
    case BrowserNavigationPolicy::FormDecision::ConfirmResubmission:
        pendingForm_ = PendingForm{BrowserFormPromptKind::Resubmission, url, kind};
        if (auto* events = events_.get()) events->pageRequestsFormConfirmation(reportedID(), BrowserFormPromptKind::Resubmission);
        return false;
    case BrowserNavigationPolicy::FormDecision::BlockedDuringRestore:
        if (auto* events = events_.get()) events->pageBlockedResubmissionDuringRestore(reportedID());
        return false;
    case BrowserNavigationPolicy::FormDecision::ConfirmInsecureSubmission:
        // Asked already when the navigation was requested.
    case BrowserNavigationPolicy::FormDecision::Proceed:
        return true;
    }
    return true;
}

void WebTabPage::newWindowRequested(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    if (url.isEmpty() || isInternalScheme(url.scheme())) return;
    const auto decision = BrowserNavigationPolicy::decide(url, true, true, gesture_, clock_());
    auto* events = events_.get();
    if (decision.kind() == BrowserNavigationDecision::Kind::Allow) {
        // Ctrl or middle click asks for a background tab; the engine reads the modifiers.
        const bool background = request.destination() == QWebEngineNewWindowRequest::InNewBackgroundTab;
        if (events) events->pageRequestsNewTab(reportedID(), url, background);
    } else if (decision.kind() == BrowserNavigationDecision::Kind::ConfirmExternal) {
        if (events) events->pageRequestsExternalOpen(reportedID(), url);
    } else if (BrowserNavigationPolicy::decide(url, true, true).kind() == BrowserNavigationDecision::Kind::ConfirmExternal) {
        logExternalWithoutGesture(url);
    }
    // Not opened: the engine gets no new page.
}

// Progress and errors

void WebTabPage::loadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        isLoading_ = true;
        progress_ = 0;
        reportUpdate();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        finishLoad();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        isLoading_ = false;
        if (tracker_.hasProvisionalNavigation())
            provisionalFailure(std::nullopt, true);
        else
            reportUpdate();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        // The engine calls a 404 or 500 answer a failure, yet it committed
        // the site's own document for it: that document is what the user sees.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            finishLoad();
            return;
        }
        isLoading_ = false;
        const QUrl failing = info.url();
        const auto error = pageError(info.errorDomain(), info.errorCode(),
                                     failing.isEmpty() ? currentURL() : std::optional<QUrl>(failing));
        if (tracker_.hasProvisionalNavigation()) {
            provisionalFailure(error, !error.has_value());
        } else {
            // Failed after its commit: reported, the bookkeeping left alone.
            reportUpdate();
            if (error)
                if (auto* events = events_.get()) events->pageDidFail(reportedID(), *error);
        }
        return;
    }
    }
}

void WebTabPage::finishLoad() {
    isLoading_ = false;
    progress_ = 1;
    // A navigation to the address the page already shows commits unseen.
    if (tracker_.hasProvisionalNavigation()) commit();
    // The finish: the same update again, read now.
    reportUpdate();
    injectResourceHelper();
}

void WebTabPage::provisionalStart(const QUrl& url) {
    // The document's channel closes: its requests are refused from now on.
    resourceNonce_.reset();
    resourceDocument_.reset();
    tracker_.didStartProvisionalNavigation();
    shownAheadOfCommit_.reset();
    loadToken_ = userNavigationToken(url);
    if (userNavigation_.provisionalNavigationStarted(loadToken_))
        endUserNavigation(BrowserUserNavigationEnd::abandoned());
}

void WebTabPage::commit() {
    shownAheadOfCommit_.reset();
    const auto token = std::exchange(loadToken_, std::nullopt);
    const bool userInitiated =
        token && userNavigation_.current() == token ? true : mainFrameNavigationActivated_;
    mainFrameNavigationActivated_ = false;
    userLoadAwaitingCommit_ = false;
    if (userNavigation_.navigationCommitted(token)) endUserNavigation(BrowserUserNavigationEnd::abandoned());
    userNavigationObjects_.clear();
    downloadGate_.pageCommitted(userInitiated);
    isRestoring_ = false;
    userConfirmedForm_ = false;
    lastRestoredState_.reset();
    if (const auto committed = tracker_.didCommit(currentURL()))
        if (auto* events = events_.get()) events->pageDidCommit(reportedID(), *committed);
    reportUpdate();
}

void WebTabPage::provisionalFailure(const std::optional<BrowserPageError>& error, bool cancelled) {
    tracker_.didFailProvisionalNavigation();
    shownAheadOfCommit_.reset();
    if (!cancelled) userConfirmedForm_ = false;
    const auto token = std::exchange(loadToken_, std::nullopt);
    switch (userNavigation_.provisionalNavigationFailed(token, cancelled)) {
    case BrowserUserNavigationTracker::FailureOutcome::Failed:
        endUserNavigation(BrowserUserNavigationEnd::failed(error ? error->url() : std::nullopt));
        break;
    case BrowserUserNavigationTracker::FailureOutcome::Abandoned:
        endUserNavigation(BrowserUserNavigationEnd::abandoned());
        break;
    case BrowserUserNavigationTracker::FailureOutcome::Unaffected:
        break;
    }
    reportUpdate();
    if (error)
        if (auto* events = events_.get()) events->pageDidFail(reportedID(), *error);
}

// Resource helper

void WebTabPage::injectResourceHelper() {
    const auto committed = tracker_.committedURL();
    if (!committed || !enginePage_) return;
    // Only the committed top-level web document.
    if (enginePage_->url() != *committed) return;
    const QString scheme = committed->scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    resourceNonce_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    resourceDocument_ = committed;
    enginePage_->runJavaScript(ResourceHelperScript::make(*committed, *resourceNonce_, scope_ == BrowserScope::Incognito),
                               QWebEngineScript::ApplicationWorld);
}

void WebTabPage::resourceRequested(const QString& text) {
    // Only the helper in the main frame's application world uses the channel;
    // it must still speak for the committed document.
    if (!resourceDocument_ || resourceDocument_ != tracker_.committedURL()) return;
    const auto request = BrowserResourceRequest::parse(text, resourceNonce_);
    if (!request || !resourceDownloads_) return;
    if (!downloadGate_.allow(clock_(), false)) return;
    BrowserDownloadRequest download;
    download.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    download.scope = scope_;
    download.url = request->url;
    download.pageURL = resourceDocument_;
    download.publicResourceKind = request->kind.toStdString();
    download.tabID = tabID_;
    resourceDownloads_(download);
}

std::optional<BrowserPageError> WebTabPage::pageError(QWebEngineLoadingInfo::ErrorDomain domain, int code,
                                                      std::optional<QUrl> url) {
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return std::nullopt;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return BrowserPageError::certificate(std::move(url));
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return BrowserPageError::loadFailed(BrowserStrings::pageErrorGeneric().toStdString(), std::move(url));
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        // An HTTP status comes with the site's own page, shown as it is.
        return std::nullopt;
    default:
        break;
    }
    if (isIgnored(code)) return std::nullopt;
    if (isCertificateError(code)) return BrowserPageError::certificate(std::move(url));
    return BrowserPageError::loadFailed(reason(code), std::move(url));
}

std::string WebTabPage::reason(int code) {
    const auto found = std::find_if(reasons.begin(), reasons.end(), [code](const auto& e) { return e.code == code; });
    return (found == reasons.end() ? BrowserStrings::pageErrorGeneric() : found->text()).toStdString();
}

}  // namespace qiv
