#include "TestSupport/TemporaryFolder.h"
#include "TunnelSupport/Install/EmbeddedSystemExtension.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qiv {
namespace {

using nlohmann::json;

const SystemExtensionVersion embedded{"112", "1.4.0"};

const std::string manifestIdentifier = "com.veltrasso.client.tunnel";

json manifest(json overrides = json::object()) {
    json m = {{"identifier", manifestIdentifier},
              {"build", "112"},
              {"version", "1.4.0"},
              {"configurationService", "config.sock"}};
    for (auto& [key, value] : overrides.items()) {
        if (value.is_null())
            m.erase(key);
        else
            m[key] = value;
    }
    return m;
}

TEST(EmbeddedSystemExtension, ParsesOnlyAManifestOfTheExpectedProgramWithBothVersions) {
    EXPECT_EQ(EmbeddedSystemExtension::parse(manifest(), manifestIdentifier),
              (EmbeddedSystemExtension{manifestIdentifier, embedded, "config.sock"}));
    EXPECT_EQ(EmbeddedSystemExtension::parse(manifest({{"configurationService", nullptr}}), manifestIdentifier),
              (EmbeddedSystemExtension{manifestIdentifier, embedded, std::nullopt}))
        << "a program without a configuration socket still counts";
    EXPECT_EQ(EmbeddedSystemExtension::parse(manifest({{"configurationService", "../x"}}), manifestIdentifier)
                  ->machServiceName,
              std::nullopt)
        << "an unusable socket name is none";
    const json refused[] = {
        manifest({{"identifier", "com.other.tunnel"}}),
        manifest({{"identifier", manifestIdentifier + " "}}),
        manifest({{"identifier", nullptr}}),
        manifest({{"build", nullptr}}),
        manifest({{"build", 112}}),
        manifest({{"version", nullptr}}),
        json::array({manifest()}),
    };
    for (const auto& m : refused)
        EXPECT_EQ(EmbeddedSystemExtension::parse(m, manifestIdentifier), std::nullopt) << m.dump();
    EXPECT_EQ(EmbeddedSystemExtension::parse(std::nullopt, manifestIdentifier), std::nullopt);
}

TEST(EmbeddedSystemExtension, LoadsOnlyAPlainSmallManifestFile) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const auto path = EmbeddedSystemExtension::embeddedManifest(folder.path());
    EXPECT_EQ(path, folder.path() / "share/qiv-browser/tunnel/manifest.json");
    EXPECT_EQ(EmbeddedSystemExtension::load(path, manifestIdentifier), std::nullopt) << "no file";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << manifest().dump();
    EXPECT_EQ(EmbeddedSystemExtension::load(path, manifestIdentifier),
              (EmbeddedSystemExtension{manifestIdentifier, embedded, "config.sock"}));

    const auto link = folder.path() / "link.json";
    std::filesystem::create_symlink(path, link);
    EXPECT_EQ(EmbeddedSystemExtension::load(link, manifestIdentifier), std::nullopt)
        << "a symbolic link is not followed";

    const auto large = folder.path() / "large.json";
    auto big = manifest();
    big["padding"] = std::string(EmbeddedSystemExtension::maxManifestBytes, 'x');
    std::ofstream(large) << big.dump();
    EXPECT_EQ(EmbeddedSystemExtension::load(large, manifestIdentifier), std::nullopt)
        << "an oversized file is not read";

    const auto broken = folder.path() / "broken.json";
    std::ofstream(broken) << manifest().dump().substr(0, 20);
    EXPECT_EQ(EmbeddedSystemExtension::load(broken, manifestIdentifier), std::nullopt);
    EXPECT_EQ(EmbeddedSystemExtension::load(folder.path(), manifestIdentifier), std::nullopt)
        << "a folder is no manifest";
    EXPECT_EQ(EmbeddedSystemExtension::installedManifest("/usr/local"),
              std::filesystem::path("/usr/local/share/qiv-tunnel/manifest.json"));
}

TEST(SystemExtensionVersion, DescriptionIsShortVersionThenBuildInParentheses) {
    EXPECT_EQ(embedded.description(), "1.4.0(112)");
}

}  // namespace
}  // namespace qiv
