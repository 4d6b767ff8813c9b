#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Stores/BrowserLibraryFileFormat.h"
#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"

#include "BrowserFeature/tests/BrowserFileFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace qiv {
namespace {

using test::BrowserFileFixture;

const Date kBrowserLibraryStoreNow = dateFromUnixMilliseconds(1'740'816'930'000);

QUrl browserLibraryStoreUrl(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

BrowserLibrarySnapshot sample() {
    return BrowserLibrarySnapshot(
        {{browserLibraryStoreUrl("https://a.example/p?q=1"), "页面", kBrowserLibraryStoreNow}},
        {{browserLibraryStoreUrl("https://b.example/"), "B", kBrowserLibraryStoreNow - std::chrono::hours(1)}},
        {{"two words", kBrowserLibraryStoreNow, 3}}, {{"S", browserLibraryStoreUrl("https://s.example/")}},
        {browserLibraryStoreUrl("https://d.example/")});
}

const std::string kGoodEntry = R"({"url":"https://a.example/","title":"A","visitedAt":"2025-03-01T08:15:30Z"})";

class FileBrowserLibraryStoreTests : public BrowserFileFixture {};

TEST_F(FileBrowserLibraryStoreTests, LoadOutcomes) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none and `exists`: unreadable
        bool exists;
        bool loads;        // a snapshot rather than none
        bool empty;        // the snapshot is the empty one
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false, true, true, false},
        {"unreadable", std::nullopt, true, false, false, false},
        {"not JSON", std::string("not json"), true, true, true, true},
        {"an array", std::string("[]"), true, true, true, true},
        {"version 2", std::string(R"({"version":2,"history":[],"bookmarks":[],"recentSearches":[]})"), true, true,
         true, true},
        {"fractional date",
         R"({"version":1,"history":[{"url":"https://a.example/","title":"A","visitedAt":"2025-03-01T08:15:30.250Z"}],"bookmarks":[],"recentSearches":[]})",
         true, true, true, true},
        {"missing bookmarks", R"({"version":1,"history":[],"recentSearches":[]})", true, true, true, true},
        {"unparsable address",
         R"({"version":1,"history":[{"url":"http://[bad","title":"A","visitedAt":"2025-03-01T08:15:30Z"}],"bookmarks":[],"recentSearches":[]})",
         true, true, true, true},
        {"no shortcut keys", R"({"version":1,"history":[)" + kGoodEntry + R"(],"bookmarks":[],"recentSearches":[],"userShortcuts":null})",
         true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        if (c.exists) c.bytes ? put("library.json", *c.bytes) : makeUnreadable("library.json");
        FileBrowserLibraryStore store(dir());
        const auto loaded = store.loadLibrary();
        EXPECT_EQ(loaded.has_value(), c.loads);
        if (loaded) EXPECT_EQ(*loaded == BrowserLibrarySnapshot{}, c.empty);
        EXPECT_EQ(keptAside("library").size(), c.keptAside ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(dir() / "library.json") && c.keptAside);
    }
}

TEST_F(FileBrowserLibraryStoreTests, RoundTripWithWholeSecondsAndOwnerOnly) {
    BrowserLibrarySnapshot stored = sample();
    stored.history[0].visitedAt += std::chrono::milliseconds(640);
    {
        FileBrowserLibraryStore store(dir());
        ASSERT_TRUE(store.loadLibrary());
        EXPECT_FALSE(std::filesystem::exists(dir()));  // nothing made before the first write
        store.saveLibrary(stored);
        store.drain();
    }
    EXPECT_EQ(std::filesystem::status(file("library.json")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(contents("library.json").find(R"("visitedAt":"2025-03-01T08:15:30Z")"), std::string::npos);
    FileBrowserLibraryStore again(dir());
    EXPECT_EQ(again.loadLibrary(), sample());
}

TEST_F(FileBrowserLibraryStoreTests, TenSavesWhileTheWriterIsHeldGiveAtMostTwoWrites) {
    FileBrowserLibraryStore store(dir());
    ASSERT_TRUE(store.loadLibrary());
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    store.queue().async([&] {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return release; });
    });
    for (int i = 1; i <= 10; ++i) {
        BrowserLibrarySnapshot snapshot;
        snapshot.recentSearches = {{"q" + std::to_string(i), kBrowserLibraryStoreNow, 1}};
        store.saveLibrary(snapshot);
    }
    {
        std::lock_guard guard(lock);
        release = true;
    }
    wake.notify_all();
    store.drain();
    EXPECT_GE(store.writeCount(), 1u);
    EXPECT_LE(store.writeCount(), 2u);
    EXPECT_EQ(BrowserLibraryFileFormat::decode(contents("library.json")).recentSearches.at(0).query, "q10");
}

TEST_F(FileBrowserLibraryStoreTests, FailedWriteKeepsTheOldFileAndTheNextSaveWritesAgain) {
    FileBrowserLibraryStore store(dir());
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    library.recordVisit(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow);
    store.drain();
    const std::string before = contents("library.json");
    // The rename onto a non-empty folder of the file's name fails.
    std::filesystem::rename(file("library.json"), file("kept.json"));
    makeUnreadable("library.json");
    library.recordVisit(browserLibraryStoreUrl("https://b.example/"), "B", kBrowserLibraryStoreNow);
    store.drain();
    EXPECT_TRUE(std::filesystem::is_directory(file("library.json")));
    EXPECT_EQ(library.state().history().size(), 2u);
    std::filesystem::remove_all(file("library.json"));
    library.recordVisit(browserLibraryStoreUrl("https://c.example/"), "C", kBrowserLibraryStoreNow);
    store.drain();
    EXPECT_EQ(BrowserLibraryFileFormat::decode(contents("library.json")).history.size(), 3u);
    EXPECT_EQ(contents("kept.json"), before);
}

TEST_F(FileBrowserLibraryStoreTests, UnreadableFileIsNeverWrittenInThatRun) {
    makeUnreadable("library.json");
    FileBrowserLibraryStore store(dir());
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    EXPECT_FALSE(library.canPersist());
    library.recordVisit(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow);
    store.saveLibrary(library.state().snapshot());  // even asked directly
    store.drain();
    EXPECT_EQ(library.state().history().size(), 1u);
    EXPECT_EQ(store.writeCount(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(file("library.json") / "inside"));
}

TEST(BrowserLibraryModelTests, WithoutAStoredLibraryItWorksInMemoryOnly) {
    InMemoryBrowserLibraryStore store;
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_FALSE(library.canPersist());
    library.recordVisit(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store.saveCount(), 0);
}

TEST(BrowserLibraryModelTests, SavesOnlyRealChanges) {
    InMemoryBrowserLibraryStore store(BrowserLibrarySnapshot{});
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_TRUE(library.canPersist());
    library.recordVisit(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow);
    library.recordVisit(browserLibraryStoreUrl("ftp://a.example/"), "A", kBrowserLibraryStoreNow);
    library.recordVisit(browserLibraryStoreUrl("https://a.example/"), "A",
                        kBrowserLibraryStoreNow);  // the same front visit again
    library.removeHistory(browserLibraryStoreUrl("https://none.example/"));
    library.updateTitle(" ", browserLibraryStoreUrl("https://a.example/"));
    EXPECT_EQ(store.saveCount(), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(store.saved());
    EXPECT_EQ(store.saved()->history.size(), 1u);

    EXPECT_TRUE(library.toggleBookmark(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow));
    EXPECT_FALSE(library.toggleBookmark(browserLibraryStoreUrl("https://a.example/"), "A", kBrowserLibraryStoreNow));
    EXPECT_EQ(store.saveCount(), 3);
    EXPECT_TRUE(library.state().bookmarks().empty());
}

TEST(BrowserLibraryModelTests, LoadPrunesWithoutSavingAndAFailedRuleChangesNothing) {
    std::vector<BrowserBookmark> marks;
    for (int i = 0; i < 2000; ++i)
        marks.push_back(
            {browserLibraryStoreUrl("https://b" + std::to_string(i) + ".example/"), "", kBrowserLibraryStoreNow});
    BrowserLibrarySnapshot initial(
        {{browserLibraryStoreUrl("https://old.example/"), "", kBrowserLibraryStoreNow - std::chrono::days(91)}}, marks,
        {}, {}, {});
    InMemoryBrowserLibraryStore store(initial);
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_TRUE(library.state().history().empty());
    EXPECT_EQ(store.saveCount(), 0);
    const auto before = library.state();
    EXPECT_THROW(library.addBookmark(browserLibraryStoreUrl("https://new.example/"), "", kBrowserLibraryStoreNow),
                 BrowserLibraryError);
    EXPECT_EQ(library.state(), before);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(store.saveCount(), 0);
    library.recordVisit(browserLibraryStoreUrl("https://n.example/"), "", kBrowserLibraryStoreNow);
    EXPECT_EQ(store.saved()->history.size(), 1u);
}

TEST(BrowserLibraryModelTests, RestoreShortcutsKeepsLaterHistory) {
    const std::vector<BrowserShortcut> defaults = {{"D", browserLibraryStoreUrl("https://d.example/")}};
    InMemoryBrowserLibraryStore store(BrowserLibrarySnapshot{});
    BrowserLibrary library(store, kBrowserLibraryStoreNow);
    library.addShortcut("S", browserLibraryStoreUrl("https://s.example/"), defaults);
    const BrowserLibrary::State kept = library.state();
    library.removeShortcut(browserLibraryStoreUrl("https://s.example/"), defaults);
    library.removeShortcut(browserLibraryStoreUrl("https://d.example/"), defaults);
    library.recordVisit(browserLibraryStoreUrl("https://v.example/"), "", kBrowserLibraryStoreNow);
    library.restoreShortcuts(kept);
    EXPECT_EQ(library.state().shortcuts(defaults).size(), 2u);
    EXPECT_EQ(library.state().history().size(), 1u);
    EXPECT_EQ(store.loadLibrary(), library.state().snapshot());
}

// Past the library's own bound a file is no library this store wrote, even
// when it parses: it is kept aside (and said where), the store starts empty
// and writes again. Below the bound a full library still loads.
TEST_F(FileBrowserLibraryStoreTests, AFileBeyondTheLibrarysBoundIsKeptAsideAndSaysWhere) {
    struct Case {
        const char* name;
        std::size_t padding;
        bool keptAside;
    };
    for (const Case& c : {Case{"below the bound", 1024, false},
                          Case{"beyond the bound", FileBrowserLibraryStore::maxFileBytes, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir());
        // Valid JSON: the padding is white space before the closing brace.
        put("library.json", R"({"version":1,"history":[)" + kGoodEntry + R"(],"bookmarks":[],"recentSearches":[])" +
                                std::string(c.padding, ' ') + "}");
        FileBrowserLibraryStore store(dir());
        const FileBrowserLibraryStore::Loaded loaded = FileBrowserLibraryStore::read(store.url());
        ASSERT_TRUE(loaded.value);
        EXPECT_EQ(loaded.value->history.size(), c.keptAside ? 0u : 1u);
        EXPECT_EQ(loaded.setAside.has_value(), c.keptAside);
        EXPECT_EQ(keptAside("library").size(), c.keptAside ? 1u : 0u);
        if (loaded.setAside) {
            EXPECT_EQ(loaded.setAside->parent_path(), dir());
            EXPECT_TRUE(std::filesystem::exists(*loaded.setAside));
            EXPECT_FALSE(std::filesystem::exists(file("library.json")));
        }
        store.adopt(loaded);
        store.saveLibrary(sample());
        store.drain();
        EXPECT_EQ(store.writeCount(), 1u) << "the store writes again";
    }
    EXPECT_LT(FileBrowserLibraryStore::maxFileBytes, BrowserStorageLocation::maxFileBytes / 2);
}

// A library built to load later keeps what happens before the load and makes
// it again on top of the loaded library; nothing is saved before.
TEST(BrowserLibraryModelTests, ChangesBeforeTheDeferredLoadAreMadeAgainOnTheLoadedLibrary) {
    const QUrl stored = browserLibraryStoreUrl("https://stored.example/");
    const QUrl early = browserLibraryStoreUrl("https://early.example/");
    const BrowserLibrarySnapshot onDisk({{stored, "Stored", kBrowserLibraryStoreNow - std::chrono::hours(1)}},
                                        {{stored, "Stored", kBrowserLibraryStoreNow - std::chrono::hours(1)}}, {}, {},
                                        {});
    struct Case {
        const char* name;
        std::function<void(BrowserLibrary&)> before;
        std::size_t history;
        std::size_t bookmarks;
    };
    const std::vector<Case> cases = {
        {"a visit joins the stored history",
         [&](BrowserLibrary& l) { l.recordVisit(early, "Early", kBrowserLibraryStoreNow); }, 2, 1},
        {"a clearing also clears the stored history", [](BrowserLibrary& l) { l.clearHistory(std::nullopt); }, 0, 1},
        {"a bookmark removed before the load stays removed",
         [&](BrowserLibrary& l) {
             ASSERT_TRUE(l.addBookmark(stored, "Stored", kBrowserLibraryStoreNow));
             l.removeBookmark(stored);
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryBrowserLibraryStore store(onDisk);
        BrowserLibrary library(store, BrowserLibrary::DeferredLoad{});
        EXPECT_TRUE(library.isLoading());
        EXPECT_TRUE(library.state().history().empty()) << "nothing read at construction";
        c.before(library);
        EXPECT_EQ(store.saveCount(), 0) << "nothing saved before the load";
        library.finishLoading(store.loadLibrary(), kBrowserLibraryStoreNow);
        EXPECT_FALSE(library.isLoading());
        EXPECT_TRUE(library.canPersist());
        EXPECT_EQ(library.state().history().size(), c.history);
        EXPECT_EQ(library.state().bookmarks().size(), c.bookmarks);
        EXPECT_EQ(store.saveCount(), 1) << "the changes reach the store with the loaded library";
    }
}

}  // namespace
}  // namespace qiv
