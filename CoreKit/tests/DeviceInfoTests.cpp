#include "CoreKit/DeviceInfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <regex>

namespace qiv {
namespace {

TEST(DeviceInfo, LanguageTagKeepsLanguageAndRegion) {
    struct Case {
        std::vector<std::string> preferred;
        std::string tag;
    };
    const Case cases[] = {
        {{"en-US"}, "en-US"},
        {{"zh-Hans-CN"}, "zh-CN"},
        {{"zh-Hant-TW"}, "zh-TW"},
        {{"en"}, "en"},
        {{}, "zh-CN"},
        {{""}, "zh-CN"},
        {{"de-DE", "en-US"}, "de-DE"},
        {{"sr-Latn-RS-x-private"}, "sr-private"},
        {{"zh--Hans"}, "zh--Hans"},  // two pieces once empty ones are dropped: unchanged
        {{"-zh-Hans-CN-"}, "zh-CN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceInfo::languageTag(c.preferred), c.tag) << (c.preferred.empty() ? "<none>" : c.preferred[0]);
    }
}

TEST(DeviceInfo, OSVersionDropsAZeroPatch) {
    EXPECT_EQ(DeviceInfo::formatOSVersion(14, 0, 0), "14.0");
    EXPECT_EQ(DeviceInfo::formatOSVersion(14, 2, 1), "14.2.1");
    EXPECT_EQ(DeviceInfo::formatOSVersion(6, 10, 0), "6.10");
    EXPECT_EQ(DeviceInfo::formatOSVersion(2147483647, 2147483647, 2147483647).size(), 32u);
}

TEST(DeviceInfo, OSVersionFromKernelRelease) {
    const std::pair<std::string, std::string> cases[] = {
        {"6.1.0-18-amd64", "6.1"},
        {"5.15.133.1-microsoft-standard-WSL2", "5.15.133"},
        {"6.8.12", "6.8.12"},
        {"6.9-rc2", "6.9"},
        {"6", "6.0"},
        {"6.", "6.0"},
        {"4.19.0+", "4.19"},
        {"", "0.0"},
        {"generic", "0.0"},
    };
    for (const auto& [release, version] : cases) {
        EXPECT_EQ(DeviceInfo::osVersionFromKernelRelease(release), version) << release;
    }
}

TEST(DeviceInfo, RunningOSVersionHasTheNumericForm) {
    const std::string version = DeviceInfo::osVersion();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+(\.[1-9]\d*)?)"))) << version;
    EXPECT_LE(version.size(), 32u);
}

TEST(DeviceInfo, ModelIdentifierChoosesAndCuts) {
    EXPECT_EQ(DeviceInfo::modelIdentifier("TestModel9,1", "x86_64"), "TestModel9,1");
    EXPECT_EQ(DeviceInfo::modelIdentifier("", "x86_64"), "x86_64");
    EXPECT_EQ(DeviceInfo::modelIdentifier("", ""), "unknown");
    EXPECT_EQ(DeviceInfo::modelIdentifier(std::string(70, 'm'), "x86_64"), std::string(64, 'm'));
    // Cut by characters, never inside one.
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "机";
    std::string expected;
    for (int i = 0; i < 64; ++i) expected += "机";
    EXPECT_EQ(DeviceInfo::modelIdentifier(wide, ""), expected);
}

TEST(DeviceInfo, ModelIdentifierReadsTheEnvironmentThenUname) {
    const QByteArray previous = qgetenv("SIMULATOR_MODEL_IDENTIFIER");
    const bool hadPrevious = qEnvironmentVariableIsSet("SIMULATOR_MODEL_IDENTIFIER");

    qputenv("SIMULATOR_MODEL_IDENTIFIER", "TestModel1,1");
    EXPECT_EQ(DeviceInfo::modelIdentifier(), "TestModel1,1");

    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    qputenv("SIMULATOR_MODEL_IDENTIFIER", "");
    EXPECT_EQ(DeviceInfo::modelIdentifier(), name.machine);
    qunsetenv("SIMULATOR_MODEL_IDENTIFIER");
    EXPECT_EQ(DeviceInfo::modelIdentifier(), name.machine);

    if (hadPrevious) qputenv("SIMULATOR_MODEL_IDENTIFIER", previous);
}

TEST(DeviceInfo, PreferredLanguageTagHasAtMostLanguageAndRegion) {
    const std::string tag = DeviceInfo::preferredLanguageTag();
    EXPECT_FALSE(tag.empty());
    EXPECT_NE(tag, "C");
    EXPECT_LE(std::count(tag.begin(), tag.end(), '-'), 1) << tag;
}

}  // namespace
}  // namespace qiv
