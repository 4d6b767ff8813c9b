#include "BrowserFeature/Views/Pages/IncognitoNewTabContent.h"
#include "BrowserFeature/Views/Pages/IncognitoVPNCardView.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <memory>

namespace qiv::test {
namespace {

class IncognitoNewTabContentTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make({.scope = BrowserScope::Incognito, .withRepository = false});
        page = std::make_unique<IncognitoNewTabContent>(*session, BrowserPalette::incognito());
        page->resize(900, 760);
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<IncognitoNewTabContent> page;
};

TEST_F(IncognitoNewTabContentTest, CardToneTextsAndButtonFollowTheVPNPhase) {
    using Phase = BrowserVPNStatus::Phase;
    using Tone = IncognitoVPNCard::Tone;
    const struct {
        const char* name;
        BrowserVPNStatus status;
        Tone tone;
        const char* title;
        const char* detail;
        bool button;
    } rows[] = {
        {"unavailable", BrowserVPNStatus::unavailable(), Tone::Warning, "VPN 未开启",
         "开启 VPN 后，网络服务商无法查看你访问了哪些海外网站", false},
        {"off-can-connect", {Phase::Disconnected, std::nullopt, BrowserVPNScope::Global, true}, Tone::Warning,
         "VPN 未开启", "开启 VPN 后，网络服务商也无法查看你访问了哪些网站", true},
        {"connecting", {Phase::Connecting, std::nullopt, BrowserVPNScope::Rule, true}, Tone::Protected, "VPN 连接中…",
         "开启 VPN 后，网络服务商无法查看你访问了哪些海外网站", false},
        {"connected-region", {Phase::Connected, "日本", BrowserVPNScope::InboundCN, true}, Tone::Protected,
         "VPN 已开启", "出口 IP 为日本节点 · 访问国内服务经回国专线加密", false},
        {"connected-no-region", {Phase::Connected, "", BrowserVPNScope::Rule, true}, Tone::Protected, "VPN 已开启",
         "网络服务商无法查看你访问了哪些海外网站", false},
    };
    page->show();
    for (const auto& row : rows) {
        session->setVPNStatus(row.status);
        IncognitoVPNCardView* card = page->vpnCard();
        EXPECT_EQ(card->titleLabel()->text(), QString::fromUtf8(row.title)) << row.name;
        EXPECT_EQ(card->detailLabel()->text(), QString::fromUtf8(row.detail)) << row.name;
        EXPECT_EQ(card->connectButton()->isVisibleTo(card), row.button) << row.name;
        // The tone as drawn: the card's fill over the page, in its middle.
        QImage expected(1, 1, QImage::Format_ARGB32);
        expected.fill(BrowserPalette::incognito().chromeBackground.color());
        QPainter blend(&expected);
        blend.fillRect(0, 0, 1, 1, IncognitoVPNCardView::fill(row.tone));
        blend.end();
        EXPECT_TRUE(colorsClose(pixel(*card, QPointF(card->width() / 2.0, 3)), expected.pixelColor(0, 0), 3))
            << row.name;
        EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-incognito-new-tab-") + row.name).isNull());
    }
    EXPECT_NE(IncognitoVPNCardView::fill(Tone::Warning), IncognitoVPNCardView::fill(Tone::Protected));
}

TEST_F(IncognitoNewTabContentTest, ConnectCallsTheWindowsActionOnceAndNothingWithoutIt) {
    session->setVPNStatus({BrowserVPNStatus::Phase::Disconnected, std::nullopt, BrowserVPNScope::Rule, true});
    page->show();
    QPushButton* button = page->vpnCard()->connectButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "立即连接");
    QTest::mouseClick(button, Qt::LeftButton);  // no action yet: nothing happens
    int connects = 0;
    BrowserWindowActions actions;
    actions.connectVPN = [&] { ++connects; };
    session->setActions(actions);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(connects, 1);
}

TEST_F(IncognitoNewTabContentTest, FixedTextsAsWritten) {
    for (const char* expected :
         {"你已进入无痕模式", "Qiv 浏览器不会保存", "· Cookie 和网站数据", "以下各方仍可能看到你的活动",
          "· 未连接 VPN 时的网络服务商", "无痕窗口默认阻止第三方 Cookie",
          "所有无痕标签页共享一个临时会话，关闭无痕窗口后清除",
          "在此窗口浏览时，Qiv 浏览器不会保存你的浏览记录。关闭所有无痕标签页后，下载的文件和添加的书签仍会保留。"})
        EXPECT_TRUE(showsText(*page, QString::fromUtf8(expected))) << expected;
    // A narrow window wraps the detail and the card grows; nothing is cut.
    session->setVPNStatus({BrowserVPNStatus::Phase::Connected, "一个名字很长很长很长很长很长很长很长很长的地区",
                           BrowserVPNScope::Global, true});
    page->resize(420, 900);
    page->show();
    turn();
    EXPECT_GT(page->vpnCard()->height(), IncognitoVPNCardView::minimumHeight);
    EXPECT_LE(page->widget()->width(), page->viewport()->width()) << "the column shrinks with the window";
    EXPECT_FALSE(showAndGrab(*page, QStringLiteral("browser-incognito-new-tab-narrow")).isNull());
}

}  // namespace
}  // namespace qiv::test
