#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

#include "CoreKit/DisplayText.h"
#include "CoreKit/Unicode.h"

namespace qiv {
namespace {

constexpr std::size_t maxTitleCharacters = 200;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string BrowserAddressDisplay::strippingWWW(std::string_view text) {
    if (startsWith(text, "www.")) text.remove_prefix(4);
    return std::string(text);
}

std::string BrowserAddressDisplay::host(const QUrl& url) {
    std::string result = strippingWWW(unicode::lowercased(url.host().toStdString()));
    const int port = url.port();
    const QString scheme = url.scheme();
    if (port != -1 && !(scheme == QLatin1String("http") && port == 80) &&
        !(scheme == QLatin1String("https") && port == 443)) {
        result += ":" + std::to_string(port);
    }
    return result;
}

std::string BrowserAddressDisplay::cleanTitle(std::string_view title) {
    return unicode::graphemePrefix(displayText::singleLine(title), maxTitleCharacters);
}

std::string BrowserAddressDisplay::tabTitle(std::string_view title, const std::optional<QUrl>& url) {
    std::string cleaned = cleanTitle(title);
    if (!cleaned.empty()) return cleaned;
    if (!url) return std::string(newTabTitle);
    return host(*url);
}

std::string BrowserAddressDisplay::compactURL(const QUrl& url) {
    std::string_view text;
    const std::string absolute = url.toString(QUrl::FullyEncoded).toStdString();
    text = absolute;
    if (startsWithIgnoringASCIICase(text, "https://")) text.remove_prefix(8);
    if (startsWithIgnoringASCIICase(text, "http://")) text.remove_prefix(7);
    if (startsWith(text, "www.")) text.remove_prefix(4);
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

std::string BrowserAddressDisplay::middleTruncated(std::string_view text, std::size_t head, std::size_t tail) {
    if (unicode::graphemeCount(text) <= head + tail + 1) return std::string(text);
    return unicode::graphemePrefix(text, head) + "…" + unicode::graphemeSuffix(text, tail);
}

}  // namespace qiv
