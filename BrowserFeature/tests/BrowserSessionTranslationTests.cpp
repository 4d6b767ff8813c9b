#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

#include "DomainKit/DomainError.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;
using Disposition = BrowserOpenDisposition;

constexpr const char* unreadable = "无法读取网页正文，你可以粘贴需要翻译的文字";

// Never reached: these tests only fill the sheet's input.
class UnusedAssist final : public BrowserAssistRepository {
public:
    QCoro::Task<std::string> assist(BrowserAssistRequest, CancelToken) override { throw DomainError::network(); }
    QCoro::Task<std::string> assist(BrowserAssistRequest, std::string, CancelToken) override {
        throw DomainError::network();
    }
};

class BrowserSessionTranslationNoConsents final : public DataSharingConsentStore {
public:
    QCoro::Task<std::set<DataSharingConsent>> read() override { co_return std::set<DataSharingConsent>{}; }
    QCoro::Task<void> write(std::set<DataSharingConsent>) override { co_return; }
    QCoro::Task<std::set<DataSharingConsent>> read(std::string) override {
        co_return std::set<DataSharingConsent>{};
    }
    QCoro::Task<bool> write(std::set<DataSharingConsent>, std::string, CancelToken) override { co_return false; }
};

class BrowserSessionTranslationTests : public Fixture {
public:
    std::unique_ptr<BrowserSession> showingA() {
        auto session = make();
        seed(*session, {web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B")}, "A");
        session->setVisible(true);
        session->setTranslation(&translation);
        return session;
    }
    std::vector<OneShot<QString>>& texts() { return factory.page("A")->heldTexts; }

    UnusedAssist assist;
    BrowserSessionTranslationNoConsents consents;
    BrowserTranslationModel translation{
        assist, consents, [] { return AppConfig::defaults(); }, [] { return std::optional<QString>(); },
        [](DataSharingConsent, bool, QString) -> QCoro::Task<void> { co_return; }};
};

TEST_F(BrowserSessionTranslationTests, OnlyTheLatestRequestFillsTheSheet) {
    const auto session = showingA();
    session->sheets().requestTranslation();
    session->sheets().requestTranslation();
    EXPECT_EQ(session->state().modal, BrowserModal::translation());
    ASSERT_EQ(texts().size(), 2u);
    texts()[1].resolve("第二次");
    turn();
    texts()[0].resolve("第一次");
    turn();
    EXPECT_EQ(translation.state().input, "第二次");
}

TEST_F(BrowserSessionTranslationTests, TextForAnotherPageOrAClosedSheetIsDropped) {
    struct Case {
        const char* name;
        std::function<void(BrowserSession&)> meanwhile;
        bool fails;
    };
    const std::vector<Case> cases{
        {"tab switched", [](BrowserSession& s) { s.selectTab("B"); }, false},
        {"sheet replaced", [](BrowserSession& s) { s.sheets().presentSettings(); }, true},
        {"sheet closed", [](BrowserSession& s) { s.sheets().dismissModal(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = showingA();
        session->sheets().requestTranslation();
        c.meanwhile(*session);
        ASSERT_FALSE(texts().empty());
        if (c.fails) {
            texts().back().fail(DomainError::network());
        } else {
            texts().back().resolve("正文");
        }
        turn();
        EXPECT_EQ(translation.state().input, "");
        EXPECT_FALSE(session->state().notice);
        session->sheets().dismissModal();
        session->selectTab("A");
    }
}

TEST_F(BrowserSessionTranslationTests, AnUnreadablePageSaysSoAndKeepsTheSheet) {
    const auto session = showingA();
    session->sheets().requestTranslation();
    texts().back().fail(DomainError::network());
    turn();
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, unreadable);
    EXPECT_EQ(session->state().modal, BrowserModal::translation());
}

TEST_F(BrowserSessionTranslationTests, SwitchedOffTranslationOpensNothing) {
    const auto session = showingA();
    auto off = session->state().configuration;
    off.translationEnabled = false;
    session->updateConfiguration(off);
    EXPECT_EQ(translation.state().error, BrowserStrings::translationUnavailable());
    session->sheets().requestTranslation();
    EXPECT_FALSE(session->state().modal);
    EXPECT_TRUE(texts().empty());
}

}  // namespace
}  // namespace qiv
