#include "BrowserFeature/WebEngine/Storage/WebEngineStorage.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace qiv {
namespace {

namespace fs = std::filesystem;

constexpr const char* renewedSuffix = "-0123456789abcdef0123456789abcdef";
constexpr const char* otherSuffix = "-fedcba9876543210fedcba9876543210";

std::set<std::string> foldersIn(const fs::path& parent) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(parent))
        if (entry.is_directory()) names.insert(entry.path().filename().string());
    return names;
}

// The sweep the program runs at its start, before the engine loads: it keeps
// the folders the marker names and removes what earlier storage left.
TEST(WebEngineStorageTest, TheSweepKeepsTheFoldersInUseAndRemovesWhatEarlierStorageLeft) {
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        std::string inUseSuffix;
        std::set<std::string> kept;
    };
    const std::string renewed = std::string("WebEngine") + renewedSuffix;
    const std::string other = std::string("WebEngine") + otherSuffix;
    const Case cases[] = {
        {"never renewed: nothing goes", std::nullopt, "", {"WebEngine", renewed, other, "WebEngine-keep"}},
        {"renewed: the base and other renewals go",
         std::string(renewedSuffix),
         renewedSuffix,
         {renewed, "WebEngine-keep"}},
        {"a marker not of the form is none",
         std::string("-../../elsewhere"),
         "",
         {"WebEngine", renewed, other, "WebEngine-keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder temp;
        for (const char* kind : {"data", "cache"}) {
            for (const std::string& name : {std::string("WebEngine"), renewed, other, std::string("WebEngine-keep")})
                fs::create_directories(temp.path() / kind / name / "Cookies");
        }
        const WebEngineStorageFolders base{QString::fromStdString((temp.path() / "data" / "WebEngine").string()),
                                           QString::fromStdString((temp.path() / "cache" / "WebEngine").string())};
        if (c.marker) std::ofstream(base.markerPath()) << *c.marker;

        const WebEngineStorageFolders inUse = base.sweepLeftovers();
        EXPECT_EQ(inUse.data, base.data + QString::fromStdString(c.inUseSuffix));
        EXPECT_EQ(inUse.cache, base.cache + QString::fromStdString(c.inUseSuffix));
        EXPECT_EQ(foldersIn(temp.path() / "data"), c.kept);
        EXPECT_EQ(foldersIn(temp.path() / "cache"), c.kept);
        // A second sweep, as the engine's page factory makes when it loads, finds nothing more.
        base.sweepLeftovers();
        EXPECT_EQ(foldersIn(temp.path() / "data"), c.kept);
    }
}

TEST(WebEngineStorageTest, APreviousRunsStagedDownloadsGo) {
    test::TemporaryFolder temp;
    const fs::path root = temp.path() / "downloads-staging";
    fs::create_directories(root / "download-1");
    std::ofstream(root / "download-1" / "part") << "bytes";
    WebEngineDownloadStaging::removePreviousRuns(QString::fromStdString(root.string()));
    EXPECT_FALSE(fs::exists(root));
    WebEngineDownloadStaging::removePreviousRuns(QString());  // none given: nothing to do
    EXPECT_TRUE(fs::exists(temp.path()));
}

}  // namespace
}  // namespace qiv
