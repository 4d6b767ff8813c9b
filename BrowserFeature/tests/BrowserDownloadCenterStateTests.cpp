#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"

namespace qiv {
namespace {

using test::BrowserDownloadCenterFixture;
using Kind = BrowserDownloadItem::State::Kind;

class BrowserDownloadCenterStateTests : public BrowserDownloadCenterFixture {};

TEST_F(BrowserDownloadCenterStateTests, RunningAtLastQuitFailsAndOnlyItsOwnPartialFileGoes) {
    // Two records were running: one's partial file is still its own, the
    // other's name now belongs to a file the user put there.
    files.write(downloads() / "own.zip", "part");
    files.write(downloads() / "other.zip", "part");
    auto own = record("own", State::downloading(), "own.zip");
    own.canResume = true;
    own.partialFile = files.identity(url(downloads() / "own.zip"));
    auto replaced = record("other", State::paused(), "other.zip");
    replaced.partialFile = files.identity(url(downloads() / "other.zip"));
    replaced.partialFile->inode += 1;
    auto done = record("done", State::completed(), "done.zip");
    auto hidden = record("private", State::completed(), "p.zip", true);

    start(BrowserDownloadSnapshot({own, replaced, done, hidden}, std::nullopt));

    ASSERT_EQ(center->state().items.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& item = center->state().items[i];
        EXPECT_EQ(item.state, State::failed("下载已中断")) << item.id();
        EXPECT_FALSE(item.canResume);
        EXPECT_FALSE(item.partialFile.has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(downloads() / "own.zip"));
    EXPECT_TRUE(std::filesystem::exists(downloads() / "other.zip"));
    EXPECT_EQ(store->saveCount(), 1);
    EXPECT_EQ(store->saved()->items.size(), 3u);  // the incognito record is gone from the file
    // done.zip never existed: it is marked missing, not dropped.
    EXPECT_EQ(center->state().missingFileIDs, std::set<std::string>{"done"});
    EXPECT_EQ(center->detail(center->state().items[2]), "文件已删除 · example.com");
}

TEST_F(BrowserDownloadCenterStateTests, NothingIsWrittenWhenStartingNeedsNoRepair) {
    start(BrowserDownloadSnapshot({record("done", State::completed())}, std::nullopt));
    EXPECT_EQ(store->saveCount(), 0);
    EXPECT_TRUE(center->canPersist());
}

TEST_F(BrowserDownloadCenterStateTests, AnUnreadableStoreIsNeverWritten) {
    start(std::nullopt);
    EXPECT_FALSE(center->canPersist());
    confirmed(request("a"));
    center->downloadDidProgress("a", 1000, 1000);
    center->downloadDidFinish("a");
    EXPECT_EQ(center->item("a")->state.kind(), Kind::Completed);
    EXPECT_EQ(store->saveCount(), 0);
}

// Built to load later, the centre reads nothing, writes nothing until the
// load is handed over, then keeps this run's records before the loaded ones
// and writes them all.
TEST_F(BrowserDownloadCenterStateTests, ADeferredLoadJoinsThisRunsRecordsAndOnlyThenWrites) {
    startDeferred(BrowserDownloadSnapshot({record("old", State::completed(), "old.zip")}, std::nullopt));
    EXPECT_TRUE(center->isLoading());
    EXPECT_TRUE(center->state().items.empty());
    confirmed(request("new"));
    EXPECT_EQ(store->saveCount(), 0) << "nothing written before the load";

    center->finishLoading(store->loadDownloads());
    EXPECT_FALSE(center->isLoading());
    ASSERT_EQ(center->state().items.size(), 2u);
    EXPECT_EQ(center->state().items[0].id(), "new");
    EXPECT_EQ(center->state().items[1].id(), "old");
    EXPECT_EQ(store->saveCount(), 1);
    ASSERT_TRUE(store->saved());
    EXPECT_EQ(store->saved()->items.size(), 2u);
}

TEST_F(BrowserDownloadCenterStateTests, FolderText) {
    start();
    const QString home = QDir::homePath();
    struct Case {
        QUrl directory;
        std::string text;
    };
    const std::vector<Case> cases = {
        {url(downloads() / "x" / ".."), "~/下载（Downloads）"},
        {QUrl::fromLocalFile(home), "~"},
        {QUrl::fromLocalFile(home + "/资料/下载"), "~/资料/下载"},
        {QUrl::fromLocalFile(home + "x/y"), (home + "x/y").toStdString()},
    };
    for (const auto& c : cases) {
        BrowserDownloadSnapshot stored({}, c.directory.toLocalFile().toStdString());
        start(stored);
        EXPECT_EQ(center->directoryDisplay(), c.text) << c.directory.toString().toStdString();
    }
}

TEST_F(BrowserDownloadCenterStateTests, QueriesOverBothScopes) {
    auto video = record("v", State::completed(), "Movie.MP4");
    video.host = "Media.Example";
    auto unknownTotal = record("z", State::completed(), "b.zip");
    unknownTotal.totalBytes = -1;
    unknownTotal.receivedBytes = 500;
    auto gone = record("g", State::completed(), "gone.zip");
    auto secret = record("s", State::completed(), "s.mp4", true);
    for (const char* name : {"Movie.MP4", "b.zip", "s.mp4"}) files.write(downloads() / name, "x");
    start(BrowserDownloadSnapshot({video, unknownTotal, gone, secret}, std::nullopt));
    // Running downloads come only from confirmations.
    confirmed(request("r", std::nullopt, 1000, BrowserScope::Normal, "r.pdf"));
    center->downloadDidProgress("r", 1500, 1000);  // more than announced counts as done
    confirmed(request("u", std::nullopt, -1, BrowserScope::Normal, "u.pdf"));
    center->downloadDidProgress("u", 400, -1);
    confirmed(request("p", std::nullopt, 1000, BrowserScope::Normal, "p.pdf"));
    center->downloadDidProgress("p", 400, 0);
    center->downloadDidPause("p", true);

    auto counts = center->counts(BrowserScope::Normal);
    EXPECT_EQ(counts[BrowserDownloadFilter::All], 6);
    EXPECT_EQ(counts[BrowserDownloadFilter::Video], 1);
    EXPECT_EQ(counts[BrowserDownloadFilter::PackageOrArchive], 2);
    EXPECT_EQ(counts[BrowserDownloadFilter::Image], 0);

    auto found = center->filtered(BrowserScope::Normal, BrowserDownloadFilter::All, "  MEDIA.ex \n");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id(), "v");
    EXPECT_EQ(center->filtered(BrowserScope::Normal, BrowserDownloadFilter::All, "movie").size(), 1u);

    // 1000 of the video, 500 of the zip of unknown size; the missing one not at all.
    EXPECT_EQ(center->usedBytes(BrowserScope::Normal), 1500);
    const std::vector<std::pair<BrowserDownloadKind, std::int64_t>> byKind = {
        {BrowserDownloadKind::Video, 1000}, {BrowserDownloadKind::Archive, 500}};
    EXPECT_EQ(center->usedBytesByKind(BrowserScope::Normal), byKind);
    EXPECT_EQ(center->usedBytes(BrowserScope::Incognito), 0);

    EXPECT_EQ(center->aggregateProgress(), 1.0);
    EXPECT_EQ(center->activeCount(BrowserScope::Normal), 2);
    EXPECT_EQ(center->detail(*center->item("p")), "400 字节 / 1 KB · example.com");
    EXPECT_EQ(center->detail(*center->item("u")), "400 字节");
}

TEST_F(BrowserDownloadCenterStateTests, DayGroupsLeaveRunningOutAndKeepTies) {
    const QTimeZone zone("Asia/Shanghai");
    const Date now = clock.now();
    auto a = record("a", State::completed());
    auto b = record("b", State::failed("x"));
    auto old = record("old", State::cancelled());
    old.createdAt = now - std::chrono::hours(24 * 3);
    auto running = record("r", State::downloading());
    auto groups = BrowserDownloadCenter::dayGroups({old, a, running, b}, now, zone);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "今天");
    ASSERT_EQ(groups[0].items.size(), 2u);
    EXPECT_EQ(groups[0].items[0].id(), "a");
    EXPECT_EQ(groups[0].items[1].id(), "b");
    EXPECT_EQ(groups[1].items.size(), 1u);
    EXPECT_TRUE(BrowserDownloadCenter::dayGroups({running}, now, zone).empty());
}

TEST_F(BrowserDownloadCenterStateTests, AggregateProgressWithoutKnownTotals) {
    start();
    EXPECT_EQ(center->aggregateProgress(), std::nullopt);
    confirmed(request("u", std::nullopt, -1));
    EXPECT_EQ(center->aggregateProgress(), 0.0);
}

}  // namespace
}  // namespace qiv
