#include "BrowserFeature/WebEngine/WebTabEnginePage.h"

#include <QtWebEngineCore/QWebEngineFullScreenRequest>

namespace qiv {

WebTabEnginePage::WebTabEnginePage(QWebEngineProfile* profile) : QWebEnginePage(profile) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.accept(); });
}

bool WebTabEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return decide && decide(url, type, isMainFrame);
}

}  // namespace qiv
