#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/Pages/BrowserSearchPage.h"
#include "BrowserFeature/Views/Pages/IncognitoNewTabContent.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/Window/WebPageContainer.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace qiv::test {
namespace {

using Showing = BrowserContentArea::Showing;

// What a scripted page shows: a focusable plane of one colour.
class PageView : public QWidget {
public:
    explicit PageView(QColor colour) : colour_(colour) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

class BrowserContentAreaTest : public BrowserWindowFixture {
public:
    BrowserContentAreaTest() {
        // Every page gets a view of its own, kept by the test as a page keeps its own.
        factory.onMake = [this](ScriptedBrowserWebPage& page) {
            static const QColor colours[] = {QColor(0xE8, 0xF1, 0xFF), QColor(0xFF, 0xF1, 0xE0),
                                             QColor(0xE6, 0xF8, 0xEC)};
            auto view = std::make_unique<PageView>(colours[views.size() % 3]);
            view->setObjectName(QString::fromStdString("view-" + page.tabID()));
            page.shownView = view.get();
            views.push_back(std::move(view));
        };
    }

    // A 900 × 600 window holding only the area (and, when asked, a find bar over it).
    void build(BrowserSession& over, bool withFindBar = false) {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        field = new QLineEdit(window.get());
        field->setObjectName("addressStandIn");
        column->addWidget(field);
        const auto& palette = BrowserPalette::forScope(over.scope());
        if (withFindBar) {
            findBar = new BrowserFindBar(over.documentCommands(), palette, window.get());
            column->addWidget(findBar);
        }
        auto pages = BrowserContentArea::Pages::standard(over, palette);
        pages.newTab = [this]() -> QWidget* {
            ++newTabPages;
            auto* page = new QLabel("新标签页");
            page->setObjectName("newTabStandIn");
            return page;
        };
        if (withDownloads)
            pages.downloads = []() -> QWidget* {
                auto* page = new QLabel("下载内容");
                page->setObjectName("downloadsStandIn");
                return page;
            };
        area = new BrowserContentArea(over, std::move(pages), palette, window.get());
        column->addWidget(area, 1);
    }
    // The page views inside the window now.
    std::vector<QWidget*> hostedViews() const {
        std::vector<QWidget*> result;
        for (const auto& view : views)
            if (view && window->isAncestorOf(view.get())) result.push_back(view.get());
        return result;
    }
    QWidget* viewOf(const std::string& tabID) const {
        auto* page = factory.page(tabID);
        return page ? page->shownView : nullptr;
    }

    std::vector<std::unique_ptr<QWidget>> views;
    // Outlives the window, whose pages use it until they go.
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    BrowserFindBar* findBar = nullptr;
    BrowserContentArea* area = nullptr;
    bool withDownloads = true;
    int newTabPages = 0;
};

TEST_F(BrowserContentAreaTest, ChoosesTheFirstViewThatFitsTheActiveTab) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<BrowserSession>(BrowserContentAreaTest&)> make;
        Showing showing;
    } rows[] = {
        {"web page", [](auto& t) { return t.normal({t.web("T1", "https://a.test/")}, "T1"); }, Showing::WebPage},
        {"failed page, though its page lives",
         [](auto& t) {
             auto s = t.normal({t.web("T1", "https://a.test/")}, "T1");
             s->pageDidFail("T1", BrowserPageError::loadFailed("找不到服务器", QUrl("https://a.test/")));
             return s;
         },
         Showing::Error},
        {"new tab",
         [](auto& t) {
             return t.normal({t.web("T1", "https://a.test/"), t.blank("T2")}, "T2");
         },
         Showing::NewTab},
        {"incognito new tab",
         [](auto& t) {
             auto s = t.incognito({"https://a.test/"});
             s->newTab();
             return s;
         },
         Showing::IncognitoNewTab},
        {"downloads",
         [](auto& t) {
             auto s = t.normal({t.web("T1", "https://a.test/")}, "T1");
             s->showDownloads();
             return s;
         },
         Showing::Downloads},
        {"search without a model",
         [](auto& t) {
             auto s = t.normal({t.web("T1", "https://a.test/")}, "T1");
             s->openInternalPage(BrowserInternalPage::Search);
             return s;
         },
         Showing::SearchHint},
        {"search",
         [](auto& t) {
             auto s = t.normal({t.web("T1", "https://a.test/")}, "T1");
             s->setSearchFactory([&t] {
                 return std::make_unique<BrowserSearchModel>(
                     t.searchRepository, [] { return std::optional<QString>(); }, t.clock);
             });
             s->setPreferences({.engine = BrowserSearchEngineChoice::Qiv});
             s->search("words", BrowserOpenDisposition::NewTab);
             return s;
         },
         Showing::Search},
    };
    for (const auto& row : rows) {
        auto session = row.make(*this);
        const auto choice = BrowserContentArea::choose(*session);
        EXPECT_EQ(choice.showing, row.showing) << row.name;
        EXPECT_EQ(choice.search != nullptr, row.showing == Showing::Search) << row.name;
        EXPECT_EQ(choice.error.has_value(), row.showing == Showing::Error) << row.name;
    }
}

TEST_F(BrowserContentAreaTest, OnlyTheActiveTabsViewIsHostedAndSwitchingSwapsIt) {
    session = normal({web("T1", "https://a.test/"), web("T2", "https://b.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    ASSERT_NE(area->pageContainer(), nullptr);
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T1")}));
    EXPECT_EQ(viewOf("T1")->geometry(), area->pageContainer()->rect());
    EXPECT_TRUE(viewOf("T1")->hasFocus()) << "nothing being typed: the page takes the keyboard";
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-content-area-web-page")).isNull());

    // Typing in a field when the tab changes: the new page waits for a request.
    auto* container = area->pageContainer();
    field->setFocus();
    session->selectTab("T2");
    settle();
    EXPECT_EQ(area->pageContainer(), container) << "the same choice keeps its container";
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T2")}));
    EXPECT_EQ(viewOf("T1")->parentWidget(), nullptr) << "handed back, not deleted";
    EXPECT_TRUE(field->hasFocus());

    // Resizing the window resizes the page.
    window->resize(700, 500);
    settle();
    EXPECT_EQ(viewOf("T2")->size(), area->size());
}

TEST_F(BrowserContentAreaTest, PageFocusRequestsAreForcedAndSeenOnce) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    field->setFocus();
    session->requestFocus(BrowserFocusRequest::Target::None);
    settle();
    EXPECT_TRUE(viewOf("T1")->hasFocus()) << "even while a field is being edited";
    field->setFocus();
    session->pageDidUpdate("T1", BrowserPageUpdate{.title = "甲", .progress = 1});
    settle();
    EXPECT_TRUE(field->hasFocus()) << "the same serial again does nothing";
    session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    settle();
    EXPECT_EQ(area->pageContainer()->lastSerial(), session->state().focusRequest.serial) << "looked at once";
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(BrowserContentAreaTest, ClosingTheFindBarGivesThePageTheKeyboard) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    build(*session, true);
    showActive(*window);
    settle();
    session->documentCommands().showFind();
    settle();
    ASSERT_TRUE(findBar->field()->hasFocus());
    QTest::keyClicks(findBar->field(), "abc");
    QTest::keyClick(findBar->field(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(viewOf("T1")->hasFocus());
    EXPECT_FALSE(session->state().find.isVisible);
}

TEST_F(BrowserContentAreaTest, ACrashedPageLeavesNoDeadViewBehind) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    QWidget* first = viewOf("T1");
    ASSERT_EQ(hostedViews(), (std::vector<QWidget*>{first}));

    // The first crash rebuilds the page: the new view replaces the old one.
    session->pageContentProcessDidTerminate("T1");
    settle();
    QWidget* second = viewOf("T1");
    ASSERT_NE(second, first);
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{second}));
    EXPECT_EQ(first->parentWidget(), nullptr);

    // The second shows the error page and no view at all.
    session->pageContentProcessDidTerminate("T1");
    settle();
    EXPECT_EQ(area->choice().showing, Showing::Error);
    ASSERT_NE(qobject_cast<BrowserErrorPage*>(area->shown()), nullptr);
    EXPECT_TRUE(hostedViews().empty());
    EXPECT_EQ(second->parentWidget(), nullptr);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-content-area-crashed")).isNull());

    // Reloading makes a live page again, in a new container.
    session->reload();
    settle();
    EXPECT_EQ(area->choice().showing, Showing::WebPage);
    ASSERT_NE(viewOf("T1"), nullptr);
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T1")}));
}

TEST_F(BrowserContentAreaTest, EvictedAndDeletedViewsLeaveTheTree) {
    session = normal({web("T1", "https://a.test/"), web("T2", "https://b.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    session->selectTab("T2");
    settle();
    QWidget* t1 = views.front().get();
    // A page still on its way to its first document is spared; T1 has its own.
    session->pageDidCommit("T1", url("https://a.test/"));
    session->reclaimMemory();
    settle();
    EXPECT_EQ(factory.page("T1"), nullptr) << "evicted";
    EXPECT_FALSE(window->isAncestorOf(t1));
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T2")}));

    // A page that deletes its view while it is shown: nothing dangles.
    for (auto& view : views)
        if (view.get() == viewOf("T2")) view.reset();
    settle();
    EXPECT_EQ(area->pageContainer()->hostedView(), nullptr);
    session->selectTab("T1");
    settle();
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T1")}));
}

TEST_F(BrowserContentAreaTest, TheAreaNeverOwnsTheView) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    QPointer<QWidget> view = viewOf("T1");
    window.reset();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), nullptr);
}

TEST_F(BrowserContentAreaTest, ErrorPageReplacesTheViewUntilTheErrorIsCleared) {
    session = normal({web("T1", "https://a.test/")}, "T1");
    build(*session);
    showActive(*window);
    settle();
    session->pageDidFail("T1", BrowserPageError::loadFailed("找不到服务器", QUrl("https://a.test/")));
    settle();
    EXPECT_TRUE(hostedViews().empty());
    ASSERT_NE(qobject_cast<BrowserErrorPage*>(area->shown()), nullptr);
    // A retry in the live page keeps the error until the page commits.
    session->reload();
    settle();
    EXPECT_EQ(area->choice().showing, Showing::Error);
    session->pageDidCommit("T1", url("https://a.test/"));
    settle();
    EXPECT_EQ(area->choice().showing, Showing::WebPage);
    EXPECT_EQ(hostedViews(), (std::vector<QWidget*>{viewOf("T1")}));
    EXPECT_EQ(area->pageContainer()->lastSerial(), session->state().focusRequest.serial);
}

TEST_F(BrowserContentAreaTest, InternalAndNewTabPagesComeFromTheBuilders) {
    session = normal({web("T1", "https://a.test/"), blank("T2")}, "T2");
    build(*session);
    showActive(*window);
    EXPECT_EQ(area->shown()->objectName(), "newTabStandIn");
    EXPECT_EQ(newTabPages, 1);
    session->pageDidUpdate("T1", BrowserPageUpdate{.title = "甲"});
    EXPECT_EQ(newTabPages, 1) << "the same choice keeps its page";

    session->selectTab("T1");
    session->showDownloads();
    settle();
    EXPECT_EQ(area->shown()->objectName(), "downloadsStandIn");
    EXPECT_TRUE(hostedViews().empty());

    session->openInternalPage(BrowserInternalPage::Search);
    settle();
    auto* hint = qobject_cast<QLabel*>(area->shown());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "请在浏览器设置中选择 Qiv 搜索后输入搜索内容。");
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-content-area-search-hint")).isNull());
}

TEST_F(BrowserContentAreaTest, DownloadsWithoutACentreShowOnlyTheBackground) {
    withDownloads = false;
    session = normal({web("T1", "https://a.test/")}, "T1");
    session->showDownloads();
    build(*session);
    showActive(*window);
    EXPECT_EQ(area->choice().showing, Showing::Downloads);
    EXPECT_EQ(area->shown(), nullptr);
    EXPECT_TRUE(colorsClose(pixel(*area, QPointF(450, 300)), BrowserPalette::light().chromeBackground.color(), 2));
}

TEST_F(BrowserContentAreaTest, IncognitoNewTabShowsTheIncognitoPage) {
    session = incognito({"https://a.test/"});
    session->newTab();
    build(*session);
    EXPECT_NE(qobject_cast<IncognitoNewTabContent*>(area->shown()), nullptr);
    EXPECT_EQ(newTabPages, 0);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-content-area-incognito-new-tab")).isNull());
}

}  // namespace
}  // namespace qiv::test
