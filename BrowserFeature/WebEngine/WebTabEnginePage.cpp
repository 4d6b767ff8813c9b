#include "BrowserFeature/WebEngine/WebTabEnginePage.h"

#include "BrowserFeature/Texts/BrowserStrings.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWebEngineCore/QWebEngineFullScreenRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QPushButton>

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
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) flood_.reset();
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

void WebTabEnginePage::answeredUnseen() {
    // Once, as the page becomes a flood; a flood hidden later rests then.
    const bool wasFlood = flood_.isFlood();
    if (flood_.unseen(clock_()) && !wasFlood) restIfFlooding();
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
    // One box at a time, and none where no one can answer it: it would hold
    // every page of every window.
    if (boxesRefused_ || inBox_) return false;
    QWidget* view = QWebEngineView::forPage(this);
    if (flood_.isFlood() || !WebPageDialog::canWaitOver(view)) {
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
