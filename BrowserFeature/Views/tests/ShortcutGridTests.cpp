#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>

#include <memory>

namespace qiv::test {
namespace {

TEST(ShortcutGridLayoutTest, ColumnsCountTheAddTileAndStopAtSix) {
    const struct {
        int shortcuts;
        bool canAdd;
        int columns;
    } rows[] = {{0, true, 1}, {0, false, 1}, {3, true, 4}, {5, true, 6}, {6, true, 6}, {10, false, 6}, {4, false, 4}};
    for (const auto& row : rows)
        EXPECT_EQ(ShortcutGrid::columnCount(row.shortcuts, row.canAdd), row.columns)
            << row.shortcuts << " " << row.canAdd;
    // Six columns are exactly 544 wide, and a short list is a centred block.
    const auto six = ShortcutGrid::layout(std::vector<BrowserShortcut>(5, {"x", QUrl("https://x.com/")}), true, 544);
    EXPECT_EQ(six.front().frame.left(), 0);
    EXPECT_EQ(six.back().frame.right(), 544);
    const auto one = ShortcutGrid::layout({}, true, 600);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].frame.left(), 258);
    EXPECT_FALSE(one[0].initial);
    EXPECT_EQ(one[0].title, "添加");
}

TEST(ShortcutGridLayoutTest, BadgeLetterFromTheHost) {
    const struct {
        const char* url;
        const char* letter;
    } rows[] = {{"https://www.google.com/", "G"}, {"https://github.com/", "G"}, {"http://localhost:8080/", "L"},
                {"https://例子.cn/", "例"},         {"file:///tmp/a", "·"},       {"about:blank", "·"}};
    for (const auto& row : rows)
        EXPECT_EQ(ShortcutGrid::initial(QUrl(QString::fromUtf8(row.url))), QString::fromUtf8(row.letter)) << row.url;
}

class ShortcutGridTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make();
        // The drafts the session opens its shortcut editor on.
        QObject::connect(session.get(), &BrowserSession::modalChanged, [this] {
            const auto& modal = session->state().modal;
            if (modal && modal->kind == BrowserModal::Kind::Shortcut) drafts.push_back(modal->draft);
        });
        grid = std::make_unique<ShortcutGrid>(*session, BrowserPalette::light());
        grid->resize(600, 260);
    }

    QStringList titles() const {
        QStringList result;
        for (const auto& cell : grid->cells()) result << cell.title;
        return result;
    }
    void click(int index) {
        QTest::mouseClick(grid.get(), Qt::LeftButton, {}, grid->cells()[std::size_t(index)].frame.center().toPoint());
    }
    std::unique_ptr<QMenu> menu(int index) { return std::unique_ptr<QMenu>(grid->makeContextMenu(index, nullptr)); }
    void undoRemoval() { session->notices().perform(BrowserNoticeAction::undoShortcutRemoval()); }
    void addUserShortcuts(int count) {
        for (int i = 0; i < count; ++i)
            library.addShortcut("站点" + std::to_string(i), QUrl(QStringLiteral("https://site%1.cn/").arg(i)),
                                session->state().configuration.defaultShortcuts);
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<ShortcutGrid> grid;
    std::vector<BrowserBookmarkDraft> drafts;
};

TEST_F(ShortcutGridTest, DefaultsThenTheAddTileAndAClickOpensInTheCurrentTab) {
    EXPECT_EQ(titles(), (QStringList{"Google", "YouTube", "Netflix", "ChatGPT", "GitHub", "添加"}));
    EXPECT_FALSE(showAndGrab(*grid, QStringLiteral("browser-shortcut-grid-light")).isNull());
    const auto tabsBefore = session->normalTabs().size();
    click(4);
    EXPECT_EQ(session->displayedURL(), url("https://github.com/"));
    EXPECT_EQ(session->normalTabs().size(), tabsBefore);
    // The menu's first item opens a tab beside it instead.
    auto first = menu(0);
    trigger(*first, QStringLiteral("在新标签页打开"));
    EXPECT_EQ(session->normalTabs().size(), tabsBefore + 1);
}

TEST_F(ShortcutGridTest, AddTileOpensAnEmptyEditorUntilTheLimitThenANotice) {
    click(5);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0], BrowserBookmarkDraft{});
    EXPECT_FALSE(menu(5)) << "the add tile has no menu";
    // An added shortcut shows after the defaults, before the add tile.
    addUserShortcuts(1);
    EXPECT_EQ(titles().mid(5), (QStringList{"站点0", "添加"}));
    addUserShortcuts(10);
    const auto cells = grid->cells();
    EXPECT_EQ(cells.size(), 15u) << "the add tile is gone at ten user shortcuts";
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const auto& cell) { return cell.shortcut.has_value(); }));
    EXPECT_EQ(cells[6].frame.top(), cells[0].frame.bottom() + ShortcutGrid::rowSpacing) << "six columns";
    session->sheets().requestAddShortcut();
    EXPECT_EQ(drafts.size(), 1u);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "最多添加 10 个快捷方式");
    EXPECT_FALSE(session->state().notice->action);
}

TEST_F(ShortcutGridTest, EditOpensTheEditorOnTheShortcutAndTheGridFollowsTheSave) {
    auto second = menu(1);
    EXPECT_EQ(menuTexts(*second), (QStringList{"在新标签页打开", "-", "编辑…", "移除"}))
        << "no incognito item without the window's action";
    trigger(*second, QStringLiteral("编辑…"));
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0], (BrowserBookmarkDraft{url("https://www.youtube.com/"), "YouTube", "https://www.youtube.com/"}));
    // What the editor saves through the library shows at once.
    library.updateShortcut(url("https://www.youtube.com/"), "视频", url("https://www.youtube.com/"),
                           session->state().configuration.defaultShortcuts);
    EXPECT_TRUE(titles().contains("视频"));
}

TEST_F(ShortcutGridTest, RemoveHidesADefaultWithAnUndoNoticeAndUndoRestoresExactly) {
    addUserShortcuts(2);
    const auto before = library.state().snapshot();
    auto netflix = menu(2);
    trigger(*netflix, QStringLiteral("移除"));
    EXPECT_FALSE(titles().contains("Netflix"));
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, "已移除");
    EXPECT_EQ(session->state().notice->action, BrowserNoticeAction::undoShortcutRemoval());
    // A user shortcut removed after it: only the last removal is undone.
    auto user = menu(4);
    trigger(*user, QStringLiteral("移除"));
    EXPECT_FALSE(titles().contains("站点0"));
    undoRemoval();
    EXPECT_TRUE(titles().contains("站点0"));
    EXPECT_FALSE(titles().contains("Netflix"));
    undoRemoval();
    EXPECT_FALSE(titles().contains("Netflix")) << "an undo is used once";
    // Undoing the first removal right after it restores the lists exactly.
    library.restoreShortcuts(BrowserLibrary::State(before));
    auto again = menu(2);
    trigger(*again, QStringLiteral("移除"));
    undoRemoval();
    EXPECT_EQ(library.state().snapshot().userShortcuts, before.userShortcuts);
    EXPECT_EQ(library.state().snapshot().removedDefaultShortcuts, before.removedDefaultShortcuts);
    EXPECT_EQ(titles().first(3), (QStringList{"Google", "YouTube", "Netflix"}));
}

TEST_F(ShortcutGridTest, IncognitoItemOnlyWithTheWindowsActionAndHoverFillsTheTile) {
    std::vector<std::optional<QUrl>> incognito;
    BrowserWindowActions actions;
    actions.openIncognito = [&](const std::optional<QUrl>& address) { incognito.push_back(address); };
    session->setActions(actions);
    auto first = menu(0);
    EXPECT_EQ(menuTexts(*first), (QStringList{"在新标签页打开", "在无痕窗口打开", "-", "编辑…", "移除"}));
    trigger(*first, QStringLiteral("在无痕窗口打开"));
    EXPECT_EQ(incognito, (std::vector<std::optional<QUrl>>{url("https://www.google.com/")}));

    grid->show();
    const QRectF tile = grid->cells()[0].frame;
    const QPointF corner = tile.topLeft() + QPointF(4, 4);
    EXPECT_FALSE(colorsClose(pixel(*grid, corner), BrowserPalette::light().hoverBackground.color(), 2));
    // Sent straight to the grid: where the pointer was left by other tests does not matter.
    QMouseEvent move(QEvent::MouseMove, tile.center(), grid->mapToGlobal(tile.center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid.get(), &move);
    EXPECT_EQ(grid->hoveredIndex(), 0);
    EXPECT_TRUE(colorsClose(pixel(*grid, corner), BrowserPalette::light().hoverBackground.color(), 2));
    EXPECT_FALSE(showAndGrab(*grid, QStringLiteral("browser-shortcut-grid-hover")).isNull());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(grid.get(), &leave);
    EXPECT_FALSE(grid->hoveredIndex());
}

}  // namespace
}  // namespace qiv::test
