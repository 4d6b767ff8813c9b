#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/tests/BrowserAddressFixture.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "TestSupport/Patience.h"

#include <QtTest/QTest>

#include <memory>

namespace qiv::test {
namespace {

TEST(NewTabLayoutTest, GapsScaleWithAShortPageButNotOnTheLandingPage) {
    const struct {
        const char* name;
        QSizeF size;
        bool fromCardTop;
        double logoTop;
        double searchTop;
        double gridTop;
    } rows[] = {
        {"short tab", {900, 310}, false, 32.5, 32.5 + 172 + 14, 32.5 + 172 + 14 + 54 + 14},
        {"tall tab", {900, 800}, false, 65, 265, 347},
        {"design height", {900, 620}, false, 65, 265, 347},
        {"short landing", {900, 310}, true, 64, 264, 0},
    };
    for (const auto& row : rows) {
        const auto geometry = NewTabContent::layout(row.size, row.fromCardTop, 100, {200, 28});
        EXPECT_DOUBLE_EQ(geometry.logo.top(), row.logoTop) << row.name;
        EXPECT_DOUBLE_EQ(geometry.search.top(), row.searchTop) << row.name;
        EXPECT_DOUBLE_EQ(geometry.grid.top(), row.gridTop) << row.name;
        EXPECT_DOUBLE_EQ(geometry.search.center().x(), 450) << row.name;
        if (!row.fromCardTop) EXPECT_DOUBLE_EQ(geometry.pills.bottom(), row.size.height() - 20) << row.name;
    }
}

class NewTabContentTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make();
        model = std::make_unique<AddressBarModel>(library, AddressBarModel::windowDebounce, false, clock);
    }
    std::unique_ptr<NewTabContent> page(bool fromCardTop) {
        auto content = std::make_unique<NewTabContent>(
            NewTabContent::Dependencies{*session, *model, fieldSession, clock, clock, nullptr}, fromCardTop,
            BrowserPalette::light());
        content->resize(900, 640);
        return content;
    }
    static QStringList pillTexts(const NewTabContent& content) {
        QStringList texts;
        for (auto* pill : content.pills()) texts << pill->text();
        return texts;
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<AddressBarModel> model;
    RecordingSession fieldSession;
};

TEST_F(NewTabContentTest, PillsFollowTheVPNAndTheWindowsIncognitoAction) {
    auto content = page(false);
    EXPECT_TRUE(pillTexts(*content).isEmpty()) << "no VPN and no incognito action: an empty row";
    int shown = 0;
    std::vector<std::optional<QUrl>> incognito;
    BrowserWindowActions actions;
    actions.showVPN = [&] { ++shown; };
    actions.openIncognito = [&](const std::optional<QUrl>& address) { incognito.push_back(address); };
    session->setActions(actions);
    const struct {
        BrowserVPNStatus::Phase phase;
        BrowserVPNScope scope;
        QStringList pills;
    } rows[] = {
        {BrowserVPNStatus::Phase::Disconnected, BrowserVPNScope::Rule, {"无痕窗口  Ctrl+Shift+N"}},
        {BrowserVPNStatus::Phase::Connecting, BrowserVPNScope::Global, {"无痕窗口  Ctrl+Shift+N"}},
        {BrowserVPNStatus::Phase::Connected,
         BrowserVPNScope::InboundCN,
         {"VPN 已连接 · 回国专线", "无痕窗口  Ctrl+Shift+N"}},
        {BrowserVPNStatus::Phase::Connected,
         BrowserVPNScope::Global,
         {"VPN 已连接 · 真实 IP 已隐藏", "无痕窗口  Ctrl+Shift+N"}},
    };
    for (const auto& row : rows) {
        session->setVPNStatus({row.phase, std::nullopt, row.scope, true});
        EXPECT_EQ(pillTexts(*content), row.pills);
    }
    EXPECT_FALSE(showAndGrab(*content, QStringLiteral("browser-new-tab-light")).isNull());
    auto pills = content->pills();
    QTest::mouseClick(pills[0], Qt::LeftButton);
    QTest::mouseClick(pills[1], Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(incognito, (std::vector<std::optional<QUrl>>{std::nullopt}));
    EXPECT_NE(content->grid(), nullptr);
}

TEST_F(NewTabContentTest, LandingPageHasOnlyLogoAndSearch) {
    auto content = page(true);
    EXPECT_EQ(content->grid(), nullptr);
    EXPECT_TRUE(content->pills().empty());
    EXPECT_EQ(content->searchBox()->geometry().top() + content->searchBox()->box().top(), 64 + 172 + 28);
    EXPECT_FALSE(showAndGrab(*content, QStringLiteral("browser-new-tab-landing")).isNull());
}

TEST_F(NewTabContentTest, SearchBoxStartsEmptyShowsRecentSearchesAndSubmitsThroughTheSubmitter) {
    library.recordSearch("rust async", clock.now());
    auto content = page(false);
    content->show();
    content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get(), qiv::test::patienceMs));
    // The page holds the keyboard until the session asks for the box.
    content->setFocus();
    settle();
    EXPECT_FALSE(model->state().isEditing);
    BrowserTextField* field = content->searchBox()->field();
    EXPECT_EQ(field->placeholder(), "搜索或输入网址");
    EXPECT_FALSE(content->suggestionPanel()->isVisible());
    // A new home-search serial focuses the box: editing starts empty and the
    // list offers the recent searches.
    session->requestFocus(BrowserFocusRequest::Target::HomeSearch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test::patienceMs));
    settle();
    EXPECT_TRUE(model->state().isEditing);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(content->suggestionPanel()->isVisible());
    EXPECT_EQ(content->suggestionPanel()->geometry().top() + content->suggestionPanel()->panelRect().top(),
              content->searchBox()->geometry().top() + content->searchBox()->box().bottom() + 1 + 5)
        << "under the box, the suggestion gap between";
    EXPECT_FALSE(showAndGrab(*content, QStringLiteral("browser-new-tab-suggestions")).isNull());
    QTest::keyClicks(field, "qiv");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(fieldSession.take(), (std::vector<std::string>{"submit qiv", "focus none"}));
    EXPECT_FALSE(model->state().isEditing);
    EXPECT_EQ(field->text(), "") << "the placeholder again once editing ended";
}

TEST_F(NewTabContentTest, SearchBoxLeavesRoomForItsShadowAndCastsItBelow) {
    auto content = page(false);
    const QImage grab = showAndGrab(*content, QStringLiteral("browser-new-tab-search-shadow"));
    ASSERT_FALSE(grab.isNull());
    HomeSearchBox& box = *content->searchBox();
    const QRectF search =
        NewTabContent::layout(QSizeF(content->size()), false, content->grid()->height(), QSizeF(200, 28)).search;
    EXPECT_EQ(box.box().size(), BrowserMetrics::homeSearchSize.toSize());
    EXPECT_EQ(box.box().translated(box.pos()), search.toRect()) << "the drawn box keeps its place";
    const QMarginsF reach = QivShadowPainter::margins(QivShadows::card());
    const QMargins room = HomeSearchBox::shadowMargins();
    EXPECT_GT(reach.bottom(), 0);
    EXPECT_GE(room.left(), reach.left());
    EXPECT_GE(room.top(), reach.top());
    EXPECT_GE(room.right(), reach.right());
    EXPECT_GE(room.bottom(), reach.bottom());
    // Just under the box's bottom edge the page is darkened by the shadow.
    const QPoint under(int(search.center().x()), int(search.bottom()) + 4);
    const qreal ratio = grab.devicePixelRatio();
    const QColor seen = grab.pixelColor(QPoint(int(under.x() * ratio), int(under.y() * ratio)));
    const QColor page = BrowserPalette::light().chromeBackground.color();
    EXPECT_LT(seen.red() + seen.green() + seen.blue(), page.red() + page.green() + page.blue() - 3)
        << "shadow under the box: " << seen.name().toStdString() << " on " << page.name().toStdString();
}

}  // namespace
}  // namespace qiv::test
