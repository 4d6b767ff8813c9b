#pragma once

#include "DomainKit/Config/ConfigValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The effective remote configuration: the server's items laid over the
// built-in defaults, with the entity tag and refresh interval of the reply
// that produced them.
struct AppConfig {
    // The wire keys of every item the application knows.
    struct Key {
        Key() = delete;

        static constexpr const char* registerOpen = "switch.register.open";
        static constexpr const char* minSupportedBuild = "app.min_supported_build";
        static constexpr const char* latestBuild = "app.latest_build";
        static constexpr const char* updateURL = "app.update_url";
        static constexpr const char* updateFeedURL = "app.update_feed_url";
        static constexpr const char* banner = "announcement.banner";
        static constexpr const char* browserHomeURL = "browser.home_url";
        static constexpr const char* searchURLTemplate = "browser.search_url_template";
        static constexpr const char* supportURL = "support.url";
        static constexpr const char* telemetryEnabled = "telemetry.enabled";
        static constexpr const char* telemetryFlushIntervalSec = "telemetry.flush_interval_sec";
        static constexpr const char* refreshIntervalSec = "config.refresh_interval_sec";
        static constexpr const char* inboundCNEnabled = "feature.inbound_cn.enabled";
        static constexpr const char* latestVersionName = "app.latest_version_name";
        static constexpr const char* releaseNotes = "app.release_notes";
        static constexpr const char* supportEmail = "support.email";
        static constexpr const char* linkDomain = "link.domain";
        static constexpr const char* linkDownloadPageURL = "link.download_page_url";
        static constexpr const char* legalPrivacyPolicyURL = "legal.privacy_policy_url";
        static constexpr const char* legalTermsURL = "legal.terms_url";
        static constexpr const char* legalAutoRenewRulesURL = "legal.auto_renew_rules_url";
        static constexpr const char* legalPrivacyPolicyVersion = "legal.privacy_policy_version";
        static constexpr const char* legalTermsVersion = "legal.terms_version";
        static constexpr const char* legalAutoRenewRulesVersion = "legal.auto_renew_rules_version";
        static constexpr const char* featureSearchAIEnabled = "feature.search_ai.enabled";
        static constexpr const char* featureTranslateEnabled = "feature.translate.enabled";
        static constexpr const char* featureSupportChatEnabled = "feature.support_chat.enabled";
        static constexpr const char* emailBindCodeRequired = "auth.email_bind.code_required";
        static constexpr const char* verificationCodeResendIntervalSec = "auth.verification_code.resend_interval_sec";
        static constexpr const char* browserDownloadAPKOpenEnabled = "browser.download.apk_open_enabled";

        // The 30 keys above, in this order.
        static const std::vector<std::string>& all();
    };

    // Every known key (defaults included) and any other key the server sent.
    std::map<std::string, ConfigValue> items;
    // Absent for the built-in configuration.
    std::optional<std::string> etag;
    // As the reply stated it; readers bound it.
    std::int64_t refreshIntervalSec = 0;

    // The built-in configuration: one item per known key, no entity tag, a
    // refresh interval of 300 seconds. Built once, shared read-only.
    static const AppConfig& defaults();

    // The defaults with every given item laid over them (a given key replaces
    // the default whatever its kind; unknown keys are kept), and the tag and
    // interval as given. Validation is the readers' business. Never fails.
    static AppConfig resolved(const std::map<std::string, ConfigValue>& items, std::optional<std::string> etag,
                              std::int64_t refreshIntervalSec);

    bool operator==(const AppConfig&) const = default;
};

}  // namespace qiv
