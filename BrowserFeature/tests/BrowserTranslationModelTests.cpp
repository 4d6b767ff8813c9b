#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace qiv {
namespace {

using test::runTask;
using BrowserTranslationModelModel = BrowserTranslationModel;
using Consent = DataSharingConsent;

constexpr const char* invalidText = "无法翻译这段内容：可能过长或原文语言暂不支持，请修改后重试";
constexpr const char* unavailableService = "翻译服务暂不可用，请稍后重试。输入内容已保留。";

class FakeConsents final : public DataSharingConsentStore {
public:
    std::map<std::string, std::set<Consent>> granted;
    std::vector<std::string> reads;
    std::vector<std::pair<std::set<Consent>, std::string>> writes;
    bool refusesWrites = false;

    QCoro::Task<std::set<Consent>> read() override { co_return std::set<Consent>{}; }
    QCoro::Task<void> write(std::set<Consent>) override { co_return; }
    QCoro::Task<std::set<Consent>> read(std::string accountId) override {
        reads.push_back(accountId);
        co_return std::set(granted[accountId]);
    }
    QCoro::Task<bool> write(std::set<Consent> set, std::string accountId, CancelToken) override {
        writes.emplace_back(set, accountId);
        if (refusesWrites) co_return false;
        granted[accountId] = std::move(set);
        co_return true;
    }
};

// Each request waits until the test answers it; a cancelled token ends it.
class FakeAssist final : public BrowserAssistRepository {
public:
    struct Call {
        BrowserAssistRequest request;
        std::string accountId;
        OneShot<std::optional<std::string>> reply{std::nullopt};
    };
    std::vector<Call> calls;

    QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken token) override {
        return assist(std::move(request), std::string(), std::move(token));
    }
    QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string accountId, CancelToken token) override {
        Call call{std::move(request), std::move(accountId)};
        const auto reply = call.reply;
        calls.push_back(std::move(call));
        auto text = co_await reply.wait(token);
        if (!text) throw CancelledError();
        co_return std::move(*text);
    }
};

class BrowserTranslationModelTests : public ::testing::Test {
public:
    BrowserTranslationModelTests() {
        consents.granted["u1"] = {Consent::Translation};
        model.setInput("Good morning");
    }

    // Starts an attempt and checks it reached the service.
    QCoro::Task<void> startSending(bool acceptConsent = false) {
        auto task = model.translate(acceptConsent);
        EXPECT_TRUE(model.state().sending);
        EXPECT_FALSE(assist.calls.empty());
        return task;
    }

    FakeAssist assist;
    FakeConsents consents;
    AppConfig config = AppConfig::defaults();
    std::optional<QString> account = QStringLiteral("u1");
    int accountAsked = 0;
    std::vector<std::tuple<Consent, bool, QString>> reports;
    BrowserTranslationModelModel model{assist, consents, [this] { return config; },
                [this] {
                    ++accountAsked;
                    return account;
                },
                [this](Consent consent, bool granted, QString accountId) -> QCoro::Task<void> {
                    reports.emplace_back(consent, granted, accountId);
                    co_return;
                }};
};

TEST_F(BrowserTranslationModelTests, TranslatesForTheSignedInAccount) {
    model.setTarget(BrowserAssistTarget::Ja);
    auto task = startSending();
    ASSERT_EQ(assist.calls.size(), 1u);
    EXPECT_EQ(assist.calls[0].request, BrowserAssistRequest::translate("Good morning", BrowserAssistTarget::Ja));
    EXPECT_EQ(assist.calls[0].accountId, "u1");
    assist.calls[0].reply.resolve(std::string("おはよう"));
    runTask(std::move(task));
    EXPECT_EQ(model.state().result, "おはよう");
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_FALSE(model.state().sending);
    EXPECT_TRUE(consents.writes.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(BrowserTranslationModelTests, TextIsCheckedBeforeTheAccountIsAsked) {
    std::string limit;
    for (int i = 0; i < 6000; ++i) limit += "字";
    const struct {
        std::string input;
        bool sent;
    } rows[] = {
        {" \n\t\u3000 ", false},
        {"", false},
        {limit + "字", false},
        {"  " + limit + "\n", true},
    };
    for (const auto& row : rows) {
        accountAsked = 0;
        assist.calls.clear();
        model.setInput(QString::fromStdString(row.input));
        auto task = model.translate(false);
        if (row.sent) {
            ASSERT_EQ(assist.calls.size(), 1u);
            EXPECT_EQ(assist.calls[0].request.text, limit);
            assist.calls[0].reply.resolve(std::string("ok"));
            runTask(std::move(task));
            EXPECT_EQ(model.state().error, std::nullopt);
            continue;
        }
        runTask(std::move(task));
        EXPECT_EQ(model.state().error, QString::fromUtf8(invalidText)) << row.input.size();
        EXPECT_FALSE(model.state().sending);
        EXPECT_EQ(accountAsked, 0) << row.input.size();
        EXPECT_TRUE(assist.calls.empty());
    }
}

TEST_F(BrowserTranslationModelTests, FailureTexts) {
    const struct {
        std::exception_ptr failure;
        const char* text;
    } rows[] = {
        {std::make_exception_ptr(DomainError::rateLimited(std::nullopt, "daily_quota")),
         "今日使用次数已用完，请明天再试"},
        {std::make_exception_ptr(DomainError::rateLimited()), "使用过于频繁或服务繁忙，请稍后再试"},
        {std::make_exception_ptr(DomainError::validation("x", "text_too_long")),
         "内容过长（最多 6000 个字符），请删减或分段后重试"},
        {std::make_exception_ptr(DomainError::validation("x", "unsupported_source_language")),
         "暂不支持这段文字的原文语言，或无法确定语言；目前支持中、英、日、韩、法、德、西、俄、越、泰、高棉语"},
        {std::make_exception_ptr(DomainError::validation("x", "output_truncated")), "译文过长，请分段翻译"},
        {std::make_exception_ptr(DomainError::validation("x")), invalidText},
        {std::make_exception_ptr(DomainError::server(5002, "slow")), "处理超时，请稍后重试"},
        {std::make_exception_ptr(DomainError::network()), "网络连接失败，请检查网络后重试"},
        {std::make_exception_ptr(DomainError::server(5001, "x")), unavailableService},
        {std::make_exception_ptr(BrowserAssistUseCase::ConsentRequired(Consent::Translation)), unavailableService},
    };
    for (const auto& row : rows) {
        assist.calls.clear();
        auto task = startSending();
        assist.calls[0].reply.fail(row.failure);
        runTask(std::move(task));
        EXPECT_EQ(model.state().error, QString::fromUtf8(row.text)) << row.text;
        EXPECT_EQ(model.state().input, "Good morning") << "kept for a retry";
        EXPECT_FALSE(model.state().sending);
    }
}

TEST_F(BrowserTranslationModelTests, SignedOutReadsNoConsent) {
    account.reset();
    runTask(model.translate(true));
    EXPECT_EQ(model.state().error, BrowserStrings::translationNeedsSignIn());
    EXPECT_TRUE(consents.reads.empty());
    EXPECT_TRUE(assist.calls.empty());
    EXPECT_FALSE(model.state().sending);
}

TEST_F(BrowserTranslationModelTests, ConsentIsAskedThenRecorded) {
    consents.granted["u1"] = {Consent::AI};
    runTask(model.translate(false));
    EXPECT_TRUE(model.state().needsConsent);
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_EQ(model.state().result, "");
    EXPECT_TRUE(assist.calls.empty());
    EXPECT_TRUE(consents.writes.empty());

    auto task = model.translate(true);
    ASSERT_EQ(consents.writes.size(), 1u);
    EXPECT_EQ(consents.writes[0], (std::pair{std::set{Consent::AI, Consent::Translation}, std::string("u1")}));
    EXPECT_EQ(reports, (std::vector{std::tuple{Consent::Translation, true, QStringLiteral("u1")}}));
    EXPECT_FALSE(model.state().needsConsent);
    ASSERT_EQ(assist.calls.size(), 1u);
    assist.calls[0].reply.resolve(std::string("早上好"));
    runTask(std::move(task));
    EXPECT_EQ(model.state().result, "早上好");
}

TEST_F(BrowserTranslationModelTests, RefusedConsentWriteEndsQuietly) {
    consents.granted["u1"] = {};
    consents.refusesWrites = true;
    runTask(model.translate(true));
    EXPECT_EQ(consents.writes.size(), 1u);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(assist.calls.empty());
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_FALSE(model.state().sending);
}

TEST_F(BrowserTranslationModelTests, ConsentWithdrawnWhileTheRequestRuns) {
    auto task = startSending();
    consents.granted["u1"].erase(Consent::Translation);
    assist.calls[0].reply.resolve(std::string("never shown"));
    runTask(std::move(task));
    EXPECT_EQ(model.state().result, "");
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_FALSE(model.state().sending);

    // The settings' withdrawal clears the model: the request is cancelled.
    consents.granted["u1"].insert(Consent::Translation);
    model.setInput("again");
    auto second = startSending();
    consents.granted["u1"].erase(Consent::Translation);
    model.clear();
    EXPECT_FALSE(model.state().sending);
    runTask(std::move(second));
    EXPECT_EQ(model.state(), (BrowserTranslationModelModel::State{}));
}

TEST_F(BrowserTranslationModelTests, LateAnswersAreDropped) {
    const struct {
        const char* name;
        std::function<void(BrowserTranslationModelTests&)> meanwhile;
        bool fails;
    } rows[] = {
        {"another account", [](auto& t) { t.account = QStringLiteral("u2"); }, false},
        {"another account, failing", [](auto& t) { t.account = QStringLiteral("u2"); }, true},
        {"signed out", [](auto& t) { t.account.reset(); }, false},
        {"cleared", [](auto& t) { t.model.clear(); }, true},
    };
    for (const auto& row : rows) {
        account = QStringLiteral("u1");
        assist.calls.clear();
        model.setInput("Good morning");
        auto task = startSending();
        auto reply = assist.calls[0].reply;
        row.meanwhile(*this);
        if (row.fails) {
            reply.fail(DomainError::network());
        } else {
            reply.resolve(std::string("late"));
        }
        runTask(std::move(task));
        EXPECT_EQ(model.state().result, "") << row.name;
        EXPECT_EQ(model.state().error, std::nullopt) << row.name;
        EXPECT_FALSE(model.state().sending) << row.name;
    }
}

TEST_F(BrowserTranslationModelTests, SwitchedOffRemotely) {
    auto task = startSending();
    config =
        AppConfig::resolved({{AppConfig::Key::featureTranslateEnabled, ConfigValue::fromBool(false)}}, std::nullopt, 0);
    assist.calls[0].reply.resolve(std::string("late"));
    runTask(std::move(task));
    EXPECT_FALSE(model.state().available);
    EXPECT_EQ(model.state().input, "");
    EXPECT_EQ(model.state().result, "");
    EXPECT_EQ(model.state().error, BrowserStrings::translationUnavailable());

    // Unavailable while the switch is back on: ends after the account check, silently.
    config = AppConfig::defaults();
    model.setInput("Good morning");
    runTask(model.translate(false));
    EXPECT_EQ(model.state().error, std::nullopt);
    EXPECT_EQ(assist.calls.size(), 1u);
    model.updateAvailability(true);
    model.setTarget(BrowserAssistTarget::Km);
    model.updateAvailability(false);
    EXPECT_EQ(model.state().error, BrowserStrings::translationUnavailable());
    EXPECT_EQ(model.state().target, BrowserAssistTarget::Km) << "the choice survives";
}

TEST_F(BrowserTranslationModelTests, SecondAttemptWhileSendingIsIgnored) {
    auto task = startSending();
    const auto before = model.state();
    runTask(model.translate(true));
    EXPECT_EQ(model.state(), before);
    EXPECT_EQ(assist.calls.size(), 1u);
    assist.calls[0].reply.resolve(std::string("ok"));
    runTask(std::move(task));
}

}  // namespace
}  // namespace qiv
