#include "BrowserFeature/Stores/FileBrowserTabRepository.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"
#include "TestSupport/TemporaryFolder.h"

#include <filesystem>
#include <fstream>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Disposition = BrowserOpenDisposition;

// The session over the real "tabs.json".
class BrowserSessionFileTests : public test::BrowserSessionFixture {
public:
    void SetUp() override { ASSERT_TRUE(folder.valid()); }

    std::filesystem::path dir() const { return folder.path() / "Browser"; }
    std::filesystem::path tabsFile() const { return dir() / FileBrowserTabRepository::fileName; }
    std::vector<std::filesystem::path> keptAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir()))
            if (entry.path().filename().string().rfind("tabs.corrupt-", 0) == 0) found.push_back(entry.path());
        return found;
    }
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TemporaryFolder folder;
};

TEST_F(BrowserSessionFileTests, ABadFileChangesNothingAndIsNeverOverwritten) {
    struct Case {
        const char* name;
        bool damaged;  // else unreadable: a folder in the file's place
    };
    for (const auto& c : {Case{"damaged", true}, Case{"unreadable", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir());
        if (c.damaged) {
            std::ofstream(tabsFile(), std::ios::binary) << "{not json";
        } else {
            std::filesystem::create_directories(tabsFile() / "inside");
        }
        FileBrowserTabRepository file(dir(), 30);
        const auto session = make({.repository = &file});
        const auto before = session->state();
        runTask(session->restore());
        EXPECT_EQ(session->state(), before);

        session->open(url("https://a.example/"), std::nullopt, Disposition::NewTab);
        wait(1s);
        file.drain();
        turn();
        const auto aside = keptAside();
        if (!c.damaged) {
            // What could not be read may be readable later (a mode mended):
            // it stays where it is, and this run saves nothing over it.
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(std::filesystem::is_directory(tabsFile() / "inside"));
            continue;
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(contents(aside.front()), "{not json");
        const auto written = runTask(file.readNormalTabs());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->activeTab()->url, url("https://a.example/"));
    }
}

TEST_F(BrowserSessionFileTests, TheTerminationWriteIsTheLastWord) {
    FileBrowserTabRepository file(dir(), 30);
    file.writeSynchronously(BrowserTabGroup(
        BrowserScope::Normal,
        {web("A", "https://a.example/"), web("B", "https://b.example/"), web("C", "https://c.example/")}, "A"));
    const auto session = make({.saveDelay = Nanoseconds::zero(), .repository = &file});
    runTask(session->restore());

    session->selectTab("B");
    // That save is under way while the user goes on and the application quits.
    turn();
    session->selectTab("C");
    const auto tabs = session->prepareForTermination();
    ASSERT_TRUE(tabs);
    file.writeSynchronously(*tabs);
    session->selectTab("A");
    wait(1s);
    file.drain();
    turn();
    const auto written = runTask(file.readNormalTabs());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->activeTabID(), "C");
}

}  // namespace
}  // namespace qiv
