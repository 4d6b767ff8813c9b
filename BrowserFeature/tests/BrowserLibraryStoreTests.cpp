#include "BrowserFeature/Library/BrowserLibrary.h"
#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "BrowserFeature/Stores/BrowserLibraryFileFormat.h"
#include "BrowserFeature/Stores/FileBrowserLibraryStore.h"

#include "BrowserFeature/tests/BrowserFileFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace qiv {
namespace {

using test::BrowserFileFixture;

const Date kNow = dateFromUnixMilliseconds(1'740'816'930'000);

QUrl url(const std::string& text) {
    return QUrl(QString::fromStdString(text));
}

BrowserLibrarySnapshot sample() {
    return BrowserLibrarySnapshot({{url("https://a.example/p?q=1"), "页面", kNow}},
                                  {{url("https://b.example/"), "B", kNow - std::chrono::hours(1)}},
                                  {{"two words", kNow, 3}}, {{"S", url("https://s.example/")}},
                                  {url("https://d.example/")});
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
        snapshot.recentSearches = {{"q" + std::to_string(i), kNow, 1}};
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
    BrowserLibrary library(store, kNow);
    library.recordVisit(url("https://a.example/"), "A", kNow);
    store.drain();
    const std::string before = contents("library.json");
    // The rename onto a non-empty folder of the file's name fails.
    std::filesystem::rename(file("library.json"), file("kept.json"));
    makeUnreadable("library.json");
    library.recordVisit(url("https://b.example/"), "B", kNow);
    store.drain();
    EXPECT_TRUE(std::filesystem::is_directory(file("library.json")));
    EXPECT_EQ(library.state().history().size(), 2u);
    std::filesystem::remove_all(file("library.json"));
    library.recordVisit(url("https://c.example/"), "C", kNow);
    store.drain();
    EXPECT_EQ(BrowserLibraryFileFormat::decode(contents("library.json")).history.size(), 3u);
    EXPECT_EQ(contents("kept.json"), before);
}

TEST_F(FileBrowserLibraryStoreTests, UnreadableFileIsNeverWrittenInThatRun) {
    makeUnreadable("library.json");
    FileBrowserLibraryStore store(dir());
    BrowserLibrary library(store, kNow);
    EXPECT_FALSE(library.canPersist());
    library.recordVisit(url("https://a.example/"), "A", kNow);
    store.saveLibrary(library.state().snapshot());  // even asked directly
    store.drain();
    EXPECT_EQ(library.state().history().size(), 1u);
    EXPECT_EQ(store.writeCount(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(file("library.json") / "inside"));
}

TEST(BrowserLibraryModelTests, WithoutAStoredLibraryItWorksInMemoryOnly) {
    InMemoryBrowserLibraryStore store;
    BrowserLibrary library(store, kNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_FALSE(library.canPersist());
    library.recordVisit(url("https://a.example/"), "A", kNow);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(store.saveCount(), 0);
}

TEST(BrowserLibraryModelTests, SavesOnlyRealChanges) {
    InMemoryBrowserLibraryStore store(BrowserLibrarySnapshot{});
    BrowserLibrary library(store, kNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_TRUE(library.canPersist());
    library.recordVisit(url("https://a.example/"), "A", kNow);
    library.recordVisit(url("ftp://a.example/"), "A", kNow);
    library.recordVisit(url("https://a.example/"), "A", kNow);  // the same front visit again
    library.removeHistory(url("https://none.example/"));
    library.updateTitle(" ", url("https://a.example/"));
    EXPECT_EQ(store.saveCount(), 1);
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(store.saved());
    EXPECT_EQ(store.saved()->history.size(), 1u);

    EXPECT_TRUE(library.toggleBookmark(url("https://a.example/"), "A", kNow));
    EXPECT_FALSE(library.toggleBookmark(url("https://a.example/"), "A", kNow));
    EXPECT_EQ(store.saveCount(), 3);
    EXPECT_TRUE(library.state().bookmarks().empty());
}

TEST(BrowserLibraryModelTests, LoadPrunesWithoutSavingAndAFailedRuleChangesNothing) {
    std::vector<BrowserBookmark> marks;
    for (int i = 0; i < 2000; ++i) marks.push_back({url("https://b" + std::to_string(i) + ".example/"), "", kNow});
    BrowserLibrarySnapshot initial({{url("https://old.example/"), "", kNow - std::chrono::days(91)}}, marks, {}, {}, {});
    InMemoryBrowserLibraryStore store(initial);
    BrowserLibrary library(store, kNow);
    int changed = 0;
    QObject::connect(&library, &BrowserLibrary::changed, [&] { ++changed; });
    EXPECT_TRUE(library.state().history().empty());
    EXPECT_EQ(store.saveCount(), 0);
    const auto before = library.state();
    EXPECT_THROW(library.addBookmark(url("https://new.example/"), "", kNow), BrowserLibraryError);
    EXPECT_EQ(library.state(), before);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(store.saveCount(), 0);
    library.recordVisit(url("https://n.example/"), "", kNow);
    EXPECT_EQ(store.saved()->history.size(), 1u);
}

TEST(BrowserLibraryModelTests, RestoreShortcutsKeepsLaterHistory) {
    const std::vector<BrowserShortcut> defaults = {{"D", url("https://d.example/")}};
    InMemoryBrowserLibraryStore store(BrowserLibrarySnapshot{});
    BrowserLibrary library(store, kNow);
    library.addShortcut("S", url("https://s.example/"), defaults);
    const BrowserLibrary::State kept = library.state();
    library.removeShortcut(url("https://s.example/"), defaults);
    library.removeShortcut(url("https://d.example/"), defaults);
    library.recordVisit(url("https://v.example/"), "", kNow);
    library.restoreShortcuts(kept);
    EXPECT_EQ(library.state().shortcuts(defaults).size(), 2u);
    EXPECT_EQ(library.state().history().size(), 1u);
    EXPECT_EQ(store.loadLibrary(), library.state().snapshot());
}

}  // namespace
}  // namespace qiv
