#include "BrowserFeature/PagePort/BrowserPageError.h"
#include "BrowserFeature/PagePort/BrowserPageUpdate.h"
#include "BrowserFeature/tests/ScriptedBrowserWebPage.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(BrowserWebPageContractTests, EveryErrorKindGivesItsAddress) {
    const QUrl url("https://a.example/");
    for (const auto& error : {BrowserPageError::loadFailed("无法打开", url), BrowserPageError::certificate(url),
                              BrowserPageError::crashed(url), BrowserPageError::formNotResubmitted(url)}) {
        EXPECT_EQ(error.url(), url) << static_cast<int>(error.kind());
    }
    EXPECT_NE(BrowserPageError::crashed(url), BrowserPageError::certificate(url));
    EXPECT_NE(BrowserPageError::loadFailed("a", url), BrowserPageError::loadFailed("b", url));
}

TEST(BrowserWebPageContractTests, UpdatesDifferingOnlyInProgressAreUnequal) {
    BrowserPageUpdate a{"t", 0.5, true, false, false};
    auto b = a;
    b.progress = 0.6;
    EXPECT_NE(a, b);
}

// A page type that cannot read its text keeps the interface's answer.
class SilentPage final : public BrowserWebPage {
public:
    const std::string& tabID() const override { return id; }
    QWidget* view() const override { return nullptr; }
    void load(const QUrl&) override {}
    void reload() override {}
    void stopLoading() override {}
    void goBack() override {}
    void goForward() override {}
    std::optional<BrowserPageInteractionState> saveInteractionState() const override { return std::nullopt; }
    bool restoreInteractionState(const BrowserPageInteractionState&) override { return false; }
    QCoro::Task<bool> find(QString, bool) override { co_return false; }
    void clearFind() override {}
    bool isMediaActive() const override { return false; }
    void performFormAction(const BrowserFormAction&) override {}
    double zoom() const override { return 1; }
    void setZoom(double) override {}
    void printPage() override {}
    QCoro::Task<std::optional<QByteArray>> pdfData() override { co_return std::nullopt; }
    void tearDown() override {}
    std::string id = "T";
};

TEST(BrowserWebPageContractTests, TranslationTextFailsAsNetworkByDefault) {
    SilentPage page;
    try {
        test::runTask(page.translationText());
        FAIL() << "no error";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::Network);
    }
}

class IgnoringEvents final : public BrowserWebPageEvents {
public:
    void pageDidUpdate(const std::string&, const BrowserPageUpdate&) override {}
    void pageUserNavigationDidEnd(const std::string&, const BrowserUserNavigationEnd&) override {}
    void pageDidCommit(const std::string&, const QUrl&) override {}
    void pageDidChangeSameDocumentURL(const std::string&, const QUrl&) override {}
    void pageRequestsFormConfirmation(const std::string&, BrowserFormPromptKind) override {}
    void pageDidNotSendForm(const std::string&) override {}
    void pageBlockedResubmissionDuringRestore(const std::string&) override {}
    void pageRequestsNewTab(const std::string&, const QUrl&, bool) override {}
    void pageRequestsExternalOpen(const std::string&, const QUrl&) override {}
    void pageDidFail(const std::string&, const BrowserPageError&) override {}
    void pageDidTurnNavigationIntoDownload(const std::string&, const std::optional<QUrl>&) override {}
    void pageContentProcessDidTerminate(const std::string&) override {}
    void pageDidReceiveFindCommand(const std::string&, BrowserFindCommand) override {}
};

TEST(BrowserWebPageContractTests, LinkToAGoneReceiverIsNull) {
    test::ScriptedBrowserWebPageFactory factory;
    auto guard = std::make_unique<LifetimeGuard>();
    IgnoringEvents events;
    auto* receiver = &events;
    auto page = factory.makePage("T", BrowserWebPageEventsLink(receiver, guard->watch()));
    auto* scripted = factory.page("T");
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->events(), receiver);
    guard.reset();
    EXPECT_EQ(scripted->events(), nullptr);
}

TEST(BrowserWebPageContractTests, ScriptedPageRefusesStateItDidNotProduce) {
    test::ScriptedBrowserWebPageFactory factory;
    auto page = factory.makePage("T", {});
    EXPECT_FALSE(page->restoreInteractionState(BrowserPageInteractionState(42)));
    page->load(QUrl("https://a.example/"));
    const auto state = page->saveInteractionState();
    ASSERT_TRUE(state.has_value());
    auto second = factory.makePage("U", {});
    EXPECT_TRUE(second->restoreInteractionState(*state));
    EXPECT_EQ(factory.page("U")->loaded, std::vector<QUrl>{QUrl("https://a.example/")});
}

}  // namespace
}  // namespace qiv
