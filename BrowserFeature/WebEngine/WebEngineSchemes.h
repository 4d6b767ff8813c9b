#pragma once

class QWebEngineProfile;

namespace qiv {

// The browser's own schemes, "qiv" (internal pages) and "qiv-resource" (the
// page-to-application channel). Internal pages are widgets and the engine
// never loads either, but Chromium must know them before it starts, or a page
// could reach them as ordinary addresses. Call once, before the application
// object exists: the application's main and the engine tests' main do.
void registerWebEngineSchemes();

// Gives `profile` a handler for both schemes that fails every request.
void installRefusingSchemeHandlers(QWebEngineProfile& profile);

}  // namespace qiv
