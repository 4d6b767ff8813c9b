#include "BrowserFeature/WebEngine/WebEngineSchemes.h"

#include "BrowserFeature/WebEngine/RefusingSchemeHandler.h"

#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlScheme>

namespace qiv {

namespace {

constexpr const char* schemes[] = {"qiv", "qiv-resource"};

}  // namespace

void registerWebEngineSchemes() {
    for (const char* name : schemes) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        // Local: a web page may not load it as a subresource or navigate to it.
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void installRefusingSchemeHandlers(QWebEngineProfile& profile) {
    // One handler per profile, owned by it.
    auto* handler = new RefusingSchemeHandler(&profile);
    for (const char* name : schemes) profile.installUrlSchemeHandler(name, handler);
}

}  // namespace qiv
