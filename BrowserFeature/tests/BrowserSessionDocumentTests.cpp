#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;

class BrowserSessionDocumentTests : public Fixture {
public:
    std::unique_ptr<BrowserSession> showing(const std::string& title, Options options = {}) {
        auto session = make(options);
        seed(*session, {web("A", "https://a.example/", title)}, "A");
        session->setVisible(true);
        commit("A", "https://a.example/");
        return session;
    }
    void commit(const std::string& tabID, const char* address) {
        factory.page(tabID)->events()->pageDidCommit(tabID, url(address));
    }
    std::optional<double> storedZoom(const BrowserSession& session, const std::string& tabID) const {
        return session.zoomLevel(tabID);
    }
};

TEST_F(BrowserSessionDocumentTests, ZoomStepsThroughTheLevels) {
    struct Case {
        const char* name;
        int in;
        int out;
        double expected;
    };
    for (const auto& c : {Case{"one up", 1, 0, 1.1}, Case{"past the top", 13, 0, 3.0},
                          Case{"past the bottom", 0, 6, 0.5}, Case{"0.67 down", 0, 5, 0.5},
                          Case{"back to actual size", 2, 2, 1.0}}) {
        SCOPED_TRACE(c.name);
        const auto session = showing("A");
        for (int i = 0; i < c.in; ++i) session->documentCommands().zoomIn();
        for (int i = 0; i < c.out; ++i) session->documentCommands().zoomOut();
        EXPECT_DOUBLE_EQ(session->activeZoom(), c.expected);
        // Actual size is never stored.
        EXPECT_EQ(storedZoom(*session, "A").has_value(), c.expected != 1.0);
        EXPECT_DOUBLE_EQ(factory.page("A")->zoom(), c.expected);
    }
}

TEST_F(BrowserSessionDocumentTests, ZoomBelongsToTheTabAndReachesItsNextPage) {
    const auto session = make({.maxLiveWebViews = 1});
    seed(*session, {web("A", "https://a.example/"), web("B", "https://a.example/")}, "A");
    session->setVisible(true);
    session->documentCommands().zoomIn();
    session->documentCommands().zoomIn();
    EXPECT_DOUBLE_EQ(*storedZoom(*session, "A"), 1.25);

    session->selectTab("B");  // A's page is given up
    ASSERT_EQ(factory.page("A"), nullptr);
    EXPECT_DOUBLE_EQ(session->activeZoom(), 1.0);
    session->selectTab("A");
    ASSERT_NE(factory.page("A"), nullptr);
    EXPECT_DOUBLE_EQ(factory.page("A")->zoom(), 1.25);

    session->documentCommands().zoomOut();
    session->documentCommands().zoomOut();
    EXPECT_FALSE(storedZoom(*session, "A"));
}

TEST_F(BrowserSessionDocumentTests, ZoomNeedsALiveWebPage) {
    const auto session = make();
    session->setVisible(true);
    session->documentCommands().zoomIn();
    session->showDownloads();
    session->documentCommands().zoomIn();
    for (const auto& tab : session->normalTabs()) EXPECT_FALSE(session->zoomLevel(tab.id())) << tab.id();
}

TEST_F(BrowserSessionDocumentTests, PDFFileNames) {
    struct Case {
        std::string title;
        QString expected;
    };
    for (const auto& c : {Case{"年度报告/第一章", "第一章.pdf"}, Case{". . ..  .", "网页.pdf"},
                          Case{"Manual.PDF", "Manual.PDF"}, Case{"archive.tar.gz", "archive.tar.gz.pdf"},
                          Case{"A: B", "A- B.pdf"}}) {
        SCOPED_TRACE(c.title);
        std::vector<QString> saved;
        const auto session = showing(c.title);
        session->setActions({.savePDF = [&](const QString& name, const QByteArray&) { saved.push_back(name); }});
        factory.page("A")->pdf = QByteArray("%PDF-1.7");
        session->documentCommands().saveAsPDF();
        turn();
        EXPECT_EQ(saved, std::vector<QString>{c.expected});
    }
}

TEST_F(BrowserSessionDocumentTests, NoPDFDataIsReported) {
    int saved = 0;
    const auto session = showing("A");
    session->setActions({.savePDF = [&](const QString&, const QByteArray&) { ++saved; }});
    session->documentCommands().saveAsPDF();
    turn();
    EXPECT_EQ(saved, 0);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "无法存储为 PDF，请稍后重试");
}

TEST_F(BrowserSessionDocumentTests, TheStarAddsThenRemoves) {
    const auto session = showing("A");
    session->documentCommands().toggleBookmark();
    EXPECT_TRUE(session->isActiveBookmarked());
    EXPECT_EQ(session->state().notice->text, "已添加到书签");
    EXPECT_EQ(session->state().notice->action, BrowserNoticeAction::editBookmark(url("https://a.example/")));
    session->documentCommands().toggleBookmark();
    EXPECT_FALSE(session->isActiveBookmarked());
    EXPECT_EQ(session->state().notice->text, "已取消书签");
    EXPECT_FALSE(session->state().notice->action);
}

TEST_F(BrowserSessionDocumentTests, TheEditorShowsTheBookmarksOwnTitleAndRefusesATakenAddress) {
    const auto session = showing("页面标题");
    library.addBookmark(url("https://a.example/"), "我的书签", clock.now());
    library.addBookmark(url("https://b.example/"), "B", clock.now());
    session->sheets().requestAddBookmark();
    ASSERT_TRUE(session->state().modal);
    auto draft = session->state().modal->draft;
    EXPECT_EQ(draft, (BrowserBookmarkDraft{url("https://a.example/"), "我的书签", "https://a.example/"}));

    draft.urlText = "b.example";
    EXPECT_EQ(session->sheets().saveBookmark(draft), "该网址已在书签中");
    EXPECT_TRUE(session->state().modal);
    draft.urlText = "c.example";
    EXPECT_EQ(session->sheets().saveBookmark(draft), std::nullopt);
    EXPECT_FALSE(session->state().modal);
    EXPECT_EQ(session->state().notice->text, "书签已更新");
    EXPECT_EQ(library.state().bookmarks().back().url, url("https://c.example/"));
}

TEST_F(BrowserSessionDocumentTests, BookmarkAddresses) {
    struct Case {
        QString text;
        std::optional<QUrl> expected;
    };
    for (const auto& c : {Case{"example.com", url("https://example.com/")},
                          Case{"https://example.com", url("https://example.com/")},
                          Case{"http://example.com/a?b=1", url("http://example.com/a?b=1")},
                          Case{"小猫 图片", std::nullopt}, Case{"https://user@example.com/", std::nullopt},
                          Case{"ftp://example.com/", std::nullopt}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(BrowserSheets::bookmarkURL(c.text), c.expected);
    }
}

TEST_F(BrowserSessionDocumentTests, NothingToShareOnInternalPagesOrWhilePending) {
    const auto session = showing("A");
    EXPECT_EQ(session->documentCommands().shareableURL(), url("https://a.example/"));
    session->open(url("https://b.example/"), std::nullopt, Disposition::CurrentTab);
    EXPECT_FALSE(session->documentCommands().shareableURL());
    session->showDownloads();
    EXPECT_FALSE(session->documentCommands().shareableURL());
}

}  // namespace
}  // namespace qiv
