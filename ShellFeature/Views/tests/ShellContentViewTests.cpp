#include "ShellFeature/Views/Content/ShellContentView.h"

#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/Pages/ShellFramePage.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/BrowserPlaceholderPage.h"
#include "ShellFeature/Views/Content/PagePlaceholderCard.h"
#include "ShellFeature/Views/Frame/MainShellView.h"
#include "ShellFeature/tests/ShellFakes.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using D = SidebarDestination;

class ShellContentViewTest : public ::testing::Test {
protected:
    InMemorySidebarPreferenceStore store;
    ShellState state{store, ShellAccountSummary::placeholder(), D::Browser, 1280};
};

QString describe(D destination, std::optional<DesignFrame> frame) {
    return QString::fromLatin1(toWire(destination)) + QLatin1Char(':') +
           (frame ? QString::fromLatin1(toWire(*frame)) : QStringLiteral("none"));
}

TEST_F(ShellContentViewTest, AnUnansweringBuilderSeesEachRootPageAndTheDestinationChoosesTheFallBack) {
    QStringList calls;
    ShellContentView view(state, [&](D destination, std::optional<DesignFrame> frame) -> QWidget* {
        calls << describe(destination, frame);
        return nullptr;
    });
    ShellContentView withoutBuilder(state, {});
    struct Case {
        D destination;
        const char* call;
        bool browserPage;
    } cases[] = {{D::Collections, "collections:none", false},
                 {D::VPN, "vpn:M01", false},
                 {D::Me, "me:M21", false},
                 {D::Browser, "browser:M06", true}};
    for (const Case& c : cases) {
        calls.clear();
        state.select(c.destination);
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.call)});
        for (const ShellContentView* v : {&view, &withoutBuilder}) {
            EXPECT_FALSE(v->showsBuiltPage());
            EXPECT_EQ(qobject_cast<BrowserPlaceholderPage*>(v->page()) != nullptr, c.browserPage) << c.call;
            EXPECT_EQ(qobject_cast<PagePlaceholderCard*>(v->page()) != nullptr, !c.browserPage) << c.call;
        }
    }
    calls.clear();
    state.setSearchText(QStringLiteral("x"));  // other changes do not ask again
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShellContentViewTest, ABuiltPageIsTheWholeContentArea) {
    ShellContentView view(state, [](D destination, std::optional<DesignFrame>) -> QWidget* {
        return destination == D::VPN ? new QLabel(QStringLiteral("VPN 页")) : nullptr;
    });
    view.resize(800, 600);
    state.select(D::VPN);
    EXPECT_TRUE(view.showsBuiltPage());
    EXPECT_EQ(view.page()->geometry(), QRect(0, 0, 800, 600));
}

// A page of the `me` destination that serves every frame of it but M22, and
// remembers what it was told.
class ShellContentSharedPage : public QLabel, public ShellFramePage {
public:
    std::vector<std::optional<DesignFrame>> told;

    bool showFrame(D destination, std::optional<DesignFrame> frame) override {
        told.push_back(frame);
        return destination == D::Me && frame != DesignFrame::M22;
    }
};

// One page serves several frames where it says so; every other page is built
// per frame as before, and a request to build again always builds.
TEST_F(ShellContentViewTest, APageThatServesSeveralFramesIsKeptAndToldTheNewFrame) {
    QStringList builds;
    ShellContentView view(state, [&](D destination, std::optional<DesignFrame> frame) -> QWidget* {
        builds << describe(destination, frame);
        if (destination == D::Me) return new ShellContentSharedPage;
        return destination == D::VPN ? new QLabel(QStringLiteral("VPN 页")) : nullptr;
    });
    view.resize(800, 600);
    builds.clear();
    state.select(D::Me);
    QPointer<QWidget> shared = view.page();
    ASSERT_NE(dynamic_cast<ShellContentSharedPage*>(shared.data()), nullptr);

    state.open(DesignFrame::M28);
    state.open(DesignFrame::M29);
    EXPECT_EQ(view.page(), shared);
    EXPECT_EQ(static_cast<ShellContentSharedPage*>(shared.data())->told,
              (std::vector<std::optional<DesignFrame>>{DesignFrame::M28, DesignFrame::M29}));
    EXPECT_TRUE(shared->isVisible() || !view.isVisible());
    EXPECT_EQ(shared->geometry(), QRect(0, 0, 800, 600));

    // Refused: a new page for the frame.
    state.open(DesignFrame::M22);
    EXPECT_NE(view.page(), shared);
    shared = view.page();
    state.open(DesignFrame::M21);
    EXPECT_EQ(view.page(), shared);
    // Asked to build again: built, though the page would take the frame.
    state.rebuildPage();
    EXPECT_NE(view.page(), shared);
    EXPECT_EQ(builds, (QStringList{QStringLiteral("me:M21"), QStringLiteral("me:M22"), QStringLiteral("me:M21")}));

    // Another destination is offered too and refused; plain pages are built per frame.
    builds.clear();
    state.select(D::VPN);
    QPointer<QWidget> vpn = view.page();
    state.open(DesignFrame::M03);
    EXPECT_NE(view.page(), vpn);
    EXPECT_EQ(builds, (QStringList{QStringLiteral("vpn:M01"), QStringLiteral("vpn:M03")}));
}

TEST_F(ShellContentViewTest, TheLayoutHintFollowsTheWidthAndTheSidebar) {
    const std::pair<double, const char*> cases[] = {
        {1280, "内容区 1047 pt · 两栏并排"},
        {1100, "内容区 867 pt · 两栏上下堆叠"},
        {1099.5, "内容区 1022 pt · 两栏并排"},
        {50, "内容区 0 pt · 两栏上下堆叠"},
    };
    state.select(D::Me);
    PagePlaceholderCard card(state);
    for (const auto& [width, text] : cases) {
        state.setWindowWidth(width);
        EXPECT_EQ(card.lines().at(3), QString::fromUtf8(text)) << width;
    }
}

// Every destination's placeholder in a real window, its texts and its card's place.
TEST_F(ShellContentViewTest, EachPlaceholderInTheMainWindow) {
    MainShellView window(state, QStringLiteral("1.0.0"));
    window.resize(1280, 800);
    struct Case {
        D destination;
        QStringList lines;
        const char* screenshot;
    } cases[] = {
        {D::Collections,
         {"收藏", "书签与历史资料库（设计稿暂无此页）", "占位页 · 内容在 D2.4 实现", "内容区 1047 pt · 两栏并排"},
         "placeholder-collections"},
        {D::Me,
         {"M21", subject(DesignFrame::M21), "占位页 · 内容在 D2.5 实现 · Figma 8:16157", "内容区 1047 pt · 两栏并排"},
         "placeholder-me"},
        {D::VPN,
         {"M01", subject(DesignFrame::M01),
          QStringLiteral("占位页 · 内容在 D2.3 实现 · Figma %1").arg(nodeId(DesignFrame::M01)),
          "内容区 1047 pt · 两栏并排"},
         "placeholder-vpn"},
    };
    for (const Case& c : cases) {
        state.select(c.destination);
        const QImage grab = showAndGrab(window, QString::fromLatin1(c.screenshot));
        ASSERT_FALSE(grab.isNull());
        auto* card = qobject_cast<PagePlaceholderCard*>(window.content()->page());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->lines(), c.lines);
        EXPECT_EQ(card->cardRect(), QRectF(12, 4, 1280 - 233 - 24, 800 - 42 - 16));
    }
    state.select(D::Browser);
    ASSERT_FALSE(showAndGrab(window, QStringLiteral("placeholder-browser")).isNull());
    auto* page = qobject_cast<BrowserPlaceholderPage*>(window.content()->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->caption()->text(),
              QStringLiteral("M06 %1 · 占位页 · 内容在 D2.4 实现").arg(subject(DesignFrame::M06)));
    EXPECT_TRUE(page->pending()->isHidden());
    EXPECT_EQ(page->capsule()->size(), QSize(554, 50));
    EXPECT_EQ(page->field()->placeholderText(), QStringLiteral("搜索或输入网址"));
}

TEST_F(ShellContentViewTest, TheBrowserPlaceholderSubmitsTrimmedTextAndIgnoresBlankText) {
    QStringList log;
    test::FakeBrowserRouter router(log);
    state.setBrowser(&router);
    BrowserPlaceholderPage page(state);
    page.resize(1000, 700);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, qiv::test::patienceMs));
    page.field()->setFocus();

    QTest::keyClicks(page.field(), QStringLiteral("  word "));
    EXPECT_EQ(state.state().searchText, QStringLiteral("  word "));
    QTest::keyClick(page.field(), Qt::Key_Return);
    EXPECT_TRUE(page.field()->text().isEmpty());
    EXPECT_FALSE(page.pending()->isHidden());
    EXPECT_EQ(page.pending()->text(), QStringLiteral("待打开：word（D2.4 起在新标签页打开）"));
    EXPECT_EQ(log, QStringList{"openInput:word"});

    QTest::keyClicks(page.field(), QStringLiteral("   "));
    QTest::keyClick(page.field(), Qt::Key_Return);
    EXPECT_EQ(page.field()->text(), QStringLiteral("   "));
    EXPECT_EQ(page.pending()->text(), QStringLiteral("待打开：word（D2.4 起在新标签页打开）"));
    EXPECT_EQ(log.size(), 1);
}

TEST_F(ShellContentViewTest, EveryFocusRequestFocusesTheBrowserPlaceholdersField) {
    BrowserPlaceholderPage page(state);
    QLineEdit elsewhere(&page);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, qiv::test::patienceMs));
    for (int request = 0; request < 2; ++request) {
        elsewhere.setFocus();
        ASSERT_FALSE(page.field()->hasFocus());
        state.focusSearch();  // no browser router: the counter rises
        EXPECT_TRUE(page.field()->hasFocus()) << request;
    }
    state.focusSearch();  // already focused: stays
    EXPECT_TRUE(page.field()->hasFocus());
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

TEST_F(ShellContentViewTest, SubmittingFromAPlaceholderThatTheSubmissionReplacesIsSafe) {
    state.open(DesignFrame::M07);
    ShellContentView view(state, {});
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, qiv::test::patienceMs));
    auto* page = qobject_cast<BrowserPlaceholderPage*>(view.page());
    ASSERT_NE(page, nullptr);
    page->field()->setFocus();
    QTest::keyClicks(page->field(), QStringLiteral("word"));
    QTest::keyClick(page->field(), Qt::Key_Return);  // back to the root page: a new placeholder
    auto* next = qobject_cast<BrowserPlaceholderPage*>(view.page());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, page);
    EXPECT_EQ(next->pending()->text(), QStringLiteral("待打开：word（D2.4 起在新标签页打开）"));
}

// A page that goes while it holds the keyboard hands it to the page that
// follows, not to the field after the content area; a page that focuses its
// own field keeps that.
TEST_F(ShellContentViewTest, TheKeyboardOfAPageThatGoesGoesToTheNextPage) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QPointer<QLineEdit> ownField;
    auto* view = new ShellContentView(state, [&](D destination, std::optional<DesignFrame>) -> QWidget* {
        auto* page = new QWidget;
        auto* button = new QPushButton(QString::fromLatin1(toWire(destination)), page);
        button->setObjectName(QStringLiteral("button"));
        if (destination == D::Me) {
            auto* field = new QLineEdit(page);
            field->move(0, 40);
            ownField = field;
            QTimer::singleShot(0, field, [field] { field->setFocus(); });
        }
        return page;
    });
    auto* searchBar = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(searchBar);
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));

    state.select(D::VPN);
    view->page()->findChild<QPushButton*>(QStringLiteral("button"))->setFocus();
    state.select(D::Collections);
    EXPECT_FALSE(searchBar->hasFocus());
    EXPECT_TRUE(view->page()->isAncestorOf(window.focusWidget()) || window.focusWidget() == view->page());

    // The page's own choice stands.
    state.select(D::Me);
    QCoreApplication::processEvents();
    ASSERT_NE(ownField, nullptr);
    EXPECT_TRUE(ownField->hasFocus());

    // Without the keyboard in the page, nothing is moved.
    searchBar->setFocus();
    state.select(D::VPN);
    EXPECT_TRUE(searchBar->hasFocus());
}
}  // namespace
}  // namespace qiv
