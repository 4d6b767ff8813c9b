#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Views/Pages/BrowserErrorPage.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"

#include <QtTest/QTest>

#include <memory>

namespace qiv::test {
namespace {

// The error page's buttons over the session's own commands, with the failure
// the session holds for its active tab.
class BrowserSessionErrorPageTest : public BrowserPageFixture {
public:
    void SetUp() override {
        session = make();
        seed(*session, {web("T1", "https://a.test/pay")}, "T1");
        session->setVisible(true);
        session->ensureActivePage();
        ASSERT_NE(factory.page("T1"), nullptr);
    }
    // The page for the failure the session shows now.
    std::unique_ptr<BrowserErrorPage> shown() {
        auto page = std::make_unique<BrowserErrorPage>(*session->activeRuntime().error,
                                                       BrowserErrorPage::Commands::of(*session),
                                                       BrowserPalette::light());
        page->resize(720, 480);
        page->show();
        return page;
    }
    std::string lastPageCall() {
        const auto calls = factory.log->callsOf("T1");
        return calls.empty() ? std::string() : calls.back();
    }

    std::unique_ptr<BrowserSession> session;
};

TEST_F(BrowserSessionErrorPageTest, RetryLoadsTheFailedAddressAfresh) {
    session->pageDidFail("T1", BrowserPageError::loadFailed("找不到服务器", url("https://a.test/pay")));
    auto page = shown();
    QTest::mouseClick(page->buttonWidgets().at(0), Qt::LeftButton);
    EXPECT_EQ(lastPageCall(), "load https://a.test/pay") << "a failed page has nothing to reload";
}

TEST_F(BrowserSessionErrorPageTest, AHeldBackFormAsksThroughTheSessionOrReopensWithoutIt) {
    session->pageBlockedResubmissionDuringRestore("T1");
    auto page = shown();
    const auto buttons = page->buttonWidgets();
    ASSERT_EQ(buttons.size(), 2u);

    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(session->state().pendingFormPrompt,
              (BrowserFormPrompt{"T1", BrowserFormPromptKind::Resubmission, true}));
    session->prompts().cancelFormPrompt();

    const auto before = factory.log->callsOf("T1").size();
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(factory.log->callsOf("T1").size(), before + 1);
    EXPECT_EQ(lastPageCall().rfind("performFormAction ", 0), 0u);
    EXPECT_FALSE(session->activeRuntime().error) << "the page shows the address again";
}

}  // namespace
}  // namespace qiv::test
