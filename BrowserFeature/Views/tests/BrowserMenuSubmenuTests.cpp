#include "BrowserFeature/Session/BrowserMenuModel.h"
#include "BrowserFeature/Views/Menu/BrowserMenuLayout.h"
#include "BrowserFeature/Views/Menu/SubmenuPanel.h"
#include "BrowserFeature/Views/Menu/ZoomRow.h"
#include "BrowserFeature/Views/tests/BrowserMenuFixture.h"
#include "DomainKit/Browser/BrowserPageZoom.h"

#include <QtWidgets/QAbstractButton>

namespace qiv::test {
namespace {

using I = BrowserMenuItem;
using BrowserMenuSubmenuKind = BrowserMenuSubitem::Action::Kind;

BrowserMenuContext context(BrowserScope scope, bool account, bool incognito) {
    BrowserMenuContext c;
    c.scope = scope;
    if (account) c.account = BrowserMenuAccount{QStringLiteral("Lin"), QStringLiteral("已连接")};
    c.canOpenIncognito = incognito;
    return c;
}

TEST(BrowserMenuLayoutTest, SubmenuTopsSitOnTheirRowsWithAndWithoutTheHeader) {
    const struct {
        const char* name;
        BrowserMenuContext context;
        double history, bookmarks, printShare, height;
    } rows[] = {
        {"header, incognito", context(BrowserScope::Normal, true, true), 139, 211, 377, 501},
        {"no header", context(BrowserScope::Normal, false, true), 88, 160, 326, 450},
        {"no incognito action", context(BrowserScope::Normal, true, false), 103, 175, 341, 465},
        // No header even with an account, and no clear-data row.
        {"incognito scope", context(BrowserScope::Incognito, true, true), 88, 160, 326, 414},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserMenuLayout::rowTop(I::History, row.context), row.history);
        EXPECT_EQ(BrowserMenuLayout::rowTop(I::Bookmarks, row.context), row.bookmarks);
        EXPECT_EQ(BrowserMenuLayout::rowTop(I::PrintShare, row.context), row.printShare);
        const auto layout = BrowserMenuLayout::make(row.context);
        EXPECT_EQ(layout.size, QSizeF(300, row.height));
        // The counted tops are where the rows are laid out.
        for (const auto item : allBrowserMenuItems) {
            if (const auto frame = layout.frameOf(item)) {
                EXPECT_EQ(frame->top(), BrowserMenuLayout::rowTop(item, row.context)) << toWire(item);
                EXPECT_EQ(*frame, QRectF(7, frame->top(), 286, 36)) << toWire(item);
            }
        }
    }
}

TEST(BrowserMenuLayoutTest, TheZoomRowFollowsTheSecondGroupAfterADivider) {
    const auto layout = BrowserMenuLayout::make(context(BrowserScope::Normal, true, true));
    QStringList lines;
    for (const auto& entry : layout.entries) {
        switch (entry.line) {
            case BrowserMenuLayout::Line::AccountHeader: lines << "header"; break;
            case BrowserMenuLayout::Line::Divider: lines << "-"; break;
            case BrowserMenuLayout::Line::ZoomRow: lines << "zoom"; break;
            case BrowserMenuLayout::Line::Row: lines << QString::fromLatin1(toWire(*entry.item)); break;
        }
    }
    EXPECT_EQ(lines.join(' '),
              "header newTab newIncognitoWindow - history downloads bookmarks - zoom - translate find "
              "printShare - settings clearData");
    EXPECT_EQ(*layout.frameOf(BrowserMenuLayout::Line::AccountHeader), QRectF(7, 7, 286, 51));
    EXPECT_EQ(*layout.frameOf(BrowserMenuLayout::Line::ZoomRow), QRectF(7, 256, 286, 40));
}

// Rows as the menu model builds them; "r" a row, "-" a divider.
QString shape(const std::vector<BrowserMenuSubitem>& rows) {
    QString text;
    for (const auto& line : SubmenuPanel::layout(rows).lines)
        text += line.row ? QStringLiteral("r") : QStringLiteral("-");
    return text;
}

TEST(SubmenuLayoutTest, DividersSetTheShowAllAndAddRowsApart) {
    BrowserLibraryState empty;
    const auto normal = context(BrowserScope::Normal, false, true);
    const auto incognito = context(BrowserScope::Incognito, false, true);
    const struct {
        const char* name;
        std::vector<BrowserMenuSubitem> rows;
        QString shape;
    } rows[] = {
        {"history, incognito", BrowserMenuModel::historySubitems(empty, incognito), "r"},
        {"history, none yet", BrowserMenuModel::historySubitems(empty, normal), "r"},
        {"bookmarks, none yet", BrowserMenuModel::bookmarkSubitems(empty, normal), "r-r"},
        {"print and share", BrowserMenuModel::printShareSubitems(normal), "rrrr"},
    };
    for (const auto& row : rows) EXPECT_EQ(shape(row.rows), row.shape) << row.name;
    const auto layout = SubmenuPanel::layout(BrowserMenuModel::bookmarkSubitems(empty, normal));
    EXPECT_EQ(layout.lines[0].frame, QRectF(7, 7, 246, 32));
    EXPECT_EQ(layout.lines[1].frame, QRectF(7, 43, 246, 1));
    EXPECT_EQ(layout.lines[2].frame, QRectF(7, 48, 246, 32));
    EXPECT_EQ(layout.size, QSizeF(260, 87));
}

class SubmenuPanelTest : public BrowserMenuFixture {
public:
    void SetUp() override {
        for (int i = 0; i < 25; ++i)
            library.recordVisit(url(("https://h" + std::to_string(i) + ".example/").c_str()),
                                i == 24 ? "" : "Page " + std::to_string(i), clock.now() + std::chrono::seconds(i));
        for (int i = 0; i < 20; ++i)
            library.addBookmark(url(("https://b" + std::to_string(i) + ".example/").c_str()),
                                "Mark " + std::to_string(i), clock.now() + std::chrono::seconds(i));
        panel = std::make_unique<SubmenuPanel>(BrowserPalette::light());
        panel->setPerform([this](const BrowserMenuSubitem::Action& action) { performed.push_back(action); });
    }

    std::unique_ptr<SubmenuPanel> panel;
    std::vector<BrowserMenuSubitem::Action> performed;
};

TEST_F(SubmenuPanelTest, HistoryShowsTheTenNewestThenShowAll) {
    const auto session = showing(Page::Web);
    panel->setRows(BrowserMenuModel::historySubitems(library.state(), BrowserMenuContext::of(*session)));
    ASSERT_EQ(panel->rows().size(), 11U);
    EXPECT_EQ(shape(panel->rows()), "rrrrrrrrrr-r");
    // The newest has no title: its host stands in.
    EXPECT_EQ(panel->rowButton("h:https://h24.example/")->accessibleName(), "h24.example，h24.example");
    EXPECT_EQ(panel->rowButton("history:all")->accessibleName(), "显示全部历史记录，Ctrl+Y");
    click(panel->rowButton("h:https://h23.example/"));
    click(panel->rowButton("history:all"));
    ASSERT_EQ(performed.size(), 2U);
    EXPECT_EQ(performed[0], BrowserMenuSubitem::Action::open(url("https://h23.example/")));
    EXPECT_EQ(performed[1].kind, BrowserMenuSubmenuKind::ShowAllHistory);
    EXPECT_FALSE(showAndGrab(*panel, "browser-menu-submenu-history").isNull());
}

TEST_F(SubmenuPanelTest, OnTheNewTabPageAddingABookmarkIsDimmedAndIgnoresClicksAndHover) {
    const auto session = showing(Page::NewTab);
    panel->setRows(BrowserMenuModel::bookmarkSubitems(library.state(), BrowserMenuContext::of(*session)));
    EXPECT_EQ(panel->rows().size(), 17U);
    auto* add = panel->rowButton("bookmark:add");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    enter(add);
    EXPECT_EQ(panel->hovered(), QString("bookmark:add"));
    EXPECT_FALSE(panel->isLit("bookmark:add"));
    click(add);
    EXPECT_TRUE(performed.empty());

    auto* mark = panel->rowButton("b:https://b19.example/");
    enter(mark);
    EXPECT_TRUE(panel->isLit("b:https://b19.example/"));
    leave(add);
    EXPECT_TRUE(panel->isLit("b:https://b19.example/")) << "leaving another row keeps the hover";
    leave(mark);
    EXPECT_FALSE(panel->hovered());
}

TEST_F(SubmenuPanelTest, PrintAndShareFollowThePage) {
    const struct {
        const char* name;
        Page page;
        bool print, pdf, share, copy;
    } rows[] = {
        {"web page", Page::Web, true, true, true, true},
        {"new tab", Page::NewTab, false, false, false, false},
        {"internal page", Page::Internal, false, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto session = showing(row.page);
        panel->setRows(BrowserMenuModel::printShareSubitems(BrowserMenuContext::of(*session)));
        EXPECT_EQ(panel->rowButton("print")->isEnabled(), row.print);
        EXPECT_EQ(panel->rowButton("pdf")->isEnabled(), row.pdf);
        EXPECT_EQ(panel->rowButton("share")->isEnabled(), row.share);
        EXPECT_EQ(panel->rowButton("copy")->isEnabled(), row.copy);
    }
}

class ZoomRowTest : public BrowserMenuFixture {};

TEST_F(ZoomRowTest, LevelAndStepsFollowTheContext) {
    const auto session = showing(Page::Web);
    ZoomRow row(session->documentCommands(), BrowserPalette::light());
    const auto& palette = BrowserPalette::light();
    const struct {
        const char* name;
        double zoom;
        bool webPage;
        const char* level;
        bool out, in;
        QivColorToken levelColour;
    } rows[] = {
        {"actual size", 1.0, true, "100%", true, true, palette.textPrimary},
        {"between levels", 0.6, true, "60%", true, true, palette.textPrimary},
        {"bottom", 0.5, true, "50%", false, true, palette.textPrimary},
        {"top", 3.0, true, "300%", true, false, palette.textPrimary},
        {"no web page", 1.0, false, "100%", false, false, palette.textTertiary},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto c = BrowserMenuContext::of(*session);
        c.zoom = r.zoom;
        c.hasWebPage = r.webPage;
        row.setContext(c);
        EXPECT_EQ(row.levelText(), r.level);
        EXPECT_EQ(row.zoomOutButton()->isEnabled(), r.out);
        EXPECT_EQ(row.zoomInButton()->isEnabled(), r.in);
        EXPECT_EQ(row.levelColour(), r.levelColour);
    }
    // A session holds only ladder levels, so 0.6 comes from outside; its
    // steps are the ladder's, which the session's zoom operations take.
    EXPECT_DOUBLE_EQ(BrowserPageZoom::zoomOut(0.6), 0.5);
    EXPECT_DOUBLE_EQ(BrowserPageZoom::zoomIn(0.6), 0.67);
    EXPECT_EQ(row.zoomOutButton()->toolTip(), "缩小（Ctrl+-）");
    EXPECT_EQ(row.zoomOutButton()->accessibleName(), "缩小（Ctrl+-）");
    EXPECT_EQ(row.levelButton()->toolTip(), "实际大小（Ctrl+0）");
    EXPECT_EQ(row.zoomInButton()->toolTip(), "放大（Ctrl++）");
    EXPECT_EQ(row.fullScreenButton()->toolTip(), "进入全屏幕（F11）");
    EXPECT_EQ(row.fullScreenButton()->accessibleName(), "全屏");
}

TEST_F(ZoomRowTest, StepsGoThroughTheSessionsLevelsAndTheLevelResets) {
    const auto session = showing(Page::Web);
    ZoomRow row(session->documentCommands(), BrowserPalette::light());
    row.resize(row.sizeHint());
    // The menu hands the row each new context; so does this.
    QObject::connect(session.get(), &BrowserSession::changed, &row,
                     [&] { row.setContext(BrowserMenuContext::of(*session)); });
    row.setContext(BrowserMenuContext::of(*session));
    auto* live = factory.page(*session->activeTabID());
    ASSERT_NE(live, nullptr);

    click(row.zoomOutButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 0.9);
    EXPECT_EQ(row.levelText(), "90%");
    click(row.zoomInButton());
    click(row.zoomInButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 1.1);
    click(row.levelButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 1.0);
    // Down the ladder: 0.9, 0.8, 0.75, 0.67, then 0.5, where "−" stops.
    for (int i = 0; i < 4; ++i) click(row.zoomOutButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 0.67);
    click(row.zoomOutButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 0.5);
    EXPECT_FALSE(row.zoomOutButton()->isEnabled());
    click(row.zoomOutButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 0.5);
    click(row.zoomInButton());
    EXPECT_DOUBLE_EQ(live->zoom(), 0.67);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ZoomRowTest, FullScreenCallsTheWindowOnlyWhenItCan) {
    const auto session = showing(Page::NewTab);
    ZoomRow row(session->documentCommands(), BrowserPalette::light());
    row.resize(row.sizeHint());
    row.setContext(BrowserMenuContext::of(*session));
    EXPECT_TRUE(row.fullScreenButton()->isEnabled());
    click(row.fullScreenButton());
    EXPECT_EQ(calls, (std::vector<std::string>{"toggleFullScreen"}));
    // Without a web page the level does nothing.
    click(row.levelButton());
    EXPECT_EQ(row.levelText(), "100%");

    session->setActions({});
    row.setContext(BrowserMenuContext::of(*session));
    EXPECT_FALSE(row.fullScreenButton()->isEnabled());
    EXPECT_EQ(row.fullScreenFrame(286), QRectF(252, 5, 30, 30));
    EXPECT_EQ(row.controlFrame(286), QRectF(136, 5, 108, 30));
}

}  // namespace
}  // namespace qiv::test
