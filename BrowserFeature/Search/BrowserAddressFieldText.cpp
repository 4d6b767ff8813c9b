#include "BrowserFeature/Search/BrowserAddressFieldText.h"

#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

namespace qiv {
namespace {

std::optional<std::string> shownQuery(const std::optional<QUrl>& url, const BrowserSearchTemplate& searchTemplate,
                                      bool showsQuery) {
    if (!showsQuery) return std::nullopt;
    return searchTemplate.query(url);
}

}  // namespace

std::string BrowserAddressFieldText::displayText(const std::optional<QUrl>& url,
                                                 const BrowserSearchTemplate& searchTemplate, bool showsQuery) {
    if (!url) return {};
    if (auto query = shownQuery(url, searchTemplate, showsQuery)) return *query;
    return BrowserAddressDisplay::host(*url);
}

std::string BrowserAddressFieldText::editingText(const std::optional<QUrl>& url,
                                                 const BrowserSearchTemplate& searchTemplate, bool showsQuery) {
    if (!url) return {};
    if (auto query = shownQuery(url, searchTemplate, showsQuery)) return *query;
    // Editing starts from the complete address.
    return url->toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace qiv
