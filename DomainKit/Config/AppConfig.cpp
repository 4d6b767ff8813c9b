#include "DomainKit/Config/AppConfig.h"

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
constexpr const char* builtInHomePage = "https://www.bing.com";
constexpr const char* builtInSearchTemplate = "https://www.bing.com/search?q={query}";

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

}  // namespace qiv
