#pragma once

class QString;
class QWebEngineProfile;

namespace qiv {

// The browser's own schemes, "qiv" (internal pages) and "qiv-resource" (the
// page-to-application channel), and Qt's "qrc", which serves the resources
// built into the application. Internal pages are widgets and the engine never
// loads the browser's schemes; all three are local, so no web page can load
// them as a subresource or open them, in any profile (a page that could load
// the application's icon would know which browser its visitor uses). Chromium
// must know them before it starts: call once, before the application object
// exists; the application's main and the engine tests' main do.
void registerWebEngineSchemes();

// Gives `profile` a handler for the browser's two schemes that fails every request.
void installRefusingSchemeHandlers(QWebEngineProfile& profile);

// Whether a scheme (any letter case) is one the application or the engine
// serves from inside itself: the three above and Chromium's own pages. A web
// page may not open it.
bool isInternalScheme(const QString& scheme);

}  // namespace qiv
