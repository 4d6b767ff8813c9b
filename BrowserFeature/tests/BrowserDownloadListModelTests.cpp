#include "BrowserFeature/Downloads/BrowserDownloadListModel.h"
#include "BrowserFeature/tests/BrowserDownloadCenterFixture.h"
#include "TestSupport/ModelNotices.h"
#include "TestSupport/ItemModelCheck.h"

#include <QtCore/QMimeData>

namespace qiv::test {
namespace {

class BrowserDownloadListModelTest : public BrowserDownloadCenterFixture {
protected:
    // "# title" for a section title, "name" for a download.
    static QStringList shown(const BrowserDownloadListModel& model) {
        QStringList lines;
        for (const auto& row : model.rows()) lines << (row.isDownload() ? row.title : QStringLiteral("# ") + row.title);
        return lines;
    }
};

TEST_F(BrowserDownloadListModelTest, AProgressReportChangesItsOwnRowAndNothingElse) {
    start();
    confirmed(request("a", std::nullopt, 1000, BrowserScope::Normal, "a.pdf"));
    confirmed(request("b", std::nullopt, 1000, BrowserScope::Normal, "b.pdf"));
    BrowserDownloadListModel model(*center, BrowserScope::Normal);
    ItemModelCheck check(model);
    ModelNotices notices(model);
    EXPECT_EQ(shown(model), (QStringList{"# 正在下载 · 2", "b.pdf", "a.pdf"}));

    center->downloadDidProgress("a", 400, 1000);
    EXPECT_EQ(notices.take(), "change 2-2");
    EXPECT_EQ(model.rows()[2].statusMark, QStringLiteral("40%"));
    center->downloadDidProgress("b", 100, 1000);
    EXPECT_EQ(notices.take(), "change 1-1");
    // A report that changes nothing shown tells nothing.
    center->downloadDidProgress("b", 100, 1000);
    EXPECT_EQ(notices.take(), "");
    EXPECT_EQ(model.indexOf("a").data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("a.pdf，") + QString::fromStdString(center->detail(*center->item("a"))));
}

TEST_F(BrowserDownloadListModelTest, DownloadsComeMoveAndGoRowByRow) {
    start({BrowserDownloadSnapshot({record("old", State::completed(), "old.pdf")}, std::nullopt)});
    BrowserDownloadListModel model(*center, BrowserScope::Normal);
    ItemModelCheck check(model);
    ModelNotices notices(model);
    EXPECT_EQ(shown(model), (QStringList{"# 今天", "old.pdf"}));

    const struct {
        const char* step;
        std::function<void()> act;
        const char* notices;
        QStringList lines;
    } steps[] = {
        {"a download starts",
         [&] { confirmed(request("a", std::nullopt, 1000, BrowserScope::Normal, "a.pdf")); },
         "insert 0-1",
         {"# 正在下载 · 1", "a.pdf", "# 今天", "old.pdf"}},
        {"another starts",
         [&] { confirmed(request("b", std::nullopt, 1000, BrowserScope::Normal, "b.pdf")); },
         "insert 1-1, change 0-0",
         {"# 正在下载 · 2", "b.pdf", "a.pdf", "# 今天", "old.pdf"}},
        {"an incognito one starts elsewhere",
         [&] { confirmed(request("p", std::nullopt, 1000, BrowserScope::Incognito, "p.pdf")); },
         "",
         {"# 正在下载 · 2", "b.pdf", "a.pdf", "# 今天", "old.pdf"}},
        {"one finishes: it moves to today, above the older one",
         [&] {
             center->downloadDidProgress("a", 1000, 1000);
             center->downloadDidFinish("a");
         },
         "change 2-2, move 2->4, change 0-0, change 3-4",
         {"# 正在下载 · 1", "b.pdf", "# 今天", "a.pdf", "old.pdf"}},
        {"its record is removed",
         [&] { center->removeRecord("a"); },
         "remove 3-3, change 3-3",
         {"# 正在下载 · 1", "b.pdf", "# 今天", "old.pdf"}},
        {"the running one is cancelled: the running section goes",
         [&] { center->cancel("b"); },
         "remove 0-0, move 0->2, change 1-2",
         {"# 今天", "b.pdf", "old.pdf"}},
        {"everything ended is cleared", [&] { center->clearFinished(BrowserScope::Normal); }, "remove 0-2", {}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(notices.take(), step.notices) << step.step;
        EXPECT_EQ(shown(model), step.lines) << step.step;
    }
    EXPECT_TRUE(check.faults().isEmpty());
}

TEST_F(BrowserDownloadListModelTest, FilterAndSearchNarrowWithoutResettingWhatStays) {
    FakeBrowserDownloadFileSystem::write(downloads() / "report.pdf", "x");
    start({BrowserDownloadSnapshot(
        {record("v", State::completed(), "movie.mp4"), record("d", State::completed(), "report.pdf"),
         record("i", State::completed(), "photo.png")},
        std::nullopt)});
    BrowserDownloadListModel model(*center, BrowserScope::Normal);
    ItemModelCheck check(model);
    ModelNotices notices(model);
    EXPECT_EQ(shown(model), (QStringList{"# 今天", "movie.mp4", "report.pdf", "photo.png"}));
    model.setFilter(BrowserDownloadFilter::Document);
    EXPECT_EQ(shown(model), (QStringList{"# 今天", "report.pdf"}));
    EXPECT_EQ(notices.take(), "remove 3-3, remove 1-1, change 1-1");
    model.setFilter(BrowserDownloadFilter::All);
    model.setQuery(QStringLiteral("PHOTO"));
    EXPECT_EQ(shown(model), (QStringList{"# 今天", "photo.png"}));
    model.setQuery(QStringLiteral("nothing"));
    EXPECT_EQ(model.rowCount(), 0);
    model.setQuery(QString());
    notices.take();
    // Headers can be neither selected nor focused; downloads can.
    EXPECT_EQ(model.flags(model.index(0)), Qt::NoItemFlags);
    EXPECT_TRUE(model.flags(model.indexOf("d")) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model.flags(model.indexOf("d")) & Qt::ItemIsDragEnabled);
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.indexOf("d")}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->urls(), QList<QUrl>{url(downloads() / "report.pdf")});
    EXPECT_TRUE(check.faults().isEmpty());
}

}  // namespace
}  // namespace qiv::test
