#include "TestSupport/TemporaryFolder.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using nlohmann::json;

const TunnelProgramVersion embedded{"112", "1.4.0"};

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

TEST(EmbeddedTunnelProgram, ParsesOnlyAManifestOfTheExpectedProgramWithBothVersions) {
    EXPECT_EQ(EmbeddedTunnelProgram::parse(manifest(), manifestIdentifier),
              (EmbeddedTunnelProgram{manifestIdentifier, embedded, "config.sock"}));
    EXPECT_EQ(EmbeddedTunnelProgram::parse(manifest({{"configurationService", nullptr}}), manifestIdentifier),
              (EmbeddedTunnelProgram{manifestIdentifier, embedded, std::nullopt}))
        << "a program without a configuration socket still counts";
    EXPECT_EQ(
        EmbeddedTunnelProgram::parse(manifest({{"configurationService", "../x"}}), manifestIdentifier)->machServiceName,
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
        EXPECT_EQ(EmbeddedTunnelProgram::parse(m, manifestIdentifier), std::nullopt) << m.dump();
    EXPECT_EQ(EmbeddedTunnelProgram::parse(std::nullopt, manifestIdentifier), std::nullopt);
}

TEST(EmbeddedTunnelProgram, LoadsOnlyAPlainSmallManifestFile) {
    test::TemporaryFolder folder;
    ASSERT_TRUE(folder.valid());
    const auto path = EmbeddedTunnelProgram::embeddedManifest(folder.path());
    EXPECT_EQ(path, folder.path() / "share/qiv-browser/tunnel/manifest.json");
    EXPECT_EQ(EmbeddedTunnelProgram::load(path, manifestIdentifier), std::nullopt) << "no file";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << manifest().dump();
    EXPECT_EQ(EmbeddedTunnelProgram::load(path, manifestIdentifier),
              (EmbeddedTunnelProgram{manifestIdentifier, embedded, "config.sock"}));

    const auto link = folder.path() / "link.json";
    std::filesystem::create_symlink(path, link);
    EXPECT_EQ(EmbeddedTunnelProgram::load(link, manifestIdentifier), std::nullopt) << "a symbolic link is not followed";

    const auto large = folder.path() / "large.json";
    auto big = manifest();
    big["padding"] = std::string(EmbeddedTunnelProgram::maxManifestBytes, 'x');
    std::ofstream(large) << big.dump();
    EXPECT_EQ(EmbeddedTunnelProgram::load(large, manifestIdentifier), std::nullopt) << "an oversized file is not read";

    const auto broken = folder.path() / "broken.json";
    std::ofstream(broken) << manifest().dump().substr(0, 20);
    EXPECT_EQ(EmbeddedTunnelProgram::load(broken, manifestIdentifier), std::nullopt);
    EXPECT_EQ(EmbeddedTunnelProgram::load(folder.path(), manifestIdentifier), std::nullopt)
        << "a folder is no manifest";
    EXPECT_EQ(EmbeddedTunnelProgram::installedManifest("/usr/local"),
              std::filesystem::path("/usr/local/share/qiv-tunnel/manifest.json"));
}

TEST(EmbeddedTunnelProgram, AVersionTextIsOneShortVisibleWord) {
    struct Case {
        const char* name;
        std::string text;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"a dotted version", "1.4.0", true},
        {"a build digest", "3f2a9c0d11e2b7a4", true},
        {"a pre-release", "1.4.0-rc.1+git~2", true},
        {"64 characters", std::string(64, '7'), true},
        {"empty", "", false},
        {"a line feed", "3f2a\n[INFO] forged", false},
        {"a carriage return", "112\r", false},
        {"a blank", "1.4 beta", false},
        {"a tab", "1.4\t0", false},
        {"NUL", std::string("1.4\0", 4), false},
        {"not ASCII", "1.4版", false},
        {"65 characters", std::string(65, '7'), false},
        {"100 KB", std::string(100 * 1024, '1'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TunnelProgramVersion::isUsableText(c.text), c.usable);
        for (const char* key : {"build", "version"}) {
            EXPECT_EQ(EmbeddedTunnelProgram::parse(manifest({{key, c.text}}), manifestIdentifier).has_value(), c.usable)
                << key;
        }
    }
}

TEST(EmbeddedTunnelProgram, AnInstallerMayWriteOnlyAManifestTheReaderTakesAsWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> refused;  // the member, "" for the whole manifest
    };
    const auto with = [](json overrides) { return manifest(std::move(overrides)).dump(); };
    auto padded = manifest();
    padded["version"] = "1";
    const std::string large = padded.dump() + std::string(EmbeddedTunnelProgram::maxManifestBytes, ' ');
    const std::vector<Case> cases = {
        {"the four members", with({}), std::nullopt},
        {"no configuration service", with({{"configurationService", nullptr}}), std::nullopt},
        {"a service name with \"../\"", with({{"configurationService", "../config.sock"}}), "configurationService"},
        {"a service name with a slash", with({{"configurationService", "a/b"}}), "configurationService"},
        {"a hidden service name", with({{"configurationService", ".config"}}), "configurationService"},
        {"an empty service name", with({{"configurationService", ""}}), "configurationService"},
        {"a service name that is no text", with({{"configurationService", 7}}), "configurationService"},
        {"a build with a line feed", with({{"build", "3f2a\n9c"}}), "build"},
        {"a build that is no text", with({{"build", 112}}), "build"},
        {"no build", with({{"build", nullptr}}), "build"},
        {"a 100 KB version", with({{"version", std::string(100 * 1024, '1')}}), ""},
        {"a 1 KB version", with({{"version", std::string(1024, '1')}}), "version"},
        {"another identifier", with({{"identifier", "com.other.tunnel"}}), "identifier"},
        {"an unknown member", with({{"exec", "/bin/sh"}}), "exec"},
        {"a manifest larger than the reader reads", large, ""},
        {"no JSON", "{\"identifier\":", ""},
        {"no object", "[]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EmbeddedTunnelProgram::installRefusal(c.bytes, manifestIdentifier), c.refused);
        // Whatever passes reads back whole, exactly as written.
        if (!c.refused) {
            const auto read = EmbeddedTunnelProgram::parse(json::parse(c.bytes), manifestIdentifier);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->machServiceName.has_value(), json::parse(c.bytes).contains("configurationService"));
        }
    }
}

TEST(TunnelProgramVersion, DescriptionIsShortVersionThenBuildInParentheses) {
    EXPECT_EQ(embedded.description(), "1.4.0(112)");
}

}  // namespace
}  // namespace qiv
