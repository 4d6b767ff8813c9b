#include "BrowserFeature/Rules/BrowserAddressDisplay.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/DisplayText.h"
#include "CoreKit/Unicode.h"

#include <algorithm>

namespace qiv {
namespace {

constexpr std::size_t maxTitleCharacters = 200;
// More than any real title of 200 characters spends on marks, joiners,
// controls and white space.
constexpr std::size_t maxTitleScalarsRead = 4096;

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
    // A page may send a title of megabytes many times a second: only its
    // first maxTitleScalarsRead scalars are read, and the cleaned text is cut
    // into characters only until the 201st has begun (checked at doubling
    // lengths, so the whole costs at most twice one segmentation of what was
    // read). Once a character has begun after the 200th, nothing later can
    // change the first 200.
    std::u32string joined;
    bool pendingSpace = false;
    std::size_t nextCheck = 256;
    std::size_t read = 0;
    std::size_t at = 0;
    for (; at < title.size() && read < maxTitleScalarsRead; ++read) {
        char32_t c = 0;
        const std::size_t length = unicode::scalarAt(title, at, c);
        if (length == 0) c = U'\uFFFD';
        at += length == 0 ? 1 : length;
        if (displayText::isDropped(c)) continue;
        if (unicode::isWhitespace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(U' ');
        pendingSpace = false;
        joined.push_back(c);
        if (joined.size() >= nextCheck) {
            if (unicode::graphemeCount(unicode::fromScalars(joined)) > maxTitleCharacters) {
                return unicode::graphemePrefix(unicode::fromScalars(joined), maxTitleCharacters);
            }
            nextCheck *= 2;
        }
    }
    const std::string cleaned = unicode::fromScalars(joined);
    if (at >= title.size()) return unicode::graphemePrefix(cleaned, maxTitleCharacters);
    // Stopped by the bound with fewer than 201 characters begun: the last may
    // go on beyond what was read, so it is left out.
    const std::size_t count = unicode::graphemeCount(cleaned);
    return unicode::graphemePrefix(cleaned, std::min(maxTitleCharacters, count == 0 ? 0 : count - 1));
}

bool BrowserAddressDisplay::cleansToEmpty(std::string_view title) {
    // Longer, cleanTitle may stop at its bound inside the only character it
    // began, and so give nothing for a title with text.
    if (title.size() > maxTitleScalarsRead) return cleanTitle(title).empty();
    // Read to its end, a title keeps its first kept character.
    for (std::size_t at = 0; at < title.size();) {
        char32_t c = 0;
        const std::size_t length = unicode::scalarAt(title, at, c);
        if (length == 0) c = U'\uFFFD';
        at += length == 0 ? 1 : length;
        if (!displayText::isDropped(c) && !unicode::isWhitespace(c)) return false;
    }
    return true;
}

std::string BrowserAddressDisplay::tabTitle(std::string_view title, const std::optional<QUrl>& url) {
    std::string cleaned = cleanTitle(title);
    if (!cleaned.empty()) return cleaned;
    if (!url) return BrowserStrings::newTabTitle().toStdString();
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
