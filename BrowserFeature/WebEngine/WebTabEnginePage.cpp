#include "BrowserFeature/WebEngine/WebTabEnginePage.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWebEngineCore/QWebEngineFullScreenRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QPushButton>

#include <utility>

namespace qiv {

QString WebTabEnginePage::siteName(const QUrl& origin) {
    QString host = origin.host(QUrl::FullyDecoded);
    if (host.isEmpty()) return BrowserStrings::pageDialogThisPage();
    if (host.contains(u':')) host = u'[' + host + u']';
    return origin.port() > 0 ? host + u':' + QString::number(origin.port()) : host;
}

WebTabEnginePage::WebTabEnginePage(QWebEngineProfile* profile, SecondsClock clock)
    : QWebEnginePage(profile), clock_(std::move(clock)) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.accept(); });
    // A new document may ask again.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
            left();
            return;
        }
        flood_.reset();
        if (leaving_) leavingStarted_ = true;
    });
    // The engine moves the address at a new document's commit; one at the
    // same address is known only once loaded.
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        if (leavingStarted_) left();
    });
    connect(this, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
        if (visible && cover_) {
            resume();
        } else {
            restIfFlooding();
        }
    });
    // Where its boxes may wait depends on the windows used before it.
    WebPageDialog::followWindowsInUse();
}

WebTabEnginePage::~WebTabEnginePage() {
    // The engine page's own destructor still signals (a view it leaves makes
    // it invisible): nothing of this class may hear it then.
    disconnect(this, nullptr, this, nullptr);
    delete cover_.data();
}

bool WebTabEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return decide && decide(url, type, isMainFrame);
}

void WebTabEnginePage::release() {
    decide = nullptr;
    takeDownload = nullptr;
    boxesRefused_ = true;
    leaving_ = nullptr;
    if (!inBox_) {
        delete this;
        return;
    }
    released_ = true;
    if (box_) box_->dismiss();
}

void WebTabEnginePage::release(QWebEnginePage* page) {
    if (auto* tabPage = qobject_cast<WebTabEnginePage*>(page)) {
        tabPage->release();
    } else {
        delete page;
    }
}

void WebTabEnginePage::refuseBoxes() {
    boxesRefused_ = true;
    if (box_) box_->dismiss();
}

void WebTabEnginePage::navigate(std::function<void(QWebEnginePage&)> go) {
    if (released_ || !go) return;
    left();
    // A document that floods or rests would hold the navigation: it goes first.
    if (cover_ || flood_.isFlood() || lifecycleState() != LifecycleState::Active) {
        leaving_ = std::move(go);
        dropDocument();
        left();
        return;
    }
    // The user answered it by leaving; the engine's call returns once this
    // has, and the loop it may be in goes on asking.
    if (box_) {
        leaving_ = go;
        box_->dismiss();
    }
    go(*this);
}

void WebTabEnginePage::left() {
    leaving_ = nullptr;
    leavingStarted_ = false;
}

void WebTabEnginePage::answeredUnseen() {
    // Paused, the page still asks: it loops inside one task, which no pause
    // stops. The few boxes on their way as it was paused are let through.
    if (cover_ && ++boxesWhilePaused_ > PageBoxFlood::limit) {
        dropDocumentLater();
        return;
    }
    // Once, as the page becomes a flood; a flood hidden later rests then.
    const bool wasFlood = flood_.isFlood();
    const bool flood = flood_.unseen(clock_());
    if (flood && leaving_) {
        dropDocumentLater();
    } else if (flood && !wasFlood) {
        restIfFlooding();
    }
}

void WebTabEnginePage::dropDocumentLater() {
    if (dropPending_) return;
    dropPending_ = true;
    // Not inside the engine's call for a box; a navigation meanwhile has
    // dropped the document already.
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(dropPending_, false) && !released_) dropDocument();
    });
}

void WebTabEnginePage::dropDocument() {
    dropPending_ = false;
    // Discarded, the page keeps its address and history, and its document
    // and script go; it loads anew when it runs again. Only a page the
    // engine counts as hidden may be discarded.
    if (lifecycleState() != LifecycleState::Discarded) {
        if (isVisible()) setVisible(false);
        setLifecycleState(LifecycleState::Discarded);
    }
    // Paused: the cover stays and brings the page back.
    if (!leaving_) return;
    // The user's navigation goes on, on a page that runs again.
    delete cover_.data();
    cover_ = nullptr;
    flood_.reset();
    boxesWhilePaused_ = 0;
    leavingStarted_ = false;
    // Before the page runs again, which would load the old document anew.
    const auto go = leaving_;
    go(*this);
    if (lifecycleState() != LifecycleState::Active) setLifecycleState(LifecycleState::Active);
    if (QWidget* view = QWebEngineView::forPage(this); view && view->isVisible()) setVisible(true);
}

void WebTabEnginePage::restIfFlooding() {
    // Not inside the engine's call for a box.
    QTimer::singleShot(0, this, [this] {
        if (!flood_.isFlood() || released_ || lifecycleState() != LifecycleState::Active) return;
        // A hidden page is reloaded when shown.
        if (!isVisible()) {
            setLifecycleState(LifecycleState::Discarded);
            return;
        }
        if (QWidget* view = QWebEngineView::forPage(this); view && view->isVisible()) pause(view);
    });
}

void WebTabEnginePage::pause(QWidget* view) {
    // Only a page the engine counts as hidden may stop (the engine's rule):
    // frozen, it runs no script and keeps its document for the user.
    setVisible(false);
    setLifecycleState(LifecycleState::Frozen);
    if (lifecycleState() != LifecycleState::Frozen) {
        setVisible(true);
        return;
    }
    boxesWhilePaused_ = 0;
    cover_ = new PausedPageCover(view);
    connect(cover_, &PausedPageCover::resumeRequested, this, [this] {
        if (QWidget* shown = QWebEngineView::forPage(this); shown && shown->isVisible()) setVisible(true);
    });
    cover_->show();
    cover_->raise();
    cover_->resumeButton()->setFocus(Qt::OtherFocusReason);
}

void WebTabEnginePage::resume() {
    // A visible page runs (the engine's rule). The user is here, or its tab
    // was shown anew: its boxes may wait again.
    if (lifecycleState() != LifecycleState::Active) setLifecycleState(LifecycleState::Active);
    if (cover_) cover_->deleteLater();
    cover_ = nullptr;
    flood_.reset();
}

bool WebTabEnginePage::runBox(WebPageDialog::Kind kind, const QString& title, const QString& message,
                              const QString& fieldText, QString* typed) {
    ++boxesAsked_;
    // One box at a time, and none where no one can answer it: it would hold
    // every page of every window. Nor one of a page paused, or left.
    if (boxesRefused_ || inBox_) return false;
    QWidget* view = QWebEngineView::forPage(this);
    if (leaving_ || cover_ || flood_.isFlood() || !WebPageDialog::canWaitOver(view)) {
        answeredUnseen();
        return false;
    }
    flood_.seen();
    const QPointer<WebPageDialog> box = new WebPageDialog(kind, title, message, fieldText, view);
    QEventLoop loop;
    bool accepted = false;
    connect(box, &WebPageDialog::answered, &loop, [&](bool answer, const QString& text) {
        accepted = answer;
        if (answer && typed) *typed = text;
        loop.quit();
    });
    // With its view.
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box_ = box;
    inBox_ = true;
    box->open();
    // Ends with the answer, or when the application quits.
    if (box && !box->isAnswered()) loop.exec();
    inBox_ = false;
    box_ = nullptr;
    delete box.data();
    // The engine's call returns first; it may still use the page.
    if (released_) deleteLater();
    return accepted;
}

// Qt's own boxes are application-modal, in English and titled with the
// whole address; these are ours.
void WebTabEnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    runBox(WebPageDialog::Kind::Alert, BrowserStrings::pageDialogAlertTitle().arg(siteName(securityOrigin)), msg, {},
           nullptr);
}

bool WebTabEnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return runBox(WebPageDialog::Kind::Confirm, BrowserStrings::pageDialogConfirmTitle().arg(siteName(securityOrigin)),
                  msg, {}, nullptr);
}

bool WebTabEnginePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                        QString* result) {
    return runBox(WebPageDialog::Kind::Prompt, BrowserStrings::pageDialogPromptTitle().arg(siteName(securityOrigin)),
                  msg, defaultValue, result);
}

}  // namespace qiv
