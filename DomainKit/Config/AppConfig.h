#pragma once

#include "DomainKit/Config/Announcement.h"
#include "DomainKit/Config/ConfigValue.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

    // The marker a search template must hold; replaced by the encoded query.
    static constexpr const char* queryPlaceholder = "{query}";
    // Keys whose URL must use exactly this scheme.
    static const std::map<std::string, std::string>& urlSchemeConstraints();
    // Keys whose value must be a host name.
    static const std::set<std::string>& hostnameConstraintKeys();

    // Typed reading. None fails: a missing, mistyped, out-of-range or invalid
    // item reads as the built-in default (or the bound it is clamped to), so a
    // faulty server item never disables a feature.
    bool registerOpen() const;
    std::int64_t minSupportedBuild() const;  // negative reads as 0
    std::int64_t latestBuild() const;        // negative reads as 0
    std::optional<QUrl> updateURL() const;
    std::optional<QUrl> updateFeedURL() const;  // https only
    Announcement banner() const;
    QUrl browserHomeURL() const;  // never absent
    std::string searchURLTemplate() const;
    std::optional<QUrl> supportURL() const;
    bool telemetryEnabled() const;
    std::int64_t telemetryFlushIntervalSec() const;  // 5...3600
    // The reply's own interval when positive, else the item; 60...86400.
    std::int64_t effectiveRefreshIntervalSec() const;
    bool inboundCNEnabled() const;
    std::string latestVersionName() const;
    std::string releaseNotes() const;
    std::string supportEmail() const;
    std::string linkDomain() const;  // a host name or empty
    std::optional<QUrl> linkDownloadPageURL() const;
    std::optional<QUrl> legalPrivacyPolicyURL() const;
    std::optional<QUrl> legalTermsURL() const;
    std::optional<QUrl> legalAutoRenewRulesURL() const;
    std::string legalPrivacyPolicyVersion() const;
    std::string legalTermsVersion() const;
    std::string legalAutoRenewRulesVersion() const;
    bool featureSearchAIEnabled() const;
    bool featureTranslateEnabled() const;
    bool featureSupportChatEnabled() const;
    bool emailBindCodeRequired() const;
    std::int64_t verificationCodeResendIntervalSec() const;  // 30...300

    // Only a minimum of 1 or more can force an upgrade.
    bool requiresUpgrade(std::int64_t currentBuild) const;
    bool hasOptionalUpdate(std::int64_t currentBuild) const;

    // Empty, or 1-253 bytes of at least two dot-separated labels of 1-63 bytes
    // of a-z, 0-9 and "-" (not at either end of a label), the last one not
    // numeric (digits only, or "0x" and hex digits).
    static bool satisfiesHostname(std::string_view text);
    // Empty, or the whole text is an address of exactly this scheme (case
    // sensitive) with a plain host, optional port, path, query and fragment of
    // unreserved, reserved and percent-escaped characters only.
    static bool satisfiesURLScheme(std::string_view text, std::string_view scheme);

    bool operator==(const AppConfig&) const = default;

private:
    bool boolItem(const char* key) const;
    std::int64_t intItem(const char* key) const;
    std::string stringItem(const char* key) const;
    std::optional<QUrl> schemeConstrainedURL(const char* key) const;
};

}  // namespace qiv
