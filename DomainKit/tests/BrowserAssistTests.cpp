#include "DomainKit/Browser/BrowserAssistFailure.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/RunTask.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace qiv {
namespace {

using K = BrowserAssistKind;

DomainError validationError(const std::function<void()>& build) {
    try {
        build();
    } catch (const DomainError& error) {
        return error;
    }
    ADD_FAILURE() << "no DomainError";
    return DomainError::network();
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(BrowserAssistKind, ConsentPerKind) {
    EXPECT_EQ(consent(K::Translate), DataSharingConsent::Translation);
    EXPECT_EQ(consent(K::Vision), DataSharingConsent::Vision);
    EXPECT_EQ(consent(K::Support), DataSharingConsent::AI);
    EXPECT_EQ(consent(K::Transcribe), DataSharingConsent::Voice);
}

TEST(BrowserAssistRequest, TextValidation) {
    const std::string tooLong = "内容过长（最多 6000 个字符），请删减或分段后重试";
    const auto invalid = [](std::string message) { return DomainError::validation(std::move(message)); };
    EXPECT_EQ(validationError([] { BrowserAssistRequest::translate(" \n\t\u3000", BrowserAssistTarget::En); }),
              invalid("请输入内容后再提交"));
    EXPECT_EQ(validationError([] { BrowserAssistRequest::support(repeat("a", 6001)); }), invalid(tooLong));
    // Code points, not characters: a family emoji of 7 code points counts 7.
    const std::string family = "👨\u200D👩\u200D👧\u200D👦";
    EXPECT_EQ(validationError([&] { BrowserAssistRequest::support(repeat(family, 858)); }), invalid(tooLong));
    EXPECT_NO_THROW(BrowserAssistRequest::support(repeat(family, 857) + "a"));

    const auto exact = BrowserAssistRequest::translate(repeat("字", 6000), BrowserAssistTarget::Ja);
    EXPECT_EQ(exact.text, repeat("字", 6000));
    EXPECT_EQ(exact.target, BrowserAssistTarget::Ja);

    const std::string body = repeat("x", 5990);
    const auto padded = BrowserAssistRequest::support(repeat(" ", 10) + body + repeat("\n", 10));
    EXPECT_EQ(padded, (BrowserAssistRequest{K::Support, body, std::nullopt, std::nullopt, std::nullopt}));

    EXPECT_EQ(BrowserAssistRequest::textLengthProblem(repeat("a", 6000)), std::nullopt);
    EXPECT_EQ(BrowserAssistRequest::textLengthProblem(repeat("a", 6001)), tooLong);
}

TEST(BrowserAssistRequest, ImageAndAudioLimits) {
    EXPECT_EQ(validationError([] { BrowserAssistRequest::vision({}); }), DomainError::validation("请选择图片"));
    EXPECT_EQ(validationError([] { BrowserAssistRequest::vision(Bytes(6'291'457)); }),
              DomainError::validation("图片过大（超过 6 MB），请选择较小的图片"));
    EXPECT_EQ(BrowserAssistRequest::vision(Bytes(6'291'456)).image->size(), 6'291'456u);
    EXPECT_EQ(validationError([] { BrowserAssistRequest::transcribe({}); }),
              DomainError::validation("录音无法识别，请重新录制"));
    const auto audio = BrowserAssistRequest::transcribe(Bytes{1});
    EXPECT_EQ(audio, (BrowserAssistRequest{K::Transcribe, std::nullopt, std::nullopt, std::nullopt, Bytes{1}}));
}

template <class E>
std::string browserAssistText(E error, K kind) {
    return BrowserAssistFailure::message(std::make_exception_ptr(std::move(error)), kind);
}

TEST(BrowserAssistFailure, Table) {
    const K all[] = {K::Translate, K::Vision, K::Support, K::Transcribe};
    // Rows that read the same for every kind.
    const struct {
        DomainError error;
        const char* text;
    } shared[] = {
        {DomainError::rateLimited(30, "daily_quota"), "今日使用次数已用完，请明天再试"},
        {DomainError::rateLimited(std::nullopt, "Daily_quota"), "使用过于频繁或服务繁忙，请稍后再试"},
        {DomainError::rateLimited(), "使用过于频繁或服务繁忙，请稍后再试"},
        {DomainError::validation("x", "text_too_long"), "内容过长（最多 6000 个字符），请删减或分段后重试"},
        {DomainError::validation("x", "unsupported_source_language"),
         "暂不支持这段文字的原文语言，或无法确定语言；目前支持中、英、日、韩、法、德、西、俄、越、泰、高棉语"},
        {DomainError::validation("x", "output_truncated"), "译文过长，请分段翻译"},
        {DomainError::validation("x", "image_too_large"), "图片过大（超过 6 MB），请选择较小的图片"},
        {DomainError::validation("x", "image_dimensions"), "图片尺寸过大，请选择 4096 × 4096 像素以内的图片"},
        {DomainError::validation("x", "image_format"), "图片格式无法识别，请换一张 JPEG、PNG 或 WebP 图片"},
        {DomainError::validation("x", "image"), "图片格式无法识别，请换一张 JPEG、PNG 或 WebP 图片"},
        {DomainError::validation("x", "audio"), "录音格式无法识别或超过 30 秒，请重新录制"},
        {DomainError::validation("x", "text"), "请输入内容后再提交"},
        {DomainError::server(5002, "slow"), "处理超时，请稍后重试"},
        {DomainError::network(), "网络连接失败，请检查网络后重试"},
    };
    for (const auto& row : shared) {
        for (K kind : all)
            EXPECT_EQ(browserAssistText(row.error, kind), row.text) << row.error.code() << " " << int(kind);
    }

    // Rows that depend on the kind: translate, vision, support, transcribe.
    const std::vector<std::string> validation = {
        "无法翻译这段内容：可能过长或原文语言暂不支持，请修改后重试", "图片无法识别，请换一张 JPEG 或 PNG 图片",
        "问题内容不符合要求，请修改后重试", "录音无法识别，请重新录制"};
    const std::vector<std::string> unavailable = {
        "翻译服务暂不可用，请稍后重试。输入内容已保留。", "识图服务暂不可用，图片已保留，可稍后重试",
        "客服服务暂不可用，请稍后重试。输入内容已保留。", "语音识别暂不可用，请重试或直接输入"};
    for (std::size_t i = 0; i < 4; ++i) {
        const K kind = all[i];
        // The message is never shown; "Text" is not "text".
        EXPECT_EQ(browserAssistText(DomainError::validation("请输入内容后再提交", "Text"), kind), validation[i]);
        EXPECT_EQ(browserAssistText(DomainError::validation("shown nowhere"), kind), validation[i]);
        EXPECT_EQ(browserAssistText(DomainError::server(5001, "x"), kind), unavailable[i]);
        EXPECT_EQ(browserAssistText(DomainError::sessionChanged(), kind), unavailable[i]);
        EXPECT_EQ(browserAssistText(std::runtime_error("boom"), kind), unavailable[i]);
        EXPECT_EQ(browserAssistText(CancelledError(), kind), unavailable[i]);
        EXPECT_EQ(BrowserAssistFailure::message(nullptr, kind), unavailable[i]);
    }
}

class FakeConsents final : public DataSharingConsentStore {
public:
    std::set<DataSharingConsent> granted;
    std::set<DataSharingConsent> forAccount;
    std::vector<std::string> reads;

    QCoro::Task<std::set<DataSharingConsent>> read() override {
        reads.push_back("");
        co_return std::set(granted);  // a copy: QCoro moves from what co_return names
    }
    QCoro::Task<void> write(std::set<DataSharingConsent> set) override {
        granted = std::move(set);
        co_return;
    }
    QCoro::Task<std::set<DataSharingConsent>> read(std::string accountId) override {
        reads.push_back(accountId);
        co_return std::set(forAccount);
    }
};

class FakeAssist final : public BrowserAssistRepository {
public:
    std::vector<BrowserAssistRequest> sent;
    std::vector<std::string> accounts;
    // Runs while the request is "in flight".
    std::function<void()> during;
    std::optional<DomainError> failure;

    QCoro::Task<std::string> assist(BrowserAssistRequest request, CancelToken) override {
        return answer(std::move(request), "");
    }
    QCoro::Task<std::string> assist(BrowserAssistRequest request, std::string accountId, CancelToken) override {
        return answer(std::move(request), std::move(accountId));
    }

private:
    QCoro::Task<std::string> answer(BrowserAssistRequest request, std::string account) {
        sent.push_back(std::move(request));
        accounts.push_back(std::move(account));
        if (during) during();
        if (failure) throw *failure;
        co_return "译文";
    }
};

class NoAccounts final : public BrowserAssistRepository {
public:
    QCoro::Task<std::string> assist(BrowserAssistRequest, CancelToken) override { co_return "x"; }
    using BrowserAssistRepository::assist;
};

struct BrowserAssistUseCaseTest : ::testing::Test {
    FakeConsents consents;
    FakeAssist assist;
    BrowserAssistUseCase useCase{assist, consents};
    BrowserAssistRequest request = BrowserAssistRequest::translate("hello", BrowserAssistTarget::Zh);
};

TEST_F(BrowserAssistUseCaseTest, SendsWhileTheConsentHolds) {
    consents.granted = {DataSharingConsent::Translation};
    EXPECT_EQ(test::runTask(useCase(request)), "译文");
    EXPECT_EQ(assist.sent, std::vector{request});
    EXPECT_EQ(consents.reads, (std::vector<std::string>{"", ""}));
}

TEST_F(BrowserAssistUseCaseTest, AMissingConsentSendsNothing) {
    consents.granted = {DataSharingConsent::Translation, DataSharingConsent::Vision, DataSharingConsent::Voice};
    try {
        test::runTask(useCase(BrowserAssistRequest::support("help")));
        ADD_FAILURE() << "sent without consent";
    } catch (const BrowserAssistUseCase::ConsentRequired& error) {
        EXPECT_EQ(error.consent(), DataSharingConsent::AI);
    }
    EXPECT_TRUE(assist.sent.empty());
}

TEST_F(BrowserAssistUseCaseTest, AConsentWithdrawnDuringTheRequestDropsTheText) {
    consents.granted = {DataSharingConsent::Translation};
    assist.during = [&] { consents.granted.clear(); };
    EXPECT_THROW(test::runTask(useCase(request)), CancelledError);
    EXPECT_EQ(assist.sent.size(), 1u);
}

TEST_F(BrowserAssistUseCaseTest, CancellationBeforeOrDuringTheRequest) {
    consents.granted = {DataSharingConsent::Translation};
    CancelSource before;
    before.cancel();
    EXPECT_THROW(test::runTask(useCase(request, before.token())), CancelledError);
    EXPECT_TRUE(assist.sent.empty());

    CancelSource during;
    assist.during = [&] { during.cancel(); };
    EXPECT_THROW(test::runTask(useCase(request, during.token())), CancelledError);
    EXPECT_EQ(assist.sent.size(), 1u);
}

TEST_F(BrowserAssistUseCaseTest, ServiceFailuresPassUnchanged) {
    consents.granted = {DataSharingConsent::Translation};
    assist.failure = DomainError::rateLimited(5, "daily_quota");
    try {
        test::runTask(useCase(request));
        ADD_FAILURE() << "no failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::rateLimited(5, "daily_quota"));
    }
}

TEST_F(BrowserAssistUseCaseTest, PerAccountCallsUseThatAccountsConsents) {
    consents.granted = {};
    consents.forAccount = {DataSharingConsent::Translation};
    EXPECT_EQ(test::runTask(useCase(request, std::string("acc-1"))), "译文");
    EXPECT_EQ(assist.accounts, std::vector<std::string>{"acc-1"});
    EXPECT_EQ(consents.reads, (std::vector<std::string>{"acc-1", "acc-1"}));

    consents.forAccount = {};
    EXPECT_THROW(test::runTask(useCase(request, std::string("acc-1"))), BrowserAssistUseCase::ConsentRequired);
}

TEST(BrowserAssistRepository, WithoutPerAccountSupportTheSessionChanged) {
    NoAccounts repository;
    try {
        test::runTask(repository.assist(BrowserAssistRequest::support("q"), std::string("acc")));
        ADD_FAILURE() << "answered";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::sessionChanged());
    }
}

}  // namespace
}  // namespace qiv
