#include "BrowserFeature/Library/BrowserLibraryListModel.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"
#include "TestSupport/ModelNotices.h"
#include "TestSupport/ItemModelCheck.h"

namespace qiv::test {
namespace {

Date utc(int day, int hour, int minute) {
    return dateFromUnixMilliseconds(
        QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch());
}

// The library of a real session on 11 March 2024 at 15:00 UTC.
class BrowserLibraryListModelTest : public BrowserSessionFixture {
protected:
    void SetUp() override { clock.advance(utc(11, 15, 0) - clock.now()); }
    std::unique_ptr<BrowserLibraryListModel> make() {
        auto model = std::make_unique<BrowserLibraryListModel>(library, clock);
        model->setTimeZone(QTimeZone::utc());
        return model;
    }
    static QStringList shown(const BrowserLibraryListModel& model) {
        QStringList lines;
        for (const auto& row : model.rows())
            lines << (row.kind == BrowserLibraryListRow::Kind::DayHeader ? QStringLiteral("# ") + row.title
                                                                         : row.title);
        return lines;
    }
};

TEST_F(BrowserLibraryListModelTest, HistoryChangesReachViewsRowByRow) {
    library.recordVisit(url("https://a.cn/"), "甲", utc(11, 9, 0));
    library.recordVisit(url("https://b.cn/"), "乙", utc(11, 10, 0));
    library.recordVisit(url("https://c.cn/"), "丙", utc(10, 10, 0));
    auto model = make();
    model->show(BrowserLibrarySection::History, QString());
    ItemModelCheck check(*model);
    ModelNotices notices(*model);
    EXPECT_EQ(shown(*model), (QStringList{"# 今天", "乙", "甲", "# 昨天", "丙"}));

    const struct {
        const char* step;
        std::function<void()> act;
        const char* notices;
        QStringList lines;
    } steps[] = {
        {"a new visit",
         [&] { library.recordVisit(url("https://d.cn/"), "丁", utc(11, 11, 0)); },
         "insert 1-1",
         {"# 今天", "丁", "乙", "甲", "# 昨天", "丙"}},
        {"a page visited again moves up",
         [&] { library.recordVisit(url("https://a.cn/"), "甲", utc(11, 12, 0)); },
         "move 3->1, change 1-1",
         {"# 今天", "甲", "丁", "乙", "# 昨天", "丙"}},
        {"a title changes",
         [&] { library.updateTitle("甲二", url("https://a.cn/")); },
         "change 1-1",
         {"# 今天", "甲二", "丁", "乙", "# 昨天", "丙"}},
        {"an entry is removed with its day",
         [&] { library.removeHistory(url("https://c.cn/")); },
         "remove 4-5",
         {"# 今天", "甲二", "丁", "乙"}},
        {"a search narrows",
         [&] { model->show(BrowserLibrarySection::History, QStringLiteral("d.cn")); },
         "remove 3-3, remove 1-1",
         {"# 今天", "丁"}},
        {"the bookmarks replace the whole set",
         [&] {
             library.addBookmark(url("https://k.cn/"), "书签", clock.now());
             model->show(BrowserLibrarySection::Bookmarks, QString());
         },
         "reset",
         {"书签"}},
        {"the history is cleared elsewhere", [&] { library.clearHistory(std::nullopt); }, "", {"书签"}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(notices.take(), step.notices) << step.step;
        EXPECT_EQ(shown(*model), step.lines) << step.step;
    }
}

TEST_F(BrowserLibraryListModelTest, RowsReadAsTitleAndAddressAndTitlesCannotBeChosen) {
    library.recordVisit(url("https://www.example.com/news"), "新闻", utc(11, 9, 5));
    auto model = make();
    model->show(BrowserLibrarySection::History, QString());
    ItemModelCheck check(*model);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("今天"));
    EXPECT_EQ(model->index(1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("新闻，example.com/news"));
    EXPECT_EQ(model->index(1).data(BrowserLibraryListModel::URLRole).toUrl(), url("https://www.example.com/news"));
    EXPECT_EQ(model->flags(model->index(0)), Qt::NoItemFlags);
    EXPECT_TRUE(model->flags(model->index(1)) & Qt::ItemIsSelectable);
    EXPECT_EQ(model->rows()[1].time, QStringLiteral("09:05"));
}

}  // namespace
}  // namespace qiv::test
