#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtTest/QTest>

#include <memory>

namespace qiv::test {
namespace {

TEST(BrowserErrorPageTextsTest, TitleMessageAndButtonsPerFailure) {
    using Button = BrowserErrorPage::Button;
    const struct {
        BrowserPageError error;
        const char* title;
        const char* message;
        std::vector<Button> buttons;
    } rows[] = {
        {BrowserPageError::loadFailed("找不到服务器", QUrl("https://a.test/")),
         "无法打开此网页",
         "找不到服务器",
         {{"重试", true}}},
        {BrowserPageError::loadFailed("请去掉它的写权限", QUrl("https://a.test/"), false),
         "无法打开此网页",
         "请去掉它的写权限",
         {}},
        {BrowserPageError::certificate(QUrl("https://a.test/")),
         "此连接不是私密连接",
         "攻击者可能会试图窃取你的信息。",
         {{"返回", true}}},
        {BrowserPageError::crashed(std::nullopt),
         "此网页无响应",
         "网页连续两次意外退出，已停止自动重新载入。",
         {{"重新载入", true}}},
        {BrowserPageError::formNotResubmitted(QUrl("https://a.test/pay")),
         "此网页是表单提交后的结果",
         "为避免重复提交（例如重复下单或付款），没有自动再次发送你之前填写的信息。",
         {{"按网址重新打开", false}, {"重新提交表单…", true}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserErrorPage::title(row.error), QString::fromUtf8(row.title));
        EXPECT_EQ(BrowserErrorPage::message(row.error), QString::fromUtf8(row.message));
        EXPECT_EQ(BrowserErrorPage::buttons(row.error), row.buttons) << row.title;
    }
}

class BrowserErrorPageTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make();
        seed(*session, {web("T1", "https://a.test/")}, "T1");
        session->setVisible(true);
        session->ensureActivePage();
        ASSERT_NE(factory.page("T1"), nullptr);
    }
    std::unique_ptr<BrowserErrorPage> page(const BrowserPageError& error, BrowserErrorPage::Commands commands,
                                           const BrowserPalette& palette = BrowserPalette::light()) {
        auto result = std::make_unique<BrowserErrorPage>(error, std::move(commands), palette);
        result->resize(720, 480);
        return result;
    }
    std::vector<std::string> pageCalls() { return factory.log->callsOf("T1"); }
    bool called(const std::string& call) {
        const auto calls = pageCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::unique_ptr<BrowserSession> session;
};

TEST_F(BrowserErrorPageTest, RetryAndReloadReloadTheActivePage) {
    for (const auto& error : {BrowserPageError::loadFailed("网络连接已中断，请检查网络后重试。", std::nullopt),
                              BrowserPageError::crashed(std::nullopt)}) {
        auto shown = page(error, BrowserErrorPage::Commands::of(*session));
        EXPECT_FALSE(showAndGrab(*shown, QStringLiteral("browser-error-page-") +
                                             (error.kind() == BrowserPageError::Kind::Crashed ? "crashed" : "load"))
                         .isNull());
        const auto before = pageCalls();
        QTest::mouseClick(shown->buttonWidgets().at(0), Qt::LeftButton);
        auto expected = before;
        expected.push_back("reload");
        EXPECT_EQ(pageCalls(), expected);
    }
}

TEST_F(BrowserErrorPageTest, BackIsDisabledOnAFirstLoadAndGoesBackWithHistory) {
    // A certificate failure on the tab's first navigation: nothing to go back to.
    auto first = page(BrowserPageError::certificate(url("https://a.test/")), BrowserErrorPage::Commands::of(*session),
                      BrowserPalette::incognito());
    first->show();
    QAbstractButton* back = first->buttonWidgets().at(0);
    EXPECT_EQ(back->text(), "返回");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(back->isVisible()) << "disabled, not hidden";
    EXPECT_FALSE(showAndGrab(*first, QStringLiteral("browser-error-page-certificate-incognito")).isNull());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(called("goBack"));
    // The command itself checks again, whatever the button showed.
    BrowserErrorPage::Commands::of(*session).goBack();
    EXPECT_FALSE(called("goBack"));

    // With history to go back to (what the session will report from the page).
    bool canGoBack = true;
    int backs = 0;
    BrowserErrorPage::Commands commands;
    commands.canGoBack = [&] { return canGoBack; };
    commands.goBack = [&] { ++backs; };
    auto later = page(BrowserPageError::certificate(url("https://a.test/")), commands);
    later->show();
    ASSERT_TRUE(later->buttonWidgets().at(0)->isEnabled());
    QTest::mouseClick(later->buttonWidgets().at(0), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    canGoBack = false;
    later->refresh();
    EXPECT_FALSE(later->buttonWidgets().at(0)->isEnabled());
}

TEST_F(BrowserErrorPageTest, FormResultReopensWithoutTheFormAndAsksBeforeSendingAgain) {
    int prompts = 0;
    auto commands = BrowserErrorPage::Commands::of(*session);
    commands.requestResubmitAfterRestore = [&] { ++prompts; };
    auto shown = page(BrowserPageError::formNotResubmitted(url("https://a.test/pay")), commands);
    EXPECT_FALSE(showAndGrab(*shown, QStringLiteral("browser-error-page-form")).isNull());
    const auto buttons = shown->buttonWidgets();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    const auto callsBefore = pageCalls().size();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(pageCalls().size(), callsBefore) << "the prompt sends nothing by itself";
}

}  // namespace
}  // namespace qiv::test
