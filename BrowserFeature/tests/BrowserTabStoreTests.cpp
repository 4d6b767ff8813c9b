#include "BrowserFeature/Stores/BrowserSessionCodec.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"
#include "BrowserFeature/Stores/FileBrowserTabRepository.h"
#include "BrowserFeature/Stores/InMemoryBrowserTabRepository.h"

#include "BrowserFeature/tests/BrowserFileFixture.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace qiv {
namespace {

using test::BrowserFileFixture;
using test::runTask;

const Date kBrowserTabStoreAt = dateFromUnixMilliseconds(1'740'816'930'000);

BrowserTab webTab(const std::string& id, const std::string& url, std::string title = "T") {
    return BrowserTab(id, BrowserScope::Normal, BrowserTabKind::Web, QUrl(QString::fromStdString(url)),
                      std::move(title), false, 0, kBrowserTabStoreAt);
}

BrowserTabGroup group(std::vector<BrowserTab> tabs, std::optional<std::string> active) {
    return BrowserTabGroup(BrowserScope::Normal, std::move(tabs), std::move(active));
}

std::string tabJSON(const std::string& id, const std::string& kind, const std::string& url,
                    const std::string& at = "2025-03-01T08:15:30Z") {
    std::string text = R"({"id":")" + id + R"(","kind":")" + kind + R"(","lastAccessAt":")" + at + R"(","title":"x")";
    if (!url.empty()) text += R"(,"url":")" + url + "\"";
    return text + "}";
}

std::string browserTabStoreFileJSON(const std::vector<std::string>& tabs, const std::string& active = "",
                                    int version = 1) {
    std::string text = "{";
    if (!active.empty()) text += R"("activeTabID":")" + active + "\",";
    text += R"("tabs":[)";
    for (std::size_t i = 0; i < tabs.size(); ++i) text += (i ? "," : "") + tabs[i];
    return text + R"(],"version":)" + std::to_string(version) + "}";
}

std::vector<std::string> browserTabStoreIds(const std::optional<BrowserTabGroup>& g) {
    std::vector<std::string> out;
    if (g) {
        for (const auto& tab : g->tabs()) out.push_back(tab.id());
    }
    return out;
}

TEST(BrowserSessionCodecTests, WritesSortedKeysWholeSecondsAndOmitsAbsentValues) {
    BrowserTab fresh("n", BrowserScope::Normal, BrowserTabKind::NewTab, std::nullopt, "新标签页", true, 40,
                     dateFromUnixMilliseconds(1'740'816'930'750));
    const std::string bytes = BrowserSessionCodec::encode(group({fresh, webTab("w", "https://a.example/p")}, "w"));
    EXPECT_EQ(bytes, R"({"activeTabID":"w","tabs":[{"id":"n","kind":"newTab","lastAccessAt":"2025-03-01T08:15:30Z",)"
                     R"("title":"新标签页"},{"id":"w","kind":"web","lastAccessAt":"2025-03-01T08:15:30Z","title":"T",)"
                     R"("url":"https://a.example/p"}],"version":1})");
    EXPECT_EQ(BrowserSessionCodec::encode(BrowserTabGroup(BrowserScope::Normal, {}, std::nullopt)),
              R"({"tabs":[],"version":1})");
}

TEST(BrowserSessionCodecTests, RoundTripKeepsOrderAndActiveAndDropsDisplayState) {
    BrowserTab a = webTab("a", "https://a.example/", std::string(250, 'x'));
    a.desktopMode = true;
    a.scrollY = 300;
    const auto decoded =
        BrowserSessionCodec::decode(BrowserSessionCodec::encode(group({a, webTab("b", "http://b.example/")}, "a")), 30);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(browserTabStoreIds(decoded), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(decoded->activeTabID(), "a");
    EXPECT_EQ(decoded->tabs()[0].title, std::string(200, 'x'));
    EXPECT_FALSE(decoded->tabs()[0].desktopMode);
    EXPECT_EQ(decoded->tabs()[0].scrollY, 0);
    EXPECT_EQ(decoded->tabs()[1].url, QUrl("http://b.example/"));
}

TEST(BrowserSessionCodecTests, IncognitoIsNotPersistable) {
    BrowserTab tab("i", BrowserScope::Incognito, BrowserTabKind::NewTab, std::nullopt, "", false, 0,
                   kBrowserTabStoreAt);
    EXPECT_THROW(BrowserSessionCodec::encode(BrowserTabGroup(BrowserScope::Incognito, {tab}, "i")),
                 BrowserSessionCodec::CodecError);
}

TEST(BrowserSessionCodecTests, DecodingTable) {
    const std::string good = tabJSON("a", "web", "https://a.example/");
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t maxTabs;
        std::vector<std::string> ids;
        std::string active;
    };
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back(tabJSON("t" + std::to_string(i), "web", "https://e.example/"));
    const std::vector<Case> cases = {
        {"not JSON", "nope", 30, {}, ""},
        {"version 2", browserTabStoreFileJSON({good}, "", 2), 30, {}, ""},
        {"fractional date",
         browserTabStoreFileJSON({tabJSON("a", "web", "https://a.example/", "2025-03-01T08:15:30.5Z")}),
         30,
         {},
         ""},
        {"missing title",
         R"({"tabs":[{"id":"a","kind":"web","lastAccessAt":"2025-03-01T08:15:30Z"}],"version":1})",
         30,
         {},
         ""},
        {"cap", browserTabStoreFileJSON(forty), 30, {}, "t29"},
        {"cap of zero is one", browserTabStoreFileJSON(forty), 0, {"t0"}, "t0"},
        {"negative cap is one", browserTabStoreFileJSON(forty), -3, {"t0"}, "t0"},
        {"duplicate id keeps first", browserTabStoreFileJSON({good, tabJSON("a", "newTab", "")}), 30, {"a"}, "a"},
        {"duplicate after unknown kind keeps neither",
         browserTabStoreFileJSON(
             {tabJSON("a", "video", "https://a.example/"), tabJSON("a", "web", "https://a.example/")}),
         30,
         {},
         ""},
        {"ftp web tab and hostless new tab dropped",
         browserTabStoreFileJSON({tabJSON("f", "web", "ftp://f.example/"), tabJSON("n", "newTab", "https://"), good}),
         30,
         {"a"},
         "a"},
        {"new tab with valid url restored",
         browserTabStoreFileJSON({tabJSON("n", "newTab", "https://n.example/"), good}, "n"),
         30,
         {"n", "a"},
         "n"},
        {"web without url dropped", browserTabStoreFileJSON({tabJSON("w", "web", ""), good}), 30, {"a"}, "a"},
        {"empty id dropped", browserTabStoreFileJSON({tabJSON("", "web", "https://x.example/"), good}), 30, {"a"}, "a"},
        {"unknown active falls to last",
         browserTabStoreFileJSON({good, tabJSON("b", "searchResults", "https://s.example/?q=1")}, "zz"),
         30,
         {"a", "b"},
         "b"},
        {"no usable tab", browserTabStoreFileJSON({tabJSON("w", "web", "")}), 30, {}, ""},
    };
    for (const Case& c : cases) {
        const auto decoded = BrowserSessionCodec::decode(c.bytes, c.maxTabs);
        if (std::string(c.name) == "cap") {
            ASSERT_TRUE(decoded) << c.name;
            EXPECT_EQ(decoded->tabs().size(), 30u);
            EXPECT_EQ(decoded->activeTabID(), c.active);
            continue;
        }
        EXPECT_EQ(browserTabStoreIds(decoded), c.ids) << c.name;
        if (decoded) EXPECT_EQ(decoded->activeTabID(), c.active) << c.name;
    }
}

class FileBrowserTabRepositoryTests : public BrowserFileFixture {};

TEST_F(FileBrowserTabRepositoryTests, ReadOutcomes) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: unreadable
        bool exists;
        bool tabs;
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false, false, false},
        {"unreadable", std::nullopt, true, false, false},
        {"not JSON", std::string("{"), true, false, true},
        {"version 2", browserTabStoreFileJSON({tabJSON("a", "web", "https://a.example/")}, "", 2), true, false, true},
        {"fraction", browserTabStoreFileJSON({tabJSON("a", "web", "https://a.example/", "2025-03-01T08:15:30.1Z")}),
         true, false, true},
        {"good", browserTabStoreFileJSON({tabJSON("a", "web", "https://a.example/")}), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        if (c.exists) c.bytes ? put("tabs.json", *c.bytes) : makeUnreadable("tabs.json");
        FileBrowserTabRepository repository(dir(), 30);
        const auto read = runTask(repository.readNormalTabs());
        EXPECT_EQ(read.has_value(), c.tabs);
        EXPECT_EQ(keptAside("tabs").size(), c.keptAside ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(file("tabs.json")), c.exists && !c.keptAside);
    }
}

TEST_F(FileBrowserTabRepositoryTests, WriteCreatesFolderOwnerOnlyAndReadsBack) {
    FileBrowserTabRepository repository(dir(), 30);
    EXPECT_FALSE(std::filesystem::exists(dir()));
    runTask(repository.writeNormalTabs(group({webTab("a", "https://a.example/")}, "a")));
    const auto perms = std::filesystem::status(file("tabs.json")).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(browserTabStoreIds(runTask(repository.readNormalTabs())), std::vector<std::string>{"a"});
}

// A tabs file that cannot be read (another user's, mode 000; here a folder in
// its place, which root cannot read either) is left as it is, as the library's
// and the downloads' are: no write of the run replaces it or moves it aside,
// whether the restore read it first or not, so the tabs come back once it is
// readable again.
TEST_F(FileBrowserTabRepositoryTests, AnUnreadableFileIsLeftAloneAndNoWriteOfTheRunReplacesIt) {
    const BrowserTabGroup tabs = group({webTab("a", "https://a.example/")}, "a");
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "read, then written" : "written at quit before any read");
        std::filesystem::remove_all(dir());
        makeUnreadable("tabs.json");
        FileBrowserTabRepository repository(dir(), 30);
        if (readFirst) EXPECT_FALSE(runTask(repository.readNormalTabs()));
        EXPECT_THROW(repository.writeSynchronously(tabs), std::runtime_error);
        EXPECT_THROW(runTask(repository.writeNormalTabs(tabs)), std::runtime_error);
        EXPECT_TRUE(keptAside("tabs").empty());
        EXPECT_TRUE(std::filesystem::exists(file("tabs.json") / "inside")) << "left where it was";
        EXPECT_EQ(repository.setAside(), std::nullopt);
    }
    if (::geteuid() != 0) {
        // The real case, where the mode bits hold.
        std::filesystem::remove_all(dir());
        put("tabs.json", browserTabStoreFileJSON({tabJSON("kept", "web", "https://kept.example/")}));
        std::filesystem::permissions(file("tabs.json"), std::filesystem::perms::none);
        {
            FileBrowserTabRepository repository(dir(), 30);
            EXPECT_FALSE(runTask(repository.readNormalTabs()));
            EXPECT_THROW(repository.writeSynchronously(tabs), std::runtime_error);
        }
        std::filesystem::permissions(file("tabs.json"), std::filesystem::perms::owner_read);
        FileBrowserTabRepository mended(dir(), 30);
        EXPECT_EQ(browserTabStoreIds(runTask(mended.readNormalTabs())), std::vector<std::string>{"kept"});
    }
}

// Content that does not decode, and a file beyond the bound, are kept aside
// and the repository says where, for the notice; the next write starts anew.
TEST_F(FileBrowserTabRepositoryTests, UnusableContentIsKeptAsideAndReported) {
    const BrowserTabGroup tabs = group({webTab("a", "https://a.example/")}, "a");
    for (const bool oversized : {false, true}) {
        SCOPED_TRACE(oversized ? "beyond the bound" : "not JSON");
        std::filesystem::remove_all(dir());
        put("tabs.json", "{");
        if (oversized) std::filesystem::resize_file(file("tabs.json"), BrowserStorageLocation::maxFileBytes + 1);
        FileBrowserTabRepository repository(dir(), 30);
        EXPECT_FALSE(runTask(repository.readNormalTabs()));
        const auto kept = keptAside("tabs");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(repository.setAside(), dir() / kept[0]);
        runTask(repository.writeNormalTabs(tabs));
        EXPECT_EQ(browserTabStoreIds(runTask(repository.readNormalTabs())), std::vector<std::string>{"a"});
        EXPECT_EQ(keptAside("tabs").size(), 1u);
    }
}

TEST_F(FileBrowserTabRepositoryTests, UnreadableFileThatCannotBeKeptAsideIsNeverWritten) {
    // Too large to read, yet a regular file that a rename would replace.
    put("tabs.json", "");
    std::filesystem::resize_file(file("tabs.json"), BrowserStorageLocation::maxFileBytes + 1);
    // Every name the read could give is taken: those of the seconds that
    // taking them lasted, however slow, and of ten more. Links to one
    // file, which a busy machine makes far faster than a thousand a second.
    const std::filesystem::path taken = dir().parent_path() / "taken";
    std::ofstream(taken, std::ios::binary).flush();
    const auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const auto first = seconds();
    for (auto s = first; s < seconds() + 10; ++s) {
        ASSERT_LT(s, first + 60) << "the names are taken more slowly than the clock moves";
        for (int n = 1; n <= 1000; ++n) {
            const std::filesystem::path name =
                file("tabs.corrupt-" + std::to_string(s) + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
            ASSERT_EQ(::link(taken.c_str(), name.c_str()), 0) << name;
        }
    }
    FileBrowserTabRepository repository(dir(), 30);
    EXPECT_FALSE(runTask(repository.readNormalTabs()));
    EXPECT_THROW(runTask(repository.writeNormalTabs(group({webTab("a", "https://a.example/")}, "a"))),
                 std::runtime_error);
    EXPECT_THROW(repository.writeSynchronously(group({webTab("a", "https://a.example/")}, "a")), std::runtime_error);
    EXPECT_EQ(std::filesystem::file_size(file("tabs.json")), BrowserStorageLocation::maxFileBytes + 1);
}

TEST_F(FileBrowserTabRepositoryTests, FailedWriteKeepsTheOldFile) {
    FileBrowserTabRepository repository(dir(), 30);
    repository.writeSynchronously(group({webTab("a", "https://a.example/")}, "a"));
    const std::string before = contents("tabs.json");
    BrowserTab tab("i", BrowserScope::Incognito, BrowserTabKind::NewTab, std::nullopt, "", false, 0,
                   kBrowserTabStoreAt);
    EXPECT_THROW(runTask(repository.writeNormalTabs(BrowserTabGroup(BrowserScope::Incognito, {tab}, "i"))),
                 BrowserSessionCodec::CodecError);
    EXPECT_EQ(contents("tabs.json"), before);
}

TEST_F(FileBrowserTabRepositoryTests, TerminationWriteWinsOverAHeldDebouncedWrite) {
    FileBrowserTabRepository repository(dir(), 30);
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    repository.queue().async([&] {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return release; });
    });
    // The debounced write is called first but waits behind the held queue.
    auto debounced = repository.writeNormalTabs(group({webTab("old", "https://old.example/")}, "old"));
    repository.writeSynchronously(group({webTab("final", "https://final.example/")}, "final"));
    {
        std::lock_guard guard(lock);
        release = true;
    }
    wake.notify_all();
    runTask(std::move(debounced));
    repository.drain();
    EXPECT_EQ(browserTabStoreIds(BrowserSessionCodec::decode(contents("tabs.json"), 30)),
              std::vector<std::string>{"final"});
}

TEST(InMemoryBrowserTabRepositoryTests, CountsWritesAndRefusesIncognito) {
    InMemoryBrowserTabRepository repository;
    EXPECT_FALSE(runTask(repository.readNormalTabs()));
    runTask(repository.writeNormalTabs(group({webTab("a", "https://a.example/")}, "a")));
    BrowserTab tab("i", BrowserScope::Incognito, BrowserTabKind::NewTab, std::nullopt, "", false, 0,
                   kBrowserTabStoreAt);
    EXPECT_THROW(runTask(repository.writeNormalTabs(BrowserTabGroup(BrowserScope::Incognito, {tab}, "i"))),
                 BrowserSessionCodec::CodecError);
    EXPECT_EQ(repository.writeCount(), 1);
    EXPECT_EQ(browserTabStoreIds(runTask(repository.readNormalTabs())), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace qiv
