#include "DomainKit/Config/AppConfig.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using Key = AppConfig::Key;

ConfigValue text(const std::string& value) {
    return ConfigValue::fromString(value);
}
ConfigValue integer(std::int64_t value) {
    return ConfigValue::fromInt(value);
}
AppConfig with(const char* key, ConfigValue value) {
    return AppConfig::resolved({{key, std::move(value)}}, std::nullopt, 0);
}
std::optional<std::string> urlText(const std::optional<QUrl>& url) {
    return url ? std::optional(url->toString().toStdString()) : std::nullopt;
}

TEST(AppConfigRules, DefaultsReadAsTheBuiltInTable) {
    const AppConfig& d = AppConfig::defaults();
    EXPECT_EQ(d.items.size(), 30u);
    EXPECT_EQ(d.etag, std::nullopt);
    EXPECT_EQ(d.refreshIntervalSec, 300);
    EXPECT_TRUE(d.registerOpen());
    EXPECT_EQ(d.minSupportedBuild(), 0);
    EXPECT_EQ(d.latestBuild(), 0);
    EXPECT_EQ(d.updateURL(), std::nullopt);
    EXPECT_EQ(d.updateFeedURL(), std::nullopt);
    EXPECT_EQ(d.banner(), Announcement::disabled());
    EXPECT_FALSE(d.banner().isVisible());
    EXPECT_EQ(d.browserHomeURL().scheme(), "https");
    EXPECT_FALSE(d.browserHomeURL().host().isEmpty());
    EXPECT_NE(d.searchURLTemplate().find("/search?q={query}"), std::string::npos);
    EXPECT_EQ(d.supportURL(), std::nullopt);
    EXPECT_TRUE(d.telemetryEnabled());
    EXPECT_EQ(d.telemetryFlushIntervalSec(), 30);
    EXPECT_EQ(d.effectiveRefreshIntervalSec(), 300);
    EXPECT_TRUE(d.inboundCNEnabled());
    EXPECT_EQ(d.latestVersionName(), "");
    EXPECT_EQ(d.releaseNotes(), "");
    EXPECT_EQ(d.supportEmail(), "");
    EXPECT_EQ(d.linkDomain(), "");
    EXPECT_EQ(d.linkDownloadPageURL(), std::nullopt);
    EXPECT_EQ(d.legalPrivacyPolicyURL(), std::nullopt);
    EXPECT_EQ(d.legalTermsURL(), std::nullopt);
    EXPECT_EQ(d.legalAutoRenewRulesURL(), std::nullopt);
    EXPECT_EQ(d.legalPrivacyPolicyVersion(), "1");
    EXPECT_EQ(d.legalTermsVersion(), "1");
    EXPECT_EQ(d.legalAutoRenewRulesVersion(), "1");
    EXPECT_TRUE(d.featureSearchAIEnabled());
    EXPECT_TRUE(d.featureTranslateEnabled());
    EXPECT_TRUE(d.featureSupportChatEnabled());
    EXPECT_FALSE(d.emailBindCodeRequired());
    EXPECT_EQ(d.verificationCodeResendIntervalSec(), 60);
}

// Integer items: clamps, and a wrong kind or a fractional double reads the default.
TEST(AppConfigRules, IntegerItemsAreClampedOrFallBack) {
    using Getter = std::function<std::int64_t(const AppConfig&)>;
    const Getter flush = [](const AppConfig& c) { return c.telemetryFlushIntervalSec(); };
    const Getter resend = [](const AppConfig& c) { return c.verificationCodeResendIntervalSec(); };
    const Getter minimum = [](const AppConfig& c) { return c.minSupportedBuild(); };
    const Getter latest = [](const AppConfig& c) { return c.latestBuild(); };
    struct Case {
        const char* name;
        const char* key;
        ConfigValue value;
        Getter getter;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"flush below", Key::telemetryFlushIntervalSec, integer(1), flush, 5},
        {"flush above", Key::telemetryFlushIntervalSec, integer(99999), flush, 3600},
        {"flush text", Key::telemetryFlushIntervalSec, text("abc"), flush, 30},
        {"flush whole double", Key::telemetryFlushIntervalSec, ConfigValue::fromDouble(12.0), flush, 12},
        {"flush fractional double", Key::telemetryFlushIntervalSec, ConfigValue::fromDouble(12.5), flush, 30},
        {"flush huge double", Key::telemetryFlushIntervalSec, ConfigValue::fromDouble(1e30), flush, 30},
        {"resend below", Key::verificationCodeResendIntervalSec, integer(10), resend, 30},
        {"resend above", Key::verificationCodeResendIntervalSec, integer(1000), resend, 300},
        {"negative minimum", Key::minSupportedBuild, integer(-3), minimum, 0},
        {"negative latest", Key::latestBuild, integer(-5), latest, 0},
        {"latest as text", Key::latestBuild, text("9"), latest, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.getter(with(c.key, c.value)), c.expected);
    }
}

TEST(AppConfigRules, MistypedFlagReadsTheBuiltInDefault) {
    EXPECT_TRUE(with(Key::registerOpen, text("false")).registerOpen());
    EXPECT_TRUE(with(Key::telemetryEnabled, integer(0)).telemetryEnabled());
    EXPECT_FALSE(with(Key::telemetryEnabled, ConfigValue::fromBool(false)).telemetryEnabled());
    EXPECT_TRUE(with(Key::emailBindCodeRequired, ConfigValue::fromBool(true)).emailBindCodeRequired());
}

TEST(AppConfigRules, EffectiveRefreshInterval) {
    struct Case {
        std::int64_t field;
        std::optional<ConfigValue> item;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0, integer(30), 60},   {100000, std::nullopt, 86400}, {600, integer(30), 600},
        {0, integer(900), 900}, {-5, std::nullopt, 300},       {0, text("x"), 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::map<std::string, ConfigValue> items;
        if (c.item) items.emplace(Key::refreshIntervalSec, *c.item);
        EXPECT_EQ(AppConfig::resolved(items, std::nullopt, c.field).effectiveRefreshIntervalSec(), c.expected);
    }
}

TEST(AppConfigRules, WebURLRuleAndHomePageFallBack) {
    const QUrl builtIn = AppConfig::defaults().browserHomeURL();
    for (const char* bad :
         {"ftp://files.example.com/", "https:///nohost", "   ", "mailto:a@example.com", "not a url"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(with(Key::browserHomeURL, text(bad)).browserHomeURL(), builtIn);
        EXPECT_EQ(with(Key::supportURL, text(bad)).supportURL(), std::nullopt);
    }
    EXPECT_EQ(with(Key::browserHomeURL, integer(3)).browserHomeURL(), builtIn);
    EXPECT_EQ(urlText(with(Key::supportURL, text("  HTTP://help.example.com/a  ")).supportURL()),
              "http://help.example.com/a");
    EXPECT_EQ(with(Key::browserHomeURL, text("https://start.example.org/")).browserHomeURL(),
              QUrl("https://start.example.org/"));
}

TEST(AppConfigRules, SearchTemplateMustHoldThePlaceholder) {
    const std::string builtIn = AppConfig::defaults().searchURLTemplate();
    EXPECT_EQ(with(Key::searchURLTemplate, text("https://s.example.com/?q=")).searchURLTemplate(), builtIn);
    EXPECT_EQ(with(Key::searchURLTemplate, text("https://s.example.com/?q={query}")).searchURLTemplate(),
              "https://s.example.com/?q={query}");
}

TEST(AppConfigRules, SchemeConstrainedURLs) {
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http://legal.example.com/p", std::nullopt},
        {"HTTPS://legal.example.com/p", std::nullopt},
        {"https://legal.example.com/a b", std::nullopt},
        {" https://legal.example.com/p", std::nullopt},
        {"https://user@legal.example.com/p", std::nullopt},
        {"https://legal.example.com/p<", std::nullopt},
        {"https://-bad.example.com/", std::nullopt},
        {"https://legal.example.com:443/a/b?x=1&y=%2F#top", "https://legal.example.com:443/a/b?x=1&y=%2F#top"},
        {"https://legal.example.com", "https://legal.example.com"},
    };
    using Getter = std::optional<QUrl> (AppConfig::*)() const;
    const std::pair<const char*, Getter> getters[] = {
        {Key::legalPrivacyPolicyURL, &AppConfig::legalPrivacyPolicyURL},
        {Key::legalTermsURL, &AppConfig::legalTermsURL},
        {Key::legalAutoRenewRulesURL, &AppConfig::legalAutoRenewRulesURL},
        {Key::updateFeedURL, &AppConfig::updateFeedURL},
        {Key::linkDownloadPageURL, &AppConfig::linkDownloadPageURL},
    };
    for (const auto& [key, getter] : getters) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(key) + " " + c.value);
            EXPECT_EQ(urlText((with(key, text(c.value)).*getter)()), c.expected);
        }
    }
    EXPECT_EQ(AppConfig::urlSchemeConstraints().size(), 5u);
    EXPECT_EQ(AppConfig::hostnameConstraintKeys(), std::set<std::string>{Key::linkDomain});
}

TEST(AppConfigRules, HostNames) {
    struct Case {
        std::string value;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"link.example.com", true},
        {"a-b.example.co", true},
        {"x1.0y", true},
        {"localhost", false},
        {"192.168.0.1", false},
        {"example.0x1f", false},
        {"example.0x", false},
        {"-a.example.com", false},
        {"a-.example.com", false},
        {std::string(64, 'a') + ".com", false},
        {std::string(63, 'a') + ".com", true},
        {"Example.com", false},
        {"a..com", false},
        {".example.com", false},
        {"example.com.", false},
        {"ex_ample.com", false},
        {std::string(250, 'a') + ".com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AppConfig::satisfiesHostname(c.value), c.accepted);
        EXPECT_EQ(with(Key::linkDomain, text(c.value)).linkDomain(), c.accepted ? c.value : "");
    }
}

TEST(AppConfigRules, UpdateRules) {
    EXPECT_FALSE(with(Key::minSupportedBuild, integer(0)).requiresUpgrade(-10));
    EXPECT_TRUE(with(Key::minSupportedBuild, integer(120)).requiresUpgrade(119));
    EXPECT_FALSE(with(Key::minSupportedBuild, integer(120)).requiresUpgrade(120));
    EXPECT_FALSE(with(Key::latestBuild, integer(-5)).hasOptionalUpdate(0));
    EXPECT_TRUE(with(Key::latestBuild, integer(-5)).hasOptionalUpdate(-1));
    EXPECT_TRUE(with(Key::latestBuild, integer(7)).hasOptionalUpdate(6));
    EXPECT_FALSE(with(Key::latestBuild, integer(7)).hasOptionalUpdate(7));
}

TEST(AppConfigRules, Banner) {
    using Level = Announcement::Level;
    const auto banner = [](ConfigValue::Object object) {
        return with(Key::banner, ConfigValue::fromObject(std::move(object))).banner();
    };
    const Announcement full = banner({{"enabled", ConfigValue::fromBool(true)},
                                      {"level", text("critical")},
                                      {"text", text("维护通知")},
                                      {"link", text("https://status.example.com/")}});
    EXPECT_EQ(full, (Announcement{true, Level::Critical, "维护通知", QUrl("https://status.example.com/")}));
    EXPECT_TRUE(full.isVisible());

    EXPECT_EQ(banner({{"level", text("warning")}}).level, Level::Warning);
    EXPECT_EQ(banner({{"level", text("Warning")}}).level, Level::Info);
    EXPECT_EQ(banner({{"level", integer(2)}}).level, Level::Info);
    EXPECT_FALSE(banner({{"enabled", integer(1)}, {"text", text("x")}}).enabled);
    EXPECT_EQ(banner({{"link", text("javascript:alert(1)")}}).link, std::nullopt);
    EXPECT_FALSE(banner({{"enabled", ConfigValue::fromBool(true)}, {"text", text(" \n ")}}).isVisible());
    EXPECT_EQ(with(Key::banner, text("开")).banner(), Announcement::disabled());
}

TEST(AppConfigRules, UnknownItemsAreKeptAndAKnownKeyIsReplacedWhateverItsKind) {
    const AppConfig config =
        AppConfig::resolved({{"x.new", integer(1)}, {Key::telemetryEnabled, text("yes")}}, "t", 10);
    EXPECT_EQ(config.items.at("x.new"), integer(1));
    EXPECT_EQ(config.items.at(Key::telemetryEnabled), text("yes"));
    EXPECT_TRUE(config.telemetryEnabled());
}

}  // namespace
}  // namespace qiv
