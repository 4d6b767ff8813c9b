#include "BrowserFeature/WebEngine/WebEngineSchemes.h"

#include "BrowserFeature/WebEngine/RefusingSchemeHandler.h"

#include <QtCore/QString>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlScheme>

#include <algorithm>
#include <iterator>

namespace qiv {

namespace {

// Served by the browser itself, through the refusing handler.
constexpr const char* browserSchemes[] = {"qiv", "qiv-resource"};
// Served by Qt from the resources built into the program. Qt leaves it open
// to web content unless it is registered here first.
constexpr const char* resourceScheme = "qrc";
// Chromium's own pages, which it keeps from web content by itself.
constexpr const char* engineSchemes[] = {"chrome", "chrome-untrusted", "chrome-error", "devtools"};

void registerLocalScheme(const char* name) {
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: a web page may not load it as a subresource or navigate to it.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

void registerWebEngineSchemes() {
    for (const char* name : browserSchemes) registerLocalScheme(name);
    registerLocalScheme(resourceScheme);
    if (!QWebEngineUrlScheme::schemeByName(resourceScheme).flags().testFlag(QWebEngineUrlScheme::LocalScheme))
        qWarning("内置资源的地址未能设为本地地址，网页也许能读取它们");
}

void installRefusingSchemeHandlers(QWebEngineProfile& profile) {
    // One handler per profile, owned by it.
    auto* handler = new RefusingSchemeHandler(&profile);
    for (const char* name : browserSchemes) profile.installUrlSchemeHandler(name, handler);
}

bool isInternalScheme(const QString& scheme) {
    const QString lowered = scheme.toLower();
    const auto named = [&](const char* name) { return lowered == QLatin1String(name); };
    return std::any_of(std::begin(browserSchemes), std::end(browserSchemes), named) || named(resourceScheme) ||
           std::any_of(std::begin(engineSchemes), std::end(engineSchemes), named);
}

}  // namespace qiv
