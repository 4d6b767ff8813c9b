#include "DomainKit/Config/AppConfig.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

#include <utility>

namespace qiv {
namespace {

using Items = std::map<std::string, ConfigValue>;

ConfigValue text(const char* value) {
    return ConfigValue::fromString(std::string(value));
}
ConfigValue integer(std::int64_t value) {
    return ConfigValue::fromInt(value);
}

// The search engine behind the built-in home page and search template.
constexpr const char* builtInHomePage = "https://www.google.com";
constexpr const char* builtInSearchTemplate = "https://www.google.com/search?q={query}";

// One row per known key, in the order of Key::all().
std::vector<std::pair<std::string, ConfigValue>> defaultRows() {
    using K = AppConfig::Key;
    ConfigValue::Object banner{
        {"enabled", ConfigValue::fromBool(false)},
        {"level", text("info")},
        {"text", text("")},
        {"link", text("")},
    };
    return {
        {K::registerOpen, ConfigValue::fromBool(true)},
        {K::minSupportedBuild, integer(0)},
        {K::latestBuild, integer(0)},
        {K::updateURL, text("")},
        {K::updateFeedURL, text("")},
        {K::banner, ConfigValue::fromObject(std::move(banner))},
        {K::browserHomeURL, text(builtInHomePage)},
        {K::searchURLTemplate, text(builtInSearchTemplate)},
        {K::supportURL, text("")},
        {K::telemetryEnabled, ConfigValue::fromBool(true)},
        {K::telemetryFlushIntervalSec, integer(30)},
        {K::refreshIntervalSec, integer(300)},
        {K::inboundCNEnabled, ConfigValue::fromBool(true)},
        {K::latestVersionName, text("")},
        {K::releaseNotes, text("")},
        {K::supportEmail, text("")},
        {K::linkDomain, text("")},
        {K::linkDownloadPageURL, text("")},
        {K::legalPrivacyPolicyURL, text("")},
        {K::legalTermsURL, text("")},
        {K::legalAutoRenewRulesURL, text("")},
        {K::legalPrivacyPolicyVersion, text("1")},
        {K::legalTermsVersion, text("1")},
        {K::legalAutoRenewRulesVersion, text("1")},
        {K::featureSearchAIEnabled, ConfigValue::fromBool(true)},
        {K::featureTranslateEnabled, ConfigValue::fromBool(true)},
        {K::featureSupportChatEnabled, ConfigValue::fromBool(true)},
        {K::emailBindCodeRequired, ConfigValue::fromBool(false)},
        {K::verificationCodeResendIntervalSec, integer(60)},
        {K::browserDownloadAPKOpenEnabled, ConfigValue::fromBool(true)},
    };
}

}  // namespace

const std::vector<std::string>& AppConfig::Key::all() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (auto& [key, value] : defaultRows()) {
            result.push_back(key);
        }
        return result;
    }();
    return keys;
}

const AppConfig& AppConfig::defaults() {
    static const AppConfig config = [] {
        AppConfig result;
        for (auto& [key, value] : defaultRows()) {
            result.items.insert_or_assign(key, std::move(value));
        }
        result.refreshIntervalSec = 300;
        return result;
    }();
    return config;
}

AppConfig AppConfig::resolved(const std::map<std::string, ConfigValue>& items, std::optional<std::string> etag,
                              std::int64_t refreshIntervalSec) {
    AppConfig result;
    result.items = defaults().items;
    for (const auto& [key, value] : items) {
        result.items.insert_or_assign(key, value);
    }
    result.etag = std::move(etag);
    result.refreshIntervalSec = refreshIntervalSec;
    return result;
}

bool Announcement::isVisible() const {
    return enabled && !unicode::trimWhitespace(text).empty();
}

namespace {

const ConfigValue* find(const std::map<std::string, ConfigValue>& items, const char* key) {
    const auto it = items.find(key);
    return it == items.end() ? nullptr : &it->second;
}

// Plain http(s) with a host; the trimmed text otherwise unchanged.
std::optional<QUrl> parseWebURL(std::string_view text) {
    const std::string trimmed = unicode::trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(trimmed), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

std::string defaultString(const char* key) {
    const ConfigValue* value = find(AppConfig::defaults().items, key);
    return value ? value->stringValue().value_or(std::string()) : std::string();
}

bool isNumericLabel(std::string_view label) {
    if (label.empty()) return false;
    if (std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    if (label.substr(0, 2) != "0x") return false;
    return std::all_of(label.begin() + 2, label.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

const std::map<std::string, std::string>& AppConfig::urlSchemeConstraints() {
    static const std::map<std::string, std::string> table{
        {Key::updateFeedURL, "https"}, {Key::linkDownloadPageURL, "https"},    {Key::legalPrivacyPolicyURL, "https"},
        {Key::legalTermsURL, "https"}, {Key::legalAutoRenewRulesURL, "https"},
    };
    return table;
}

const std::set<std::string>& AppConfig::hostnameConstraintKeys() {
    static const std::set<std::string> keys{Key::linkDomain};
    return keys;
}

// Each reader falls back to the built-in table, never to another server value.
bool AppConfig::boolItem(const char* key) const {
    if (const ConfigValue* value = find(items, key); value && value->boolValue()) return *value->boolValue();
    if (const ConfigValue* value = find(defaults().items, key); value && value->boolValue()) {
        return *value->boolValue();
    }
    return false;
}

std::int64_t AppConfig::intItem(const char* key) const {
    if (const ConfigValue* value = find(items, key); value && value->intValue()) return *value->intValue();
    if (const ConfigValue* value = find(defaults().items, key); value && value->intValue()) {
        return *value->intValue();
    }
    return 0;
}

std::string AppConfig::stringItem(const char* key) const {
    if (const ConfigValue* value = find(items, key); value && value->stringValue()) return *value->stringValue();
    return defaultString(key);
}

std::optional<QUrl> AppConfig::schemeConstrainedURL(const char* key) const {
    const auto& constraints = urlSchemeConstraints();
    const auto constraint = constraints.find(key);
    if (constraint == constraints.end()) return std::nullopt;
    std::string text = stringItem(key);
    if (!satisfiesURLScheme(text, constraint->second)) text = defaultString(key);
    if (text.empty()) return std::nullopt;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool AppConfig::satisfiesURLScheme(std::string_view text, std::string_view scheme) {
    if (text.empty()) return true;
    const QString pattern = QStringLiteral("\\A") +
                            QRegularExpression::escape(QString::fromUtf8(scheme.data(), qsizetype(scheme.size()))) +
                            QStringLiteral("://[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?") +
                            QStringLiteral("(?:[/?](?:[A-Za-z0-9\\-._~:/?@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*)?") +
                            QStringLiteral("(?:#(?:[A-Za-z0-9\\-._~:/?@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*)?\\z");
    const QRegularExpression expression(pattern);
    if (!expression.isValid()) return false;
    const QString subject = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QRegularExpressionMatch match = expression.match(subject);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == subject.size();
}

bool AppConfig::satisfiesHostname(std::string_view text) {
    if (text.empty()) return true;
    if (text.size() > 253) return false;
    std::vector<std::string_view> labels;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        labels.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (labels.size() < 2) return false;
    for (const std::string_view label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        const bool plain = std::all_of(label.begin(), label.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        });
        if (!plain) return false;
    }
    return !isNumericLabel(labels.back());
}

bool AppConfig::registerOpen() const {
    return boolItem(Key::registerOpen);
}
std::int64_t AppConfig::minSupportedBuild() const {
    return std::max<std::int64_t>(0, intItem(Key::minSupportedBuild));
}
std::int64_t AppConfig::latestBuild() const {
    return std::max<std::int64_t>(0, intItem(Key::latestBuild));
}
std::optional<QUrl> AppConfig::updateURL() const {
    return parseWebURL(stringItem(Key::updateURL));
}
std::optional<QUrl> AppConfig::updateFeedURL() const {
    return schemeConstrainedURL(Key::updateFeedURL);
}

Announcement AppConfig::banner() const {
    const ConfigValue* value = find(items, Key::banner);
    const auto object = value ? value->objectValue() : std::nullopt;
    if (!object) return Announcement::disabled();
    const auto entry = [&](const char* name) -> const ConfigValue* { return find(*object, name); };
    Announcement result;
    if (const ConfigValue* level = entry("level"); level && level->stringValue()) {
        if (*level->stringValue() == "warning") result.level = Announcement::Level::Warning;
        if (*level->stringValue() == "critical") result.level = Announcement::Level::Critical;
    }
    if (const ConfigValue* link = entry("link"); link && link->stringValue())
        result.link = parseWebURL(*link->stringValue());
    if (const ConfigValue* enabled = entry("enabled"); enabled && enabled->boolValue())
        result.enabled = *enabled->boolValue();
    if (const ConfigValue* text = entry("text"); text && text->stringValue()) result.text = *text->stringValue();
    return result;
}

QUrl AppConfig::browserHomeURL() const {
    if (auto url = parseWebURL(stringItem(Key::browserHomeURL))) return *url;
    if (auto url = parseWebURL(defaultString(Key::browserHomeURL))) return *url;
    return QUrl(QString::fromLatin1(builtInHomePage));
}

std::string AppConfig::searchURLTemplate() const {
    std::string text = stringItem(Key::searchURLTemplate);
    if (text.find(queryPlaceholder) != std::string::npos) return text;
    return defaultString(Key::searchURLTemplate);
}

std::optional<QUrl> AppConfig::supportURL() const {
    return parseWebURL(stringItem(Key::supportURL));
}
bool AppConfig::telemetryEnabled() const {
    return boolItem(Key::telemetryEnabled);
}
std::int64_t AppConfig::telemetryFlushIntervalSec() const {
    return std::clamp<std::int64_t>(intItem(Key::telemetryFlushIntervalSec), 5, 3600);
}
std::int64_t AppConfig::effectiveRefreshIntervalSec() const {
    const std::int64_t interval = refreshIntervalSec > 0 ? refreshIntervalSec : intItem(Key::refreshIntervalSec);
    return std::clamp<std::int64_t>(interval, 60, 86400);
}
bool AppConfig::inboundCNEnabled() const {
    return boolItem(Key::inboundCNEnabled);
}
std::string AppConfig::latestVersionName() const {
    return stringItem(Key::latestVersionName);
}
std::string AppConfig::releaseNotes() const {
    return stringItem(Key::releaseNotes);
}
std::string AppConfig::supportEmail() const {
    return stringItem(Key::supportEmail);
}
std::string AppConfig::linkDomain() const {
    std::string text = stringItem(Key::linkDomain);
    return satisfiesHostname(text) ? text : defaultString(Key::linkDomain);
}
std::optional<QUrl> AppConfig::linkDownloadPageURL() const {
    return schemeConstrainedURL(Key::linkDownloadPageURL);
}
std::optional<QUrl> AppConfig::legalPrivacyPolicyURL() const {
    return schemeConstrainedURL(Key::legalPrivacyPolicyURL);
}
std::optional<QUrl> AppConfig::legalTermsURL() const {
    return schemeConstrainedURL(Key::legalTermsURL);
}
std::optional<QUrl> AppConfig::legalAutoRenewRulesURL() const {
    return schemeConstrainedURL(Key::legalAutoRenewRulesURL);
}
std::string AppConfig::legalPrivacyPolicyVersion() const {
    return stringItem(Key::legalPrivacyPolicyVersion);
}
std::string AppConfig::legalTermsVersion() const {
    return stringItem(Key::legalTermsVersion);
}
std::string AppConfig::legalAutoRenewRulesVersion() const {
    return stringItem(Key::legalAutoRenewRulesVersion);
}
bool AppConfig::featureSearchAIEnabled() const {
    return boolItem(Key::featureSearchAIEnabled);
}
bool AppConfig::featureTranslateEnabled() const {
    return boolItem(Key::featureTranslateEnabled);
}
bool AppConfig::featureSupportChatEnabled() const {
    return boolItem(Key::featureSupportChatEnabled);
}
bool AppConfig::emailBindCodeRequired() const {
    return boolItem(Key::emailBindCodeRequired);
}
std::int64_t AppConfig::verificationCodeResendIntervalSec() const {
    return std::clamp<std::int64_t>(intItem(Key::verificationCodeResendIntervalSec), 30, 300);
}

bool AppConfig::requiresUpgrade(std::int64_t currentBuild) const {
    const std::int64_t minimum = intItem(Key::minSupportedBuild);
    return minimum >= 1 && currentBuild < minimum;
}

bool AppConfig::hasOptionalUpdate(std::int64_t currentBuild) const {
    return currentBuild < std::max<std::int64_t>(0, intItem(Key::latestBuild));
}

}  // namespace qiv
