#include "DataKit/Environment/AppEnvironment.h"
#include "DataKit/Environment/DeviceDescription.h"

#include "CoreKit/BuildNumber.h"
#include "CoreKit/DeviceInfo.h"
#include "CoreKit/Unicode.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QStringList>
#include <QtCore/QSysInfo>

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

namespace qiv {
namespace {

AppBundle bundleWith(std::map<std::string, QVariant> info, std::optional<std::string> identifier = "com.example.qiv") {
    return AppBundle{std::move(identifier), std::move(info)};
}

QVariant text(const char* value) {
    return QString::fromUtf8(value);
}

// Which backend addresses make an environment, and the address kept.
TEST(AppEnvironment, BackendAddressRules) {
    struct Case {
        const char* name;
        std::optional<QVariant> value;
        std::optional<const char*> kept;  // none: load gives nothing
    };
    const std::vector<Case> cases = {
        {"https", text("https://api.example.com/"), "https://api.example.com/"},
        {"kept as written, no slash added", text("https://api.example.com/base"), "https://api.example.com/base"},
        {"trimmed", text("  https://api.example.com\n"), "https://api.example.com"},
        {"http to this machine", text("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/"},
        {"http to another host", text("http://api.example.com/"), std::nullopt},
        {"unexpanded build setting", text("https://$(API_HOST)/"), std::nullopt},
        {"unexpanded setting anywhere", text("https://api.example.com/$(PATH)"), std::nullopt},
        {"ftp", text("ftp://api.example.com/"), std::nullopt},
        {"scheme in capitals", text("HTTPS://api.example.com/"), std::nullopt},
        {"no host", text("/app/v1"), std::nullopt},
        {"no scheme", text("api.example.com"), std::nullopt},
        {"not a URL", text("https://exa mple.com/"), std::nullopt},
        {"blank", text("   "), std::nullopt},
        {"a number", QVariant(443), std::nullopt},
        {"a list", QVariant(QStringList{QStringLiteral("https://api.example.com/")}), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, QVariant> info;
        if (c.value) info[AppBundle::apiBaseURLKey] = *c.value;
        const auto environment = AppEnvironment::load(bundleWith(info));
        ASSERT_EQ(environment.has_value(), c.kept.has_value());
        if (c.kept) EXPECT_EQ(environment->apiBaseURL.toString().toStdString(), *c.kept);
    }
}

TEST(AppEnvironment, StartingWithoutAnAddressNamesTheSetting) {
    try {
        AppEnvironment::loadRequired(bundleWith({{AppBundle::apiBaseURLKey, text("http://api.example.com")}}));
        ADD_FAILURE() << "started without a usable backend address";
    } catch (const MissingBackendAddressError& error) {
        EXPECT_NE(std::string(error.what()).find("API_BASE_URL"), std::string::npos);
    }
    EXPECT_EQ(AppEnvironment::loadRequired(bundleWith({{AppBundle::apiBaseURLKey, text("https://api.example.com")}}))
                  .apiBaseURL,
              QUrl(QStringLiteral("https://api.example.com")));
}

// The version, build and identifier, each with its default, and the texts
// read for showing: none where the value is absent, the build unparsed.
TEST(AppEnvironment, VersionBuildAndIdentifier) {
    using Text = std::optional<std::string>;
    struct Case {
        const char* name;
        std::optional<QVariant> version;
        std::optional<QVariant> build;
        std::optional<std::string> identifier;
        std::string expectedVersion;
        std::int64_t expectedBuild;
        std::string expectedIdentifier;
        Text versionText;
        Text buildText;
    };
    const std::vector<Case> cases = {
        {"all given", text("1.4.2"), text("1402"), "com.example.qiv", "1.4.2", 1402, "com.example.qiv", "1.4.2",
         "1402"},
        {"trimmed", text(" 1.4.2\n"), text(" 7 "), "com.example.qiv", "1.4.2", 7, "com.example.qiv", "1.4.2", "7"},
        {"missing", std::nullopt, std::nullopt, std::nullopt, "0.0.0", 0, "com.divoza.mac", std::nullopt, std::nullopt},
        {"blank version", text("  "), text("12"), "", "0.0.0", 12, "com.divoza.mac", std::nullopt, "12"},
        {"unexpanded", text("$(MARKETING_VERSION)"), text("$(BUILD)"), "a.b", "0.0.0", 0, "a.b", std::nullopt,
         std::nullopt},
        {"leading zero", text("1.0"), text("0123"), "a.b", "1.0", 0, "a.b", "1.0", "0123"},
        {"a letter", text("1.0"), text("12a"), "a.b", "1.0", 0, "a.b", "1.0", "12a"},
        {"ten digits", text("1.0"), text("1234567890"), "a.b", "1.0", 0, "a.b", "1.0", "1234567890"},
        {"nine digits", text("1.0"), text("123456789"), "a.b", "1.0", 123456789, "a.b", "1.0", "123456789"},
        {"build as a number", text("1.0"), QVariant(55), "a.b", "1.0", 0, "a.b", "1.0", std::nullopt},
        {"version as a number", QVariant(2.5), text("3"), "a.b", "0.0.0", 3, "a.b", std::nullopt, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, QVariant> info{{AppBundle::apiBaseURLKey, text("https://api.example.com")}};
        if (c.version) info[AppBundle::shortVersionKey] = *c.version;
        if (c.build) info[AppBundle::buildVersionKey] = *c.build;
        const auto environment = AppEnvironment::load(bundleWith(info, c.identifier));
        ASSERT_TRUE(environment.has_value());
        EXPECT_EQ(environment->appVersion, c.expectedVersion);
        EXPECT_EQ(environment->appBuild, c.expectedBuild);
        EXPECT_EQ(environment->bundleIdentifier, c.expectedIdentifier);
        EXPECT_EQ(environment->versionText, c.versionText);
        EXPECT_EQ(environment->buildText, c.buildText);
    }
}

TEST(BuildNumber, Parse) {
    const std::vector<std::pair<std::optional<std::string_view>, std::optional<std::int64_t>>> cases = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"07", std::nullopt},
        {"1", 1},
        {"2024", 2024},
        {"999999999", 999999999},
        {"1000000000", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1 ", std::nullopt},
        {"١٢", std::nullopt},
        {"12.3", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(BuildNumber::parse(input), expected) << (input ? std::string(*input) : "(none)");
        EXPECT_EQ(AppEnvironment::buildNumber(input), expected);
    }
}

// The build's own constants make a usable environment once an address is given.
TEST(AppBundle, BuildConstantsAreTheProjectsOwn) {
    const AppBundle built = AppBundle::fromBuild();
    ASSERT_TRUE(built.identifier.has_value());
    std::map<std::string, QVariant> info = built.info;
    info[AppBundle::apiBaseURLKey] = text("https://api.example.com");
    const auto environment = AppEnvironment::load(AppBundle{built.identifier, info});
    ASSERT_TRUE(environment.has_value());
    EXPECT_EQ(environment->bundleIdentifier, *built.identifier);
    EXPECT_NE(environment->appVersion, AppEnvironment::defaultAppVersion);
    EXPECT_GT(environment->appBuild, 0);
}

TEST(AppBundle, SettingsFileNamesOnlyTheBackendAddress) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const auto path = folder.path() / "app.ini";
    {
        std::ofstream out(path);
        out << "API_BASE_URL=https://dev.example.com/\nCFBundleVersion=999\nCFBundleShortVersionString=9.9.9\n";
    }
    const AppBundle base = bundleWith({{AppBundle::shortVersionKey, text("1.2.3")},
                                       {AppBundle::buildVersionKey, text("10203")},
                                       {AppBundle::apiBaseURLKey, text("https://api.example.com/")}});
    const auto environment = AppEnvironment::load(base.withSettingsFile(QString::fromStdString(path.string())));
    ASSERT_TRUE(environment.has_value());
    EXPECT_EQ(environment->apiBaseURL, QUrl(QStringLiteral("https://dev.example.com/")));
    EXPECT_EQ(environment->appVersion, "1.2.3");
    EXPECT_EQ(environment->appBuild, 10203);

    // No file: the build's values stay.
    EXPECT_EQ(base.withSettingsFile(QString::fromStdString((folder.path() / "none.ini").string())), base);
    // A file without the key changes nothing either.
    {
        std::ofstream out(folder.path() / "other.ini");
        out << "CFBundleVersion=5\n";
    }
    EXPECT_EQ(base.withSettingsFile(QString::fromStdString((folder.path() / "other.ini").string())), base);
}

TEST(DeviceDescription, ModelRule) {
    using Raw = std::optional<std::string>;
    struct Row {
        Raw product;
        Raw vendor;
        std::string expected;
    };
    const std::string seventy(70, 'x');
    const std::vector<Row> rows = {
        {std::nullopt, std::nullopt, "Linux"},
        {std::string(""), std::string("\n"), "Linux"},
        {std::string("ThinkPad X1 Carbon\n"), std::string("LENOVO\n"), "ThinkPad X1 Carbon"},
        {std::string("Board\0garbage", 13), std::nullopt, "Board"},
        {std::string("\0late", 5), std::string("Framework\n"), "Framework"},
        {std::nullopt, std::string("Dell Inc.\n"), "Dell Inc."},
        {std::string("To Be Filled By O.E.M.\n"), std::string("To be filled by O.E.M."), "Linux"},
        {std::string("System Product Name\n"), std::string("ASUS\n"), "ASUS"},
        {seventy, std::nullopt, std::string(64, 'x')},
        {std::string("Mod\xff") + "el", std::nullopt,
         "Mod\xEF\xBF\xBD"
         "el"},
    };
    const auto view = [](const Raw& raw) { return raw ? std::optional<std::string_view>(*raw) : std::nullopt; };
    for (const Row& row : rows) {
        EXPECT_EQ(DeviceDescription::modelFromDMI(view(row.product), view(row.vendor)), row.expected)
            << row.product.value_or("(none)") << " / " << row.vendor.value_or("(none)");
    }
    // Characters, not bytes, are counted.
    const std::string han = [] {
        std::string s;
        for (int i = 0; i < 70; ++i) s += "型";
        return s;
    }();
    EXPECT_EQ(unicode::scalarCount(DeviceDescription::modelFromDMI(han, std::nullopt)), 64u);

    const std::string model = DeviceDescription::model();
    EXPECT_FALSE(model.empty());
    EXPECT_NE(model, "Mac");
    EXPECT_LE(unicode::scalarCount(model), 64u);
    EXPECT_EQ(DeviceDescription::meta().model, model);
}

TEST(DeviceDescription, OSVersionIsTheDistributionsRelease) {
    const std::vector<std::tuple<std::string, std::string>> rows = {
        {"12", "12"},
        {"24.04", "24.04"},
        {" 39 \n", "39"},
        {"", "6.18.44"},
        {"unknown", "6.18.44"},
        {std::string(40, '9'), std::string(32, '9')},
    };
    for (const auto& [release, expected] : rows) {
        EXPECT_EQ(DeviceDescription::osVersionFromRelease(release, "6.18.44"), expected) << release;
    }
}

// The device lists show this: a bare "12" names no system.
TEST(DeviceDescription, OSVersionNamesTheDistributionWithItsRelease) {
    struct Row {
        const char* pretty;
        const char* release;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Debian GNU/Linux 12 (bookworm)", "12", "Debian GNU/Linux 12 (bookworm)"},
        {"Ubuntu 24.04.1 LTS", "24.04", "Ubuntu 24.04.1 LTS"},
        {"  Arch Linux \n", "unknown", "Arch Linux"},
        // Too long with its edition: the edition goes, the release stays.
        {"Fedora Linux 40 (Workstation Edition)", "40", "Fedora Linux 40"},
        {"Some Very Long Distribution Name 2024.1 (Codename)", "2024.1", "Some Very Long Distribution Name"},
        {"(unnamed edition with a very long bracket text)", "1", "(unnamed edition with a very lon"},
        {"", "12", "12"},
        {"unknown", "", "6.18.44"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DeviceDescription::osVersionFromNames(row.pretty, row.release, "6.18.44"), row.expected)
            << row.pretty;
    }
    const std::string pretty = QSysInfo::prettyProductName().toStdString();
    const std::string release = QSysInfo::productVersion().toStdString();
    EXPECT_EQ(DeviceDescription::meta().osVersion,
              DeviceDescription::osVersionFromNames(pretty, release, DeviceInfo::osVersion()));
    EXPECT_LE(unicode::graphemeCount(DeviceDescription::meta().osVersion), DeviceDescription::maxOSVersionLength);
    if (pretty != "unknown" && !pretty.empty()) EXPECT_NE(DeviceDescription::meta().osVersion, release);
}

}  // namespace
}  // namespace qiv
