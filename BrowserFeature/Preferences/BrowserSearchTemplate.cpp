#include "BrowserFeature/Preferences/BrowserSearchTemplate.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"
#include "DomainKit/Config/AppConfig.h"

#include <QtCore/QUrlQuery>

#include <array>
#include <utility>

namespace qiv {
namespace {

constexpr std::string_view placeholder = AppConfig::queryPlaceholder;
// Stands in for the placeholder wherever the template is read as an address,
// so braces never reach the parser.
constexpr std::string_view marker = "QUERY";

bool hasPlaceholder(std::string_view text) {
    return text.find(placeholder) != std::string_view::npos;
}

std::optional<QUrl> templateComponents(const std::string& templateText) {
    std::string text;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = templateText.find(placeholder, start);
        if (found == std::string::npos) break;
        text.append(templateText, start, found - start);
        text += marker;
        start = found + placeholder.size();
    }
    text.append(templateText, start);
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// Both absent (or empty) count as equal.
bool sameLowercased(const QString& a, const QString& b) {
    return a.toLower() == b.toLower();
}

QString pathOrSlash(const QUrl& url) {
    const QString path = url.path(QUrl::FullyDecoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

struct EngineMatch {
    std::string_view match;
    QString (*name)();
};
// First match wins; "google." covers every country domain.
constexpr std::array<EngineMatch, 5> engines{{
    {"google.", &BrowserStrings::engineGoogle},
    {"bing.com", &BrowserStrings::engineBing},
    {"baidu.com", &BrowserStrings::engineBaidu},
    {"duckduckgo.com", &BrowserStrings::engineDuckDuckGo},
    {"sogou.com", &BrowserStrings::engineSogou},
}};

}  // namespace

BrowserSearchTemplate::BrowserSearchTemplate(std::string templateText)
    : template_(hasPlaceholder(templateText) ? std::move(templateText) : AppConfig::defaults().searchURLTemplate()) {}

std::optional<QUrl> BrowserSearchTemplate::url(std::string_view query) const {
    return ResolveBrowserInputUseCase().searchURL(query, template_);
}

std::optional<std::string> BrowserSearchTemplate::queryItemName() const {
    const auto components = templateComponents(template_);
    if (!components || !components->hasQuery()) return std::nullopt;
    const QUrlQuery items(*components);
    for (const auto& [name, value] : items.queryItems(QUrl::FullyDecoded)) {
        if (value == QLatin1String(marker.data(), qsizetype(marker.size()))) return name.toStdString();
    }
    return std::nullopt;
}

std::optional<std::string> BrowserSearchTemplate::query(const std::optional<QUrl>& url) const {
    if (!url || !url->isValid()) return std::nullopt;
    const auto name = queryItemName();
    if (!name) return std::nullopt;
    const auto components = templateComponents(template_);
    if (!components) return std::nullopt;
    if (!sameLowercased(components->scheme(), url->scheme())) return std::nullopt;
    if (!sameLowercased(components->host(), url->host())) return std::nullopt;
    if (pathOrSlash(*components) != pathOrSlash(*url)) return std::nullopt;
    if (!url->hasQuery()) return std::nullopt;
    // Percent escapes are decoded; a "+" stays a "+".
    const QString wanted = QString::fromStdString(*name);
    for (const auto& [itemName, value] : QUrlQuery(*url).queryItems(QUrl::FullyDecoded)) {
        if (itemName != wanted) continue;
        std::string trimmed = unicode::trimWhitespace(value.toStdString());
        if (trimmed.empty()) return std::nullopt;
        return trimmed;
    }
    return std::nullopt;
}

std::string BrowserSearchTemplate::engineName() const {
    const auto components = templateComponents(template_);
    const std::string host = components ? components->host().toLower().toStdString() : std::string();
    for (const auto& engine : engines) {
        if (host.find(engine.match) != std::string::npos) return engine.name().toStdString();
    }
    if (host.starts_with("www.")) return host.substr(4);
    return host;
}

}  // namespace qiv
