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
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            rules_.loadStarted();
        } else {
            rules_.loadEnded();
        }
    });
    connect(this, &QWebEnginePage::urlChanged, this, [this] { rules_.addressChanged(isLoading()); });
    connect(this, &QWebEnginePage::visibleChanged, this,
            [this](bool visible) { apply(visible ? rules_.shown() : rules_.hidden()); });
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
    if (decide && decide(url, type, isMainFrame)) return true;
    // The engine tells a refused navigation's end only later, as a load that
    // started and stopped; were it the user's, the old document's boxes
    // would meanwhile be answered unseen. A page's own script asks with other
    // kinds, or for addresses the policy lets go.
    const bool usersKind =
        type == NavigationTypeTyped || type == NavigationTypeReload || type == NavigationTypeBackForward;
    if (isMainFrame && usersKind) rules_.navigationRefused();
    return false;
}

void WebTabEnginePage::release() {
    decide = nullptr;
    takeDownload = nullptr;
    go_ = nullptr;
    PageBoxRules::Steps steps;
    if (rules_.release(steps)) {
        delete this;
        return;
    }
    apply(steps);
}

void WebTabEnginePage::release(QWebEnginePage* page) {
    if (auto* tabPage = qobject_cast<WebTabEnginePage*>(page)) {
        tabPage->release();
    } else {
        delete page;
    }
}

void WebTabEnginePage::refuseBoxes() {
    apply(rules_.refuse());
}

void WebTabEnginePage::navigate(std::function<void(QWebEnginePage&)> go, PageBoxRules::Navigation navigation) {
    if (rules_.isReleased() || !go) return;
    go_ = std::move(go);
    apply(rules_.navigationAsked(navigation, facts()));
}

PageBoxRules::Page WebTabEnginePage::facts() const {
    const QWidget* view = QWebEngineView::forPage(this);
    return {lifecycleState() == LifecycleState::Active, isVisible(), view && view->isVisible()};
}

void WebTabEnginePage::apply(const PageBoxRules::Steps& steps) {
    using Step = PageBoxRules::Step;
    for (const Step step : steps) {
        switch (step) {
            case Step::DismissBox:
                if (box_) box_->dismiss();
                break;
            case Step::Discard:
                // Only a page the engine counts as hidden may be discarded.
                if (lifecycleState() != LifecycleState::Discarded) {
                    if (isVisible()) setVisible(false);
                    setLifecycleState(LifecycleState::Discarded);
                }
                break;
            case Step::Pause: pause(); break;
            case Step::RemoveCover:
                // The cover's own button may have brought the page back.
                if (cover_) {
                    cover_->hide();
                    cover_->deleteLater();
                }
                cover_ = nullptr;
                break;
            case Step::Activate:
                if (lifecycleState() != LifecycleState::Active) setLifecycleState(LifecycleState::Active);
                if (const QWidget* view = QWebEngineView::forPage(this); view && view->isVisible() && !isVisible())
                    setVisible(true);
                break;
            case Step::Navigate:
                if (const auto go = go_) go(*this);
                break;
            case Step::DropLater:
                // Not inside the engine's call for a box.
                QTimer::singleShot(0, this, [this] { apply(rules_.dropDue()); });
                break;
            case Step::RestLater: QTimer::singleShot(0, this, [this] { apply(rules_.restDue(facts())); }); break;
            case Step::DeleteLater: deleteLater(); break;
        }
    }
}

void WebTabEnginePage::pause() {
    QWidget* view = QWebEngineView::forPage(this);
    if (!view) return;
    // Only a page the engine counts as hidden may stop (the engine's rule):
    // frozen, it runs no script and keeps its document for the user.
    setVisible(false);
    setLifecycleState(LifecycleState::Frozen);
    if (lifecycleState() != LifecycleState::Frozen) {
        setVisible(true);
        rules_.paused(false);
        return;
    }
    rules_.paused(true);
    cover_ = new PausedPageCover(view);
    connect(cover_, &PausedPageCover::resumeRequested, this, [this] {
        if (QWidget* shown = QWebEngineView::forPage(this); shown && shown->isVisible()) setVisible(true);
    });
    cover_->show();
    cover_->raise();
    cover_->resumeButton()->setFocus(Qt::OtherFocusReason);
}

bool WebTabEnginePage::runBox(WebPageDialog::Kind kind, const QString& title, const QString& message,
                              const QString& fieldText, QString* typed) {
    QWidget* view = QWebEngineView::forPage(this);
    PageBoxRules::Steps steps;
    const bool show = rules_.boxAsked(clock_(), WebPageDialog::canWaitOver(view), steps);
    apply(steps);
    if (!show) return false;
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
    box->open();
    // Ends with the answer, or when the application quits.
    if (box && !box->isAnswered()) loop.exec();
    box_ = nullptr;
    delete box.data();
    apply(rules_.boxAnswered());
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
