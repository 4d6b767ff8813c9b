#include "BrowserFeature/WebEngine/WebTabEnginePage.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWebEngineCore/QWebEngineFullScreenRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineWidgets/QWebEngineView>

namespace qiv {

QString WebTabEnginePage::siteName(const QUrl& origin) {
    QString host = origin.host(QUrl::FullyDecoded);
    if (host.isEmpty()) return QStringLiteral("此网页");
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
    connect(this, &QWebEnginePage::visibleChanged, this, &WebTabEnginePage::restIfFlooding);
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
        // Only a hidden page can rest (the engine's rule); it is reloaded when shown.
        if (flood_.isFlood() && !released_ && !isVisible() && lifecycleState() == LifecycleState::Active)
            setLifecycleState(LifecycleState::Discarded);
    });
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
    runBox(WebPageDialog::Kind::Alert, QString::fromUtf8(alertTitle).arg(siteName(securityOrigin)), msg, {}, nullptr);
}

bool WebTabEnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    return runBox(WebPageDialog::Kind::Confirm, QString::fromUtf8(confirmTitle).arg(siteName(securityOrigin)), msg, {},
                  nullptr);
}

bool WebTabEnginePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                        QString* result) {
    return runBox(WebPageDialog::Kind::Prompt, QString::fromUtf8(promptTitle).arg(siteName(securityOrigin)), msg,
                  defaultValue, result);
}

}  // namespace qiv
