#include "DomainKit/Config/AppConfig.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <set>

namespace qiv {
namespace {

using Key = AppConfig::Key;

ConfigValue appConfigText(const char* value) {
    return ConfigValue::fromString(std::string(value));
}
ConfigValue appConfigInteger(std::int64_t value) {
    return ConfigValue::fromInt(value);
}

TEST(AppConfig, BuiltInDefaultsHoldOneItemPerKeyInTableOrder) {
    // Wire key and built-in value, in table order. The home page and the
    // search template are checked for their form below.
    const std::vector<std::pair<std::string, std::optional<ConfigValue>>> table = {
        {"switch.register.open", ConfigValue::fromBool(true)},
        {"app.min_supported_build", appConfigInteger(0)},
        {"app.latest_build", appConfigInteger(0)},
        {"app.update_url", appConfigText("")},
        {"app.update_feed_url", appConfigText("")},
        {"announcement.banner", ConfigValue::fromObject(ConfigValue::Object{{"enabled", ConfigValue::fromBool(false)},
                                                                            {"level", appConfigText("info")},
                                                                            {"text", appConfigText("")},
                                                                            {"link", appConfigText("")}})},
        {"browser.home_url", std::nullopt},
        {"browser.search_url_template", std::nullopt},
        {"support.url", appConfigText("")},
        {"telemetry.enabled", ConfigValue::fromBool(true)},
        {"telemetry.flush_interval_sec", appConfigInteger(30)},
        {"config.refresh_interval_sec", appConfigInteger(300)},
        {"feature.inbound_cn.enabled", ConfigValue::fromBool(true)},
        {"app.latest_version_name", appConfigText("")},
        {"app.release_notes", appConfigText("")},
        {"support.email", appConfigText("")},
        {"link.domain", appConfigText("")},
        {"link.download_page_url", appConfigText("")},
        {"legal.privacy_policy_url", appConfigText("")},
        {"legal.terms_url", appConfigText("")},
        {"legal.auto_renew_rules_url", appConfigText("")},
        {"legal.privacy_policy_version", appConfigText("1")},
        {"legal.terms_version", appConfigText("1")},
        {"legal.auto_renew_rules_version", appConfigText("1")},
        {"feature.search_ai.enabled", ConfigValue::fromBool(true)},
        {"feature.translate.enabled", ConfigValue::fromBool(true)},
        {"feature.support_chat.enabled", ConfigValue::fromBool(true)},
        {"auth.email_bind.code_required", ConfigValue::fromBool(false)},
        {"auth.verification_code.resend_interval_sec", appConfigInteger(60)},
        {"browser.download.apk_open_enabled", ConfigValue::fromBool(true)},
    };
    const AppConfig& defaults = AppConfig::defaults();
    ASSERT_EQ(Key::all().size(), 30u);
    ASSERT_EQ(defaults.items.size(), 30u);
    EXPECT_EQ(defaults.etag, std::nullopt);
    EXPECT_EQ(defaults.refreshIntervalSec, 300);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [key, value] = table[i];
        EXPECT_EQ(Key::all()[i], key) << i;
        ASSERT_EQ(defaults.items.count(key), 1u) << key;
        if (value) {
            EXPECT_EQ(defaults.items.at(key), *value) << key;
        }
    }
}

TEST(AppConfig, KeyConstantsNameTheirWireKeys) {
    const std::pair<const char*, const char*> table[] = {
        {Key::registerOpen, "switch.register.open"},
        {Key::minSupportedBuild, "app.min_supported_build"},
        {Key::latestBuild, "app.latest_build"},
        {Key::updateURL, "app.update_url"},
        {Key::updateFeedURL, "app.update_feed_url"},
        {Key::banner, "announcement.banner"},
        {Key::browserHomeURL, "browser.home_url"},
        {Key::searchURLTemplate, "browser.search_url_template"},
        {Key::supportURL, "support.url"},
        {Key::telemetryEnabled, "telemetry.enabled"},
        {Key::telemetryFlushIntervalSec, "telemetry.flush_interval_sec"},
        {Key::refreshIntervalSec, "config.refresh_interval_sec"},
        {Key::inboundCNEnabled, "feature.inbound_cn.enabled"},
        {Key::latestVersionName, "app.latest_version_name"},
        {Key::releaseNotes, "app.release_notes"},
        {Key::supportEmail, "support.email"},
        {Key::linkDomain, "link.domain"},
        {Key::linkDownloadPageURL, "link.download_page_url"},
        {Key::legalPrivacyPolicyURL, "legal.privacy_policy_url"},
        {Key::legalTermsURL, "legal.terms_url"},
        {Key::legalAutoRenewRulesURL, "legal.auto_renew_rules_url"},
        {Key::legalPrivacyPolicyVersion, "legal.privacy_policy_version"},
        {Key::legalTermsVersion, "legal.terms_version"},
        {Key::legalAutoRenewRulesVersion, "legal.auto_renew_rules_version"},
        {Key::featureSearchAIEnabled, "feature.search_ai.enabled"},
        {Key::featureTranslateEnabled, "feature.translate.enabled"},
        {Key::featureSupportChatEnabled, "feature.support_chat.enabled"},
        {Key::emailBindCodeRequired, "auth.email_bind.code_required"},
        {Key::verificationCodeResendIntervalSec, "auth.verification_code.resend_interval_sec"},
        {Key::browserDownloadAPKOpenEnabled, "browser.download.apk_open_enabled"},
    };
    std::set<std::string> seen;
    for (const auto& [constant, wire] : table) {
        EXPECT_STREQ(constant, wire);
        EXPECT_TRUE(seen.insert(constant).second) << wire;
    }
    EXPECT_EQ(seen, std::set<std::string>(Key::all().begin(), Key::all().end()));
}

TEST(AppConfig, BuiltInHomePageAndSearchTemplateKeepTheirForm) {
    const AppConfig& defaults = AppConfig::defaults();
    const auto home = defaults.items.at(Key::browserHomeURL).stringValue();
    ASSERT_TRUE(home);
    const QUrl homeURL(QString::fromStdString(*home), QUrl::StrictMode);
    EXPECT_TRUE(homeURL.isValid());
    EXPECT_EQ(homeURL.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(homeURL.host().isEmpty());
    EXPECT_TRUE(homeURL.path().isEmpty());
    EXPECT_FALSE(homeURL.hasQuery());

    const auto search = defaults.items.at(Key::searchURLTemplate).stringValue();
    ASSERT_TRUE(search);
    const QUrl searchURL(QString::fromStdString(*search));
    EXPECT_EQ(searchURL.scheme(), QStringLiteral("https"));
    EXPECT_EQ(searchURL.host(), homeURL.host());
    EXPECT_EQ(searchURL.path(), QStringLiteral("/search"));
    EXPECT_EQ(QUrlQuery(searchURL).queryItemValue(QStringLiteral("q")), QStringLiteral("{query}"));
    EXPECT_NE(search->find("{query}"), std::string::npos);  // the literal placeholder, not an escaped one
}

TEST(AppConfig, ResolvedLaysTheGivenItemsOverTheDefaults) {
    const std::map<std::string, ConfigValue> server = {
        {Key::telemetryFlushIntervalSec, appConfigInteger(12)},
        {Key::registerOpen, appConfigText("yes")},  // wrong kind, replaces all the same
        {Key::banner, ConfigValue::null()},         // so does null
        {"feature.brand_new",
         ConfigValue::fromArray(ConfigValue::Array{appConfigInteger(1)})},  // unknown keys are kept
    };
    const AppConfig config = AppConfig::resolved(server, "W-7", 120);
    EXPECT_EQ(config.etag, std::optional<std::string>("W-7"));
    EXPECT_EQ(config.refreshIntervalSec, 120);
    EXPECT_EQ(config.items.size(), 31u);
    for (const auto& [key, value] : server) {
        EXPECT_EQ(config.items.at(key), value) << key;
    }
    for (const auto& key : Key::all()) {
        if (server.count(key) == 0) {
            EXPECT_EQ(config.items.at(key), AppConfig::defaults().items.at(key)) << key;
        }
    }
    // Resolving never touches the shared defaults.
    EXPECT_EQ(AppConfig::defaults().items.at(Key::registerOpen), ConfigValue::fromBool(true));
    EXPECT_EQ(AppConfig::defaults().items.count("feature.brand_new"), 0u);
}

TEST(AppConfig, ResolvedWithoutItemsIsTheDefaultsWithTheGivenTagAndInterval) {
    EXPECT_EQ(AppConfig::resolved({}, std::nullopt, 300), AppConfig::defaults());
    const AppConfig config = AppConfig::resolved({}, "", 0);
    EXPECT_EQ(config.items, AppConfig::defaults().items);
    EXPECT_EQ(config.etag, std::optional<std::string>(""));
    EXPECT_EQ(config.refreshIntervalSec, 0);
    EXPECT_NE(config, AppConfig::defaults());
}

}  // namespace
}  // namespace qiv
