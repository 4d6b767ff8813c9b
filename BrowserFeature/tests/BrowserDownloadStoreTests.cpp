#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Stores/BrowserDownloadFileFormat.h"
#include "BrowserFeature/Stores/FileBrowserDownloadStore.h"
#include "CoreKit/JSONError.h"

#include "BrowserFeature/tests/BrowserFileFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qiv {
namespace {

using test::BrowserFileFixture;
using State = BrowserDownloadItem::State;

const Date kAt = dateFromUnixMilliseconds(1'740'816'930'000);

BrowserDownloadItem item(const std::string& id, State state) {
    return BrowserDownloadItem(id, "a.zip", QUrl::fromLocalFile("/home/u/下载/a b.zip"), QUrl("https://d.example/a.zip"),
                               "d.example", "application/zip", 2048, 1024, std::move(state), true, kAt,
                               std::nullopt, false, "archive");
}

// A record object with the ten required keys, then `extra` members.
std::string record(const std::string& state, const std::string& extra = "") {
    return R"({"id":"x","fileName":"a.zip","fileURL":"file:///tmp/a.zip","host":"d.example","totalBytes":1,)"
           R"("receivedBytes":0,"state":)" +
           state + R"(,"canResume":false,"createdAt":"2025-03-01T08:15:30Z","isIncognito":false)" + extra + "}";
}

std::string fileJSON(const std::string& records, int version = 1) {
    return R"({"version":)" + std::to_string(version) + R"(,"items":[)" + records + "]}";
}

TEST(BrowserDownloadItemTests, DerivedValues) {
    BrowserDownloadItem failed = item("f", State::failed("网络错误"));
    EXPECT_FALSE(failed.isActive());
    EXPECT_TRUE(item("p", State::paused()).isActive());
    EXPECT_FALSE(item("c", State::cancelled()).isActive());
    EXPECT_EQ(failed.groupDate(), kAt);
    failed.finishedAt = kAt + std::chrono::hours(1);
    EXPECT_EQ(failed.groupDate(), kAt + std::chrono::hours(1));
    EXPECT_EQ(failed.kind(), BrowserDownloadKind::Archive);
    EXPECT_NE(State::failed("a"), State::failed("b"));
}

TEST(BrowserDownloadFileFormatTests, EveryStateRoundTripsAndDatesLoseTheirFraction) {
    std::vector<BrowserDownloadItem> items;
    for (State state : {State::downloading(), State::paused(), State::failed("磁盘已满"), State::cancelled(),
                        State::completed()}) {
        items.push_back(item("id" + std::to_string(items.size()), state));
    }
    items[4].finishedAt = kAt + std::chrono::milliseconds(1500);
    items[0].partialFile = BrowserFileIdentity{"4b1d-uuid", 9'007'199'254'740'993, 1'700'000'000'123'456'789, "id0"};
    items[1].sourceURL.reset();
    items[1].mimeType.reset();
    items[1].publicResourceKind.reset();
    const BrowserDownloadSnapshot snapshot(items, "/home/u/下载");

    BrowserDownloadSnapshot expected = snapshot;
    expected.items[4].finishedAt = kAt + std::chrono::seconds(1);
    EXPECT_EQ(BrowserDownloadFileFormat::decode(BrowserDownloadFileFormat::encode(snapshot)), expected);
    const std::string bytes = BrowserDownloadFileFormat::encode(snapshot);
    EXPECT_NE(bytes.find(R"("state":{"failed":{"reason":"磁盘已满"}})"), std::string::npos);
    EXPECT_NE(bytes.find(R"("state":{"paused":{}})"), std::string::npos);
    EXPECT_EQ(bytes.find("null"), std::string::npos);
}

TEST(BrowserDownloadFileFormatTests, DecodingTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<State> state;  // none: the file fails
    };
    const std::vector<Case> cases = {
        {"paused beside an unknown member", fileJSON(record(R"({"paused":{},"later":1})")), State::paused()},
        {"failed with a reason", fileJSON(record(R"({"failed":{"reason":"网络错误"}})")), State::failed("网络错误")},
        {"two case members", fileJSON(record(R"({"paused":{},"completed":{}})")), std::nullopt},
        {"no case member", fileJSON(record(R"({})")), std::nullopt},
        {"failed without a reason", fileJSON(record(R"({"failed":{}})")), std::nullopt},
        {"case value not an object", fileJSON(record(R"({"paused":true})")), std::nullopt},
        {"fractional date", fileJSON(record(R"({"paused":{}})", R"(,"finishedAt":"2025-03-01T08:15:30.5Z")")),
         std::nullopt},
        {"optional members null", fileJSON(record(R"({"paused":{}})", R"(,"sourceURL":null,"mimeType":null,"partialFile":null)")),
         State::paused()},
        {"missing host", R"({"version":1,"items":[{"id":"x"}]})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.state) {
            EXPECT_THROW(BrowserDownloadFileFormat::decode(c.bytes), JSONDecodingError);
            continue;
        }
        const auto snapshot = BrowserDownloadFileFormat::decode(c.bytes);
        ASSERT_EQ(snapshot.items.size(), 1u);
        EXPECT_EQ(snapshot.items[0].state, *c.state);
        EXPECT_FALSE(snapshot.items[0].sourceURL);
        EXPECT_FALSE(snapshot.items[0].partialFile);
    }
    try {
        BrowserDownloadFileFormat::decode(fileJSON(record(R"({"paused":{},"completed":{}})")));
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
}

TEST(BrowserDownloadFileFormatTests, NumericVolumeReadsAsDeviceAndIsWrittenAsText) {
    const auto snapshot = BrowserDownloadFileFormat::decode(
        fileJSON(record(R"({"paused":{}})", R"(,"partialFile":{"volume":42,"inode":7,"createdNanoseconds":1700000000123456789})")));
    ASSERT_TRUE(snapshot.items[0].partialFile);
    EXPECT_EQ(snapshot.items[0].partialFile->volume, "dev:42");
    EXPECT_EQ(snapshot.items[0].partialFile->createdNanoseconds, 1'700'000'000'123'456'789);
    EXPECT_NE(BrowserDownloadFileFormat::encode(snapshot).find(R"("volume":"dev:42")"), std::string::npos);
    EXPECT_THROW(BrowserDownloadFileFormat::decode(fileJSON(record(R"({"paused":{}})", R"(,"partialFile":{"volume":true,"inode":7})"))),
                 JSONDecodingError);
}

class FileBrowserDownloadStoreTests : public BrowserFileFixture {};

TEST_F(FileBrowserDownloadStoreTests, LoadOutcomes) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        bool exists;
        bool loads;
        std::size_t items;
        bool keptAside;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false, true, 0, false},
        {"unreadable", std::nullopt, true, false, 0, false},
        {"zero bytes", std::string(), true, true, 0, true},
        {"an array", std::string("[]"), true, true, 0, true},
        {"version 2", fileJSON(record(R"({"paused":{}})"), 2), true, true, 0, true},
        {"two state keys", fileJSON(record(R"({"paused":{},"completed":{}})")), true, true, 0, true},
        {"good", fileJSON(record(R"({"paused":{}})")), true, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        if (c.exists) c.bytes ? put("downloads.json", *c.bytes) : makeUnreadable("downloads.json");
        FileBrowserDownloadStore store(dir());
        const auto loaded = store.loadDownloads();
        EXPECT_EQ(loaded.has_value(), c.loads);
        if (loaded) {
            EXPECT_EQ(loaded->items.size(), c.items);
            EXPECT_EQ(loaded->version, 1);
        }
        EXPECT_EQ(keptAside("downloads").size(), c.keptAside ? 1u : 0u);
    }
}

TEST_F(FileBrowserDownloadStoreTests, UnreadableFileIsNeverWrittenAndAFailedWriteKeepsTheOldFile) {
    makeUnreadable("downloads.json");
    {
        FileBrowserDownloadStore store(dir());
        EXPECT_FALSE(store.loadDownloads());
        store.saveDownloads(BrowserDownloadSnapshot({item("a", State::paused())}, std::nullopt));
        EXPECT_TRUE(std::filesystem::is_directory(file("downloads.json") / "inside"));
    }
    // A store that loaded a missing file writes; a failed write changes nothing on disk.
    std::filesystem::remove_all(dir());
    FileBrowserDownloadStore store(dir());
    ASSERT_TRUE(store.loadDownloads());
    store.saveDownloads(BrowserDownloadSnapshot({item("a", State::paused())}, std::nullopt));
    const std::string before = contents("downloads.json");
    std::filesystem::rename(file("downloads.json"), file("kept.json"));
    makeUnreadable("downloads.json");
    store.saveDownloads(BrowserDownloadSnapshot({}, std::nullopt));
    EXPECT_TRUE(std::filesystem::is_directory(file("downloads.json")));
    std::filesystem::remove_all(file("downloads.json"));
    store.saveDownloads(BrowserDownloadSnapshot({item("b", State::completed())}, "/tmp"));
    EXPECT_EQ(FileBrowserDownloadStore(dir()).loadDownloads()->items.at(0).id(), "b");
    EXPECT_EQ(contents("kept.json"), before);
}

// The centre saves after every change, also of incognito records, which are
// never written: the same normal records again leave the file (and its time)
// as it was; other records, or the same after a failed write, are written.
TEST_F(FileBrowserDownloadStoreTests, TheSameRecordsAgainLeaveTheFileAlone) {
    FileBrowserDownloadStore store(dir());
    ASSERT_TRUE(store.loadDownloads());
    const BrowserDownloadSnapshot first({item("a", State::paused())}, "/tmp");
    const BrowserDownloadSnapshot second({item("a", State::completed())}, "/tmp");
    // Each write puts a new file in place.
    const auto inode = [&]() -> std::uint64_t {
        struct stat st {};
        return ::stat(file("downloads.json").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    store.saveDownloads(first);
    const auto written = inode();
    ASSERT_NE(written, 0u);
    store.saveDownloads(first);
    EXPECT_EQ(inode(), written) << "not replaced";
    store.saveDownloads(second);
    EXPECT_NE(inode(), written);
    EXPECT_EQ(FileBrowserDownloadStore(dir()).loadDownloads()->items.at(0).state.kind(),
              BrowserDownloadItem::State::Kind::Completed);

    // After a failed write, the records last written are written again.
    store.saveDownloads(first);
    std::filesystem::remove(file("downloads.json"));
    makeUnreadable("downloads.json");
    store.saveDownloads(second);
    std::filesystem::remove_all(file("downloads.json"));
    store.saveDownloads(first);
    ASSERT_TRUE(std::filesystem::is_regular_file(file("downloads.json")));
    EXPECT_EQ(FileBrowserDownloadStore(dir()).loadDownloads()->items.at(0).state.kind(),
              BrowserDownloadItem::State::Kind::Paused);
}

TEST(InMemoryBrowserDownloadStoreTests, InitialUntilTheFirstSave) {
    const BrowserDownloadSnapshot initial({item("a", State::paused())}, std::nullopt);
    InMemoryBrowserDownloadStore store(initial);
    EXPECT_EQ(store.loadDownloads(), initial);
    store.saveDownloads(BrowserDownloadSnapshot{});
    EXPECT_EQ(store.loadDownloads(), BrowserDownloadSnapshot{});
    EXPECT_EQ(store.saveCount(), 1);
}

}  // namespace
}  // namespace qiv
