#include "BrowserFeature/Views/Suggestions/BrowserAddressFieldSession.h"

#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

void BrowserAddressFieldSession::submit(const std::string& text) {
    session_.submit(QString::fromStdString(text), BrowserOpenDisposition::CurrentTab);
}

void BrowserAddressFieldSession::search(const std::string& query) {
    session_.search(QString::fromStdString(query), BrowserOpenDisposition::CurrentTab);
}

void BrowserAddressFieldSession::open(const QUrl& url) {
    session_.open(url, std::nullopt, BrowserOpenDisposition::CurrentTab, std::nullopt, false);
}

void BrowserAddressFieldSession::releaseFocusToPage() {
    session_.requestFocus(BrowserFocusRequest::Target::None);
}

void BrowserAddressFieldSession::preparePage() {
    session_.preparePage();
}

bool BrowserAddressFieldSession::isIncognito() const {
    return session_.scope() == BrowserScope::Incognito;
}

bool BrowserAddressFieldSession::canOpenIncognito() const {
    return bool(session_.actions().openIncognito);
}

std::optional<QUrl> BrowserAddressFieldSession::incognitoTarget(const std::string& text) const {
    return session_.incognitoTarget(QString::fromStdString(text));
}

void BrowserAddressFieldSession::openInIncognito(const QUrl& url) {
    session_.openInIncognito(url);
}

}  // namespace qiv
