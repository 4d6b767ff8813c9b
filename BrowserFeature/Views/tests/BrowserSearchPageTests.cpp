#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Pages/BrowserSearchPage.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace qiv::test {
namespace {

BrowserSearchResult resultFor(const std::string& query, std::int64_t page, bool hasMore) {
    BrowserSearchResult result;
    for (int i = 1; i <= 3; ++i)
        result.items.push_back({query + " 结果 " + std::to_string(page) + "." + std::to_string(i),
                                QUrl(QStringLiteral("https://r%1.example/p%2").arg(i).arg(page)), "摘要文字"});
    result.hasMore = hasMore;
    return result;
}

TEST(BrowserSearchPageCitationsTest, DistinctSortedAndWithinTheItems) {
    const struct {
        std::vector<std::int64_t> indexes;
        std::vector<int> markers;
    } rows[] = {{{3, 1, 3}, {1, 3}}, {{0, 4}, {}}, {{}, {}}, {{2, 2, -1, 3}, {2, 3}}};
    for (const auto& row : rows)
        EXPECT_EQ(BrowserSearchPage::citations({"", row.indexes}, 3), row.markers);
}

class BrowserSearchPageTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make();
        model = std::make_unique<BrowserSearchModel>(
            searchRepository, [] { return std::optional<QString>(QStringLiteral("A1")); }, clock);
        page = std::make_unique<BrowserSearchPage>(*model, BrowserSearchPage::openInNewTab(*session),
                                                   BrowserPalette::light());
        page->resize(820, 900);
        page->show();
    }
    void TearDown() override {
        // Nothing left waiting on the scripted service.
        page.reset();
        model->stop();
        turn();
    }

    // Types the query, ticks the first switch and presses the search button.
    void search(const QString& query) {
        page->queryField()->clear();
        QTest::keyClicks(page->queryField(), query);
        if (!page->searchConsent()->isChecked()) QTest::mouseClick(page->searchConsent(), Qt::LeftButton);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        turn();
    }
    void answer(BrowserSearchResult result) {
        ASSERT_FALSE(searchRepository.searches.empty());
        searchRepository.searches.back().reply.resolve(std::move(result));
        turn();
    }
    QPushButton* pageButton(const char* text) { return button<QPushButton>(*page, QString::fromUtf8(text)); }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<BrowserSearchModel> model;
    std::unique_ptr<BrowserSearchPage> page;
};

TEST_F(BrowserSearchPageTest, PagerEnablesByPageAndMoreAndNeverSendsTheEditedField) {
    search(QStringLiteral("rust"));
    ASSERT_EQ(searchRepository.searches.size(), 1u) << model->state().error.value_or("-").toStdString() << " "
                                                    << model->state().input.toStdString();
    answer(resultFor("rust", 1, true));
    ASSERT_TRUE(pageButton("下一页"));
    EXPECT_TRUE(showsText(*page, QStringLiteral("第 1 页")));
    EXPECT_FALSE(pageButton("上一页")->isEnabled()) << "page 1";
    EXPECT_TRUE(pageButton("下一页")->isEnabled());
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-search-page-results")).isNull());

    // An edited field changes nothing until the user searches again.
    QTest::keyClicks(page->queryField(), " edited");
    QTest::mouseClick(pageButton("下一页"), Qt::LeftButton);
    turn();
    ASSERT_EQ(searchRepository.searches.size(), 2u);
    EXPECT_EQ(searchRepository.searches.back().query, "rust");
    EXPECT_EQ(searchRepository.searches.back().page, 2);
    answer(resultFor("rust", 2, true));
    EXPECT_TRUE(showsText(*page, QStringLiteral("第 2 页")));
    EXPECT_TRUE(button(*page, QStringLiteral("1. rust 结果 2.1"))) << "every page numbers from 1";

    const struct {
        int page;
        bool hasMore;
        bool previous;
        bool next;
    } rows[] = {{10, true, true, false}, {3, false, true, false}, {9, true, true, true}};
    for (const auto& row : rows) {
        spawn([this, row]() -> QCoro::Task<void> { co_await model->showPage(row.page); });
        turn();
        EXPECT_EQ(searchRepository.searches.back().query, "rust");
        answer(resultFor("rust", row.page, row.hasMore));
        EXPECT_TRUE(showsText(*page, QStringLiteral("第 %1 页").arg(row.page)));
        EXPECT_EQ(pageButton("上一页")->isEnabled(), row.previous) << row.page;
        EXPECT_EQ(pageButton("下一页")->isEnabled(), row.next) << row.page;
    }
}

TEST_F(BrowserSearchPageTest, NothingIsSentWithoutTheFirstSwitch) {
    model->prepare(QStringLiteral("天气"));
    EXPECT_EQ(page->queryField()->text(), "天气");
    EXPECT_FALSE(page->searchConsent()->isChecked());
    EXPECT_FALSE(page->aiConsent()->isEnabled()) << "summaries not offered";
    EXPECT_TRUE(showsText(*page, QStringLiteral("智能摘要暂未开放，仍可使用联网搜索。")));
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    turn();
    EXPECT_TRUE(searchRepository.searches.empty());
    EXPECT_TRUE(showsText(*page, BrowserStrings::searchNeedsConsent()));
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-search-page-consent")).isNull());
    QTest::mouseClick(page->searchConsent(), Qt::LeftButton);
    EXPECT_TRUE(model->state().searchConsent);
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    turn();
    ASSERT_EQ(searchRepository.searches.size(), 1u);
    EXPECT_EQ(searchRepository.searches[0].query, "天气");
    EXPECT_FALSE(searchRepository.searches[0].ai);
}

TEST_F(BrowserSearchPageTest, CancelStopsTheSearchAndKeepsTheEarlierResult) {
    search(QStringLiteral("rust"));
    answer(resultFor("rust", 1, true));
    search(QStringLiteral("python"));
    EXPECT_EQ(page->searchButton()->text(), "搜索中…");
    EXPECT_FALSE(page->searchButton()->isEnabled());
    ASSERT_TRUE(page->cancelButton()->isVisible());
    EXPECT_FALSE(pageButton("上一页")->isEnabled());
    EXPECT_FALSE(pageButton("下一页")->isEnabled());
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-search-page-loading")).isNull());
    QTest::mouseClick(page->cancelButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(page->searchButton()->text(), "搜索");
    EXPECT_TRUE(page->searchButton()->isEnabled());
    EXPECT_FALSE(page->cancelButton()->isVisible());
    EXPECT_TRUE(button(*page, QStringLiteral("1. rust 结果 1.1")));
    EXPECT_FALSE(model->state().error) << "a cancellation is no error";

    // Leaving the window stops a running search too; coming back shows the model as it was.
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    turn();
    ASSERT_TRUE(model->state().loading);
    page->hide();
    EXPECT_FALSE(model->state().loading);
    page->show();
    EXPECT_EQ(page->searchButton()->text(), "搜索");
    EXPECT_TRUE(button(*page, QStringLiteral("1. rust 结果 1.1")));
}

TEST_F(BrowserSearchPageTest, MinimisingTheWindowLetsTheSearchRunOn) {
    search(QStringLiteral("rust"));
    ASSERT_TRUE(model->state().loading);
    struct HideCount : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide) ++hides;
            return false;
        }
    } hideCount;
    page->installEventFilter(&hideCount);
    page->setWindowState(Qt::WindowMinimized);
    turn();
    page->removeEventFilter(&hideCount);
    ASSERT_GT(hideCount.hides, 0) << "the page was told it went out of sight";
    EXPECT_TRUE(model->state().loading) << "minimising is not leaving the page";
    page->setWindowState(Qt::WindowNoState);
    page->show();
    turn();
    answer(resultFor("rust", 1, false));
    EXPECT_FALSE(model->state().loading);
    EXPECT_TRUE(button(*page, QStringLiteral("1. rust 结果 1.1")));
}

// A closed tab drops its search model while the page is still on screen (the
// incognito window hides only afterwards): the page goes inert and hiding it
// touches nothing (the sanitizer build reads freed memory otherwise).
TEST_F(BrowserSearchPageTest, APageWhoseModelWentIsInertAndHidesSafely) {
    search(QStringLiteral("rust"));
    ASSERT_TRUE(model->state().loading);
    model->stop();
    turn();
    model.reset();
    EXPECT_FALSE(page->isEnabled());
    page->hide();
    turn();
    EXPECT_FALSE(page->isVisible());
    model = std::make_unique<BrowserSearchModel>(
        searchRepository, [] { return std::optional<QString>(QStringLiteral("A1")); }, clock);
}

TEST_F(BrowserSearchPageTest, LinksOpenNewTabsThroughTheSessionAndOnlyWebAddresses) {
    seed(*session, {web("T1", "https://a.test/")}, "T1");
    search(QStringLiteral("rust"));
    auto result = resultFor("rust", 1, false);
    result.items[1].url = QUrl(QStringLiteral("javascript:alert(1)"));
    result.answer = BrowserSearchAnswer{"一段摘要", {3, 1, 3}};
    answer(result);
    EXPECT_TRUE(button(*page, QStringLiteral("[1]")));
    EXPECT_TRUE(button(*page, QStringLiteral("[3]")));
    EXPECT_FALSE(button(*page, QStringLiteral("[2]")));
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-search-page-summary")).isNull());
    const auto tabs = session->normalTabs().size();
    QTest::mouseClick(button(*page, QStringLiteral("[3]")), Qt::LeftButton);
    EXPECT_EQ(session->normalTabs().size(), tabs + 1);
    EXPECT_EQ(session->displayedURL(), QUrl("https://r3.example/p1"));
    QTest::mouseClick(button(*page, QStringLiteral("2. rust 结果 1.2")), Qt::LeftButton);
    EXPECT_EQ(session->normalTabs().size(), tabs + 1) << "a script address opens nothing";
    QTest::mouseClick(button(*page, QStringLiteral("1. rust 结果 1.1")), Qt::LeftButton);
    EXPECT_EQ(session->normalTabs().size(), tabs + 2);
}

TEST_F(BrowserSearchPageTest, SummaryStatusOnlyWithTheThirdSwitch) {
    model->updateAI(true);
    search(QStringLiteral("rust"));
    auto quota = resultFor("rust", 1, false);
    quota.aiStatus = "quota_exceeded";
    answer(quota);
    EXPECT_FALSE(showsText(*page, QStringLiteral("今日摘要额度已用完，搜索结果仍可查看。")));
    QTest::mouseClick(page->aiConsent(), Qt::LeftButton);
    EXPECT_TRUE(model->state().aiConsent);
    EXPECT_TRUE(showsText(*page, QStringLiteral("今日摘要额度已用完，搜索结果仍可查看。")));
    // A suggestion only fills the field.
    const auto sent = searchRepository.searches.size();
    EXPECT_FALSE(showsText(*page, QStringLiteral("智能摘要暂未开放，仍可使用联网搜索。")));
    model->setInput(QStringLiteral("rust b"));
    EXPECT_EQ(searchRepository.searches.size(), sent);
}

}  // namespace
}  // namespace qiv::test
