#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Downloads/InMemoryBrowserDownloadStore.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Toolbar/ToolbarIconButton.h"
#include "BrowserFeature/Views/tests/ToolbarFixture.h"
#include "BrowserFeature/tests/FakeBrowserDownloadFileSystem.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

TEST(BrowserToolbarRulesTest, TheLoadingBarsShareOfTheWidth) {
    const struct {
        bool loading;
        double progress;
        std::optional<double> fraction;
    } rows[] = {
        {false, 0.5, std::nullopt}, {true, 0, 0.05}, {true, 0.02, 0.05}, {true, 0.5, 0.5},
        {true, 0.999, 0.999},       {true, 1, 1},    {true, 1.4, 1},
    };
    for (const auto& row : rows) {
        BrowserTabRuntime runtime;
        runtime.isLoading = row.loading;
        runtime.progress = row.progress;
        EXPECT_EQ(BrowserToolbar::progressFraction(runtime), row.fraction) << row.loading << " " << row.progress;
    }
}

TEST(BrowserToolbarRulesTest, TheDownloadsRingsShareOfTheCircle) {
    const struct {
        std::int64_t count;
        std::optional<double> aggregate;
        std::optional<double> fraction;
    } rows[] = {
        {0, 0.3, std::nullopt}, {2, 0.3, 0.3}, {1, std::nullopt, 0.04}, {1, 0.01, 0.04}, {1, 1, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BrowserToolbar::ringFraction(row.count, row.aggregate), row.fraction) << row.count;
}

TEST(ToolbarIconButtonTest, GlyphAndCircleColoursByStateAndPalette) {
    const BrowserPalette& light = BrowserPalette::light();
    const BrowserPalette& dark = BrowserPalette::incognito();
    const struct {
        const char* name;
        const BrowserPalette* palette;
        bool enabled;
        bool highlighted;
        bool hovered;
        QivColorToken glyph;
        std::optional<QivColorToken> circle;
    } rows[] = {
        {"plain", &light, true, false, false, light.icon, std::nullopt},
        {"hovered", &light, true, false, true, light.icon, light.buttonHoverBackground},
        {"hovered but disabled", &light, false, false, true, light.iconDisabled, std::nullopt},
        {"highlighted, light", &light, true, true, false, QivColors::Icon::brand, light.hoverBackground},
        {"highlighted and hovered", &light, true, true, true, QivColors::Icon::brand, light.hoverBackground},
        {"highlighted, incognito", &dark, true, true, false, dark.icon, dark.hoverBackground},
        {"disabled, incognito", &dark, false, false, false, dark.iconDisabled, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ToolbarIconButton::glyphColour(*row.palette, row.enabled, row.highlighted), row.glyph) << row.name;
        EXPECT_EQ(ToolbarIconButton::circleColour(*row.palette, row.enabled, row.highlighted, row.hovered), row.circle)
            << row.name;
    }
}

// `top` drawn over an opaque `bottom`.
QColor over(QColor top, QColor bottom) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

class BrowserToolbarTest : public ToolbarFixture {
public:
    void build(BrowserScope scope = BrowserScope::Normal, bool webTab = true, bool withCentre = true) {
        ToolbarFixture::build(scope, webTab);
        if (withCentre && !center) {
            center = std::make_unique<BrowserDownloadCenter>(&downloadStore, files, clock);
            for (auto s : {BrowserScope::Normal, BrowserScope::Incognito})
                center->attach(s, &noticeContexts[int(s)], [](const BrowserDownloadNotice&) {});
        }
        toolbar = new BrowserToolbar(
            {*session, *model, clock, withCentre ? center.get() : nullptr, &dismissal, &omniboxAnchor, &menuAnchor},
            BrowserPalette::forScope(scope), strip);
        toolbar->setGeometry(0, 0, strip->width(), int(BrowserMetrics::toolbarHeight));
        // The host's menu-open flag.
        QObject::connect(toolbar, &BrowserToolbar::menuToggleRequested, toolbar, [this] {
            menuOpen = !menuOpen;
            toolbar->setMenuOpen(menuOpen);
        });
        QObject::connect(session.get(), &BrowserSession::changed, toolbar,
                         [this] { toolbar->setFocusSerial(addressBarSerial()); });
    }

    void TearDown() override {
        if (center) {
            const auto pending = center->state().confirmations;
            for (const auto& c : pending) center->cancelConfirmation(c.id);
        }
        turn();
        for (auto& task : waiting) runTask(std::move(task));
    }

    // A confirmed download of the scope that has received `received` of `total` bytes.
    void running(const std::string& id, BrowserScope scope, std::int64_t received, std::int64_t total) {
        BrowserDownloadRequest r;
        r.id = id;
        r.scope = scope;
        r.suggestedName = id + ".bin";
        r.url = QUrl("https://cdn.example/files/" + QString::fromStdString(id));
        r.expectedBytes = total;
        waiting.push_back(center->requestDestination(r));
        turn();
        center->confirmDownload(id);
        turn();
        center->downloadDidProgress(id, received, total);
        turn();
    }

    std::vector<std::string> pageCalls() { return std::exchange(factory.log->calls, {}); }

    TemporaryFolder folder;
    FakeBrowserDownloadFileSystem files{folder.path()};
    InMemoryBrowserDownloadStore downloadStore{BrowserDownloadSnapshot()};
    std::unique_ptr<BrowserDownloadCenter> center;
    QObject noticeContexts[2];
    std::vector<QCoro::Task<std::optional<QUrl>>> waiting;
    BrowserToolbar* toolbar = nullptr;
    bool menuOpen = false;
};

TEST_F(BrowserToolbarTest, EachButtonsSymbolTooltipAndSize) {
    build();
    const struct {
        ToolbarIconButton* button;
        const char* symbol;
        const char* help;
        double iconSize;
        bool rotated;
    } rows[] = {
        {toolbar->backButton(), "arrow.left", "后退（Ctrl+[）", 18, false},
        {toolbar->forwardButton(), "arrow.right", "前进（Ctrl+]）", 18, false},
        {toolbar->stopButton(), "xmark", "停止载入", 18, false},
        {toolbar->reloadButton(), "arrow.clockwise", "重新载入页面（Ctrl+R）", 18, false},
        {toolbar->incognitoButton(), "eyeglasses", "新建无痕窗口（Ctrl+Shift+N）", 20, false},
        {toolbar->downloadsButton(), "arrow.down.to.line", "下载内容（Ctrl+J）", 20, false},
        {toolbar->menuButton(), "ellipsis", "浏览器菜单", 20, true},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.button, nullptr) << row.help;
        EXPECT_EQ(row.button->systemName(), row.symbol);
        EXPECT_EQ(row.button->toolTip(), row.help);
        EXPECT_EQ(row.button->accessibleName(), row.help);
        EXPECT_EQ(row.button->iconSize(), row.iconSize) << row.help;
        EXPECT_EQ(row.button->isRotated(), row.rotated) << row.help;
        EXPECT_EQ(row.button->size(), QSize(32, 32)) << row.help;
    }
}

TEST_F(BrowserToolbarTest, EnablingFollowsTheActiveTab) {
    const auto buttons = [this] {
        return std::vector<bool>{toolbar->backButton()->isEnabled(),   toolbar->forwardButton()->isEnabled(),
                                 !toolbar->stopButton()->isHidden(),   toolbar->stopButton()->isEnabled(),
                                 !toolbar->reloadButton()->isHidden(), toolbar->reloadButton()->isEnabled()};
    };
    // back, forward, stop shown, stop enabled, reload shown, reload enabled
    build(BrowserScope::Normal, false);
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false, true, true, false})) << "a new tab without address";
    EXPECT_TRUE(toolbar->progressBar()->isHidden());

    build();
    commit(pageAddress, {.progress = 0.02, .isLoading = true});
    EXPECT_EQ(buttons(), (std::vector<bool>{false, false, true, true, false, true})) << "loading, no history";
    ASSERT_FALSE(toolbar->progressBar()->isHidden());
    EXPECT_EQ(toolbar->progressBar()->geometry(), QRect(0, 48, 46, 2)) << "5 % of 920";
    session->pageDidUpdate("T", {.progress = 0.5, .isLoading = true, .canGoBack = true});
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, true, true, false, true}));
    EXPECT_EQ(toolbar->progressBar()->width(), 460);
    session->pageDidUpdate("T", {.progress = 1, .isLoading = false, .canGoBack = true, .canGoForward = true});
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false, true, true, true})) << "loaded";
    EXPECT_TRUE(toolbar->progressBar()->isHidden());
}

TEST_F(BrowserToolbarTest, ClicksReachTheSession) {
    std::vector<std::optional<QUrl>> incognito;
    build();
    session->setActions({.openIncognito = [&](const std::optional<QUrl>& u) { incognito.push_back(u); }});
    commit(pageAddress, {.progress = 0.3, .isLoading = true, .canGoBack = true, .canGoForward = true});
    show();
    pageCalls();
    click(toolbar->backButton());
    click(toolbar->forwardButton());
    click(toolbar->stopButton());
    session->pageDidUpdate("T", {.progress = 1, .isLoading = false});
    turn();
    click(toolbar->reloadButton());
    EXPECT_EQ(pageCalls(), (std::vector<std::string>{"T goBack", "T goForward", "T stopLoading", "T reload"}));
    // Back and forward are disabled now: a click calls nothing.
    click(toolbar->backButton());
    EXPECT_EQ(pageCalls(), std::vector<std::string>{});

    click(toolbar->incognitoButton());
    EXPECT_EQ(incognito, (std::vector<std::optional<QUrl>>{std::nullopt}));

    click(toolbar->downloadsButton());
    EXPECT_EQ(session->activeInternalPage(), BrowserInternalPage::Downloads);
    EXPECT_TRUE(toolbar->downloadsButton()->isHighlighted());
    EXPECT_TRUE(toolbar->downloadsButton()->isChecked()) << "read as selected";
    session->selectTab("U");
    EXPECT_FALSE(toolbar->downloadsButton()->isHighlighted()) << "a web tab";

    click(toolbar->menuButton());
    EXPECT_TRUE(menuOpen);
    EXPECT_TRUE(toolbar->menuButton()->isHighlighted());
    click(toolbar->menuButton());
    EXPECT_FALSE(menuOpen);
    EXPECT_FALSE(toolbar->menuButton()->isHighlighted());
}

TEST_F(BrowserToolbarTest, OnlyTheCircleTakesClicks) {
    build();
    show();
    int toggles = 0;
    QObject::connect(toolbar, &BrowserToolbar::menuToggleRequested, toolbar, [&] { ++toggles; });
    click(toolbar->menuButton(), QPoint(1, 1));
    EXPECT_EQ(toggles, 0) << "the square's corner";
    click(toolbar->menuButton(), QPoint(16, 2));
    EXPECT_EQ(toggles, 1);
}

TEST_F(BrowserToolbarTest, IncognitoButtonAndDownloadsButtonWithoutWhatTheyNeed) {
    build(BrowserScope::Normal, true, false);
    show();
    EXPECT_FALSE(toolbar->incognitoButton()->isEnabled()) << "the session cannot open the incognito window";
    EXPECT_FALSE(toolbar->downloadsButton()->isEnabled()) << "no download centre";
    EXPECT_EQ(toolbar->downloadsRing(), nullptr);
    click(toolbar->downloadsButton());
    EXPECT_FALSE(session->activeInternalPage());
}

TEST_F(BrowserToolbarTest, TheRingShowsThisScopesRunningDownloads) {
    build();
    show();
    ASSERT_NE(toolbar->downloadsRing(), nullptr);
    EXPECT_FALSE(toolbar->downloadsRing()->isVisible());
    running("I1", BrowserScope::Incognito, 100, 1000);
    EXPECT_FALSE(toolbar->downloadsRing()->isVisible()) << "only the other scope downloads";
    running("N1", BrowserScope::Normal, 200, 1000);
    EXPECT_TRUE(toolbar->downloadsRing()->isVisible());
    EXPECT_EQ(toolbar->downloadsRing()->accessibleName(), "正在下载");
    EXPECT_EQ(BrowserToolbar::ringFraction(center->activeCount(BrowserScope::Normal), center->aggregateProgress()),
              0.15);
    // The arc starts at twelve o'clock: the top of the circle is blue, the bottom is not.
    QWidget* button = toolbar->downloadsButton();
    EXPECT_TRUE(colorsClose(pixel(*button, QPointF(17, 3)), QivColors::Brand::primary.color(), 60));
    EXPECT_FALSE(colorsClose(pixel(*button, QPointF(16, 29)), QivColors::Brand::primary.color(), 60));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-toolbar-downloading")).isNull());
    // The ring lets the click through.
    click(toolbar->downloadsButton());
    EXPECT_EQ(session->activeInternalPage(), BrowserInternalPage::Downloads);
}

TEST_F(BrowserToolbarTest, TheRowAndTheMenuButtonsFrameByWindow) {
    const struct {
        const char* name;
        BrowserScope scope;
        const char* screenshot;
    } rows[] = {
        {"normal", BrowserScope::Normal, "browser-toolbar-light"},
        {"incognito", BrowserScope::Incognito, "browser-toolbar-incognito"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        menuAnchor = {};
        omniboxAnchor = {};
        build(row.scope);
        session->setVPNStatus({BrowserVPNStatus::Phase::Connected, "东京", BrowserVPNScope::Rule, true});
        commit(pageAddress, {.progress = 0.4, .isLoading = true, .canGoBack = true});
        show();
        const BrowserPalette& palette = BrowserPalette::forScope(row.scope);
        // Back at the leading padding, then 4 between items; the menu button at the trailing padding.
        EXPECT_EQ(toolbar->backButton()->geometry(), QRect(10, 9, 32, 32));
        EXPECT_EQ(toolbar->forwardButton()->x(), 10 + 32 + 4);
        EXPECT_EQ(toolbar->stopButton()->x(), 10 + 2 * (32 + 4));
        EXPECT_EQ(toolbar->omnibox()->x(), 10 + 3 * (32 + 4));
        EXPECT_EQ(toolbar->omnibox()->geometry().top(), 7);
        EXPECT_EQ(toolbar->menuButton()->geometry().right(), 920 - 10 - 1);
        const int trailing = row.scope == BrowserScope::Normal ? 3 : 1;
        EXPECT_EQ(toolbar->omnibox()->geometry().right() + 1 + 4 + (trailing - 1) * 36, toolbar->menuButton()->x());
        EXPECT_EQ(row.scope == BrowserScope::Normal, toolbar->incognitoButton() != nullptr);
        EXPECT_EQ(row.scope == BrowserScope::Normal, toolbar->downloadsButton() != nullptr);
        // The menu's anchor, in the window's coordinates (the strip is at 20,30).
        const QRect menu = toolbar->menuButton()->geometry();
        EXPECT_EQ(*menuAnchor.frameIn(*window), QRectF(menu.translated(20, 30)));
        EXPECT_EQ(omniboxAnchor.anchor(), toolbar->omnibox());
        // Colours: the row, the divider along its bottom and the loading bar over it.
        EXPECT_TRUE(colorsClose(pixel(*toolbar, QPointF(5, 20)), palette.toolbarBackground.color(), 2));
        EXPECT_TRUE(colorsClose(pixel(*toolbar, QPointF(900, 49.5)),
                                over(palette.divider.color(), palette.toolbarBackground.color()), 3));
        EXPECT_TRUE(colorsClose(pixel(*toolbar, QPointF(20, 48.5)), QivColors::Brand::primary.color(), 2));
        EXPECT_FALSE(showAndGrab(*window, QString::fromUtf8(row.screenshot)).isNull());
        click(toolbar->menuButton());
        EXPECT_TRUE(toolbar->menuButton()->isHighlighted());
        EXPECT_FALSE(showAndGrab(*window, QString::fromUtf8(row.screenshot) + "-menu-open").isNull());
        click(toolbar->menuButton());
    }
}

TEST_F(BrowserToolbarTest, HoverShowsTheCircleOnlyOnEnabledButtons) {
    build();
    commit(pageAddress);
    show();
    ToolbarIconButton* reload = toolbar->reloadButton();
    ToolbarIconButton* back = toolbar->backButton();
    ASSERT_FALSE(back->isEnabled());
    QTest::mouseMove(reload, reload->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reload->isHovered(); }, test::patienceMs));
    EXPECT_TRUE(colorsClose(pixel(*toolbar, reload->geometry().topLeft() + QPointF(16, 3)),
                            BrowserPalette::light().buttonHoverBackground.color(), 2));
    QTest::mouseMove(back, back->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reload->isHovered(); }, test::patienceMs));
    turn();
    EXPECT_TRUE(colorsClose(pixel(*toolbar, back->geometry().topLeft() + QPointF(16, 3)),
                            BrowserPalette::light().toolbarBackground.color(), 2));
}

}  // namespace
}  // namespace qiv::test
