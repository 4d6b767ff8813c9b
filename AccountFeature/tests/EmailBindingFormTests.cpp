#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::accountProfile;
using test::Answer;
using test::runTask;
using test::settle;

using EmailBindingFormTest = test::AccountCenterTest;

struct EmailBindingFailureRow {
    const char* name;
    QString email;
    QString password;
    QString confirm;
    QString code;
    std::optional<DomainError> backend;
    std::optional<QString> emailError;
    std::optional<QString> passwordError;
    std::optional<QString> codeError;
    std::optional<QString> notice;
    bool emailTaken = false;
    std::int64_t resendWait = 0;
};

TEST_F(EmailBindingFormTest, BindFailuresLandWhereTheyBelong) {
    const QString mail = QStringLiteral("a@example.com");
    const QString good = QStringLiteral("Passw0rd1");
    const EmailBindingFailureRow rows[] = {
        {"no address", QStringLiteral("abc"), good, good, QStringLiteral("123456"), std::nullopt,
         QStringLiteral("邮箱格式不正确"), std::nullopt, std::nullopt, std::nullopt},
        {"weak password", mail, QStringLiteral("short"), QStringLiteral("short"), QStringLiteral("123456"),
         std::nullopt, std::nullopt, QStringLiteral("密码需 8-64 位"), std::nullopt, std::nullopt},
        {"repetition differs", mail, good, QStringLiteral("Passw0rd2"), QStringLiteral("123456"), std::nullopt,
         std::nullopt, QStringLiteral("两次输入的密码不一致"), std::nullopt, std::nullopt},
        {"code of spaces", mail, good, good, QStringLiteral("   "), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, no address", QString(), good, good, QString(), std::nullopt, QStringLiteral("请输入邮箱"),
         std::nullopt, QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, bad address", QStringLiteral("abc"), good, good, QString(), std::nullopt,
         QStringLiteral("邮箱格式不正确"), std::nullopt, QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"no code, good address", mail, good, good, QString(), std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("验证码错误或已失效"), std::nullopt},
        {"server: code invalid", mail, good, good, QStringLiteral("123456"), DomainError::business(3012, "x"),
         std::nullopt, std::nullopt, AccountStrings::verificationCodeInvalid(), std::nullopt},
        {"server: address taken", mail, good, good, QStringLiteral("123456"), DomainError::business(3001, "x"),
         AccountStrings::emailAlreadyRegistered(), std::nullopt, std::nullopt, std::nullopt, true},
        {"server: other validation", mail, good, good, QStringLiteral("123456"), DomainError::validation("怪"),
         std::nullopt, std::nullopt, std::nullopt, AccountStrings::loginInvalidInput()},
        {"server: other code", mail, good, good, QStringLiteral("123456"), DomainError::business(3099, "手机已绑定"),
         std::nullopt, std::nullopt, std::nullopt, QStringLiteral("电脑已绑定")},
        {"session changed", mail, good, good, QStringLiteral("123456"), DomainError::sessionChanged(), std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"server: wait", mail, good, good, QStringLiteral("123456"), DomainError::rateLimited(45), std::nullopt,
         std::nullopt, std::nullopt, AccountPresentation::userMessage(DomainError::rateLimited(45)), false, 45},
        {"server: busy", mail, good, good, QStringLiteral("123456"), DomainError::rateLimited(), std::nullopt,
         std::nullopt, std::nullopt, AccountPresentation::userMessage(DomainError::rateLimited()), false, 0},
    };
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.bindAnswer = row.backend ? Answer<UserProfile>(*row.backend) : accountProfile("uA", "a@example.com");
        start();
        runTask(binding().start());
        ASSERT_TRUE(binding().state().codeRequired);
        binding().setEmail(row.email);
        binding().setPassword(row.password);
        binding().setConfirmPassword(row.confirm);
        binding().setCode(row.code);
        runTask(binding().submit());
        const auto& f = binding().state();
        EXPECT_EQ(f.emailError, row.emailError);
        EXPECT_EQ(f.passwordError, row.passwordError);
        EXPECT_EQ(f.codeError, row.codeError);
        EXPECT_EQ(f.notice, row.notice);
        EXPECT_EQ(f.emailTaken, row.emailTaken);
        EXPECT_EQ(binding().resendCountdown(clock.now()), row.resendWait);
        EXPECT_FALSE(f.isBinding);
        EXPECT_EQ(modal(), AccountModal::of(ModalKind::BindEmail));
        stop();
    }
}

TEST_F(EmailBindingFormTest, ACodeRequestWaitsItsResendInterval) {
    start();
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    runTask(binding().sendCode());
    EXPECT_TRUE(binding().state().codeSent);
    EXPECT_EQ(binding().state().notice, AccountStrings::codeSent());
    EXPECT_EQ(binding().resendCountdown(clock.now()), 60);
    // Refused while the wait runs: nothing changes, not even the notice.
    clock.advance(59s);
    const auto before = binding().state();
    const int changesBefore = centreChanges;
    runTask(binding().sendCode());
    EXPECT_EQ(binding().state(), before);
    EXPECT_EQ(centreChanges, changesBefore);
    EXPECT_EQ(account.codeRequests.size(), 1U);
    clock.advance(1s);
    runTask(binding().sendCode());
    EXPECT_EQ(account.codeRequests.size(), 2U);
    EXPECT_FALSE(binding().state().isSendingCode);
}

TEST_F(EmailBindingFormTest, ANewCodeClearsTheComplaintAboutTheOldOne) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    account.bindAnswer = Answer<UserProfile>(DomainError::business(3012, "x"));
    start();
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    binding().setCode(QStringLiteral("123456"));
    runTask(binding().submit());
    ASSERT_EQ(binding().state().codeError, AccountStrings::verificationCodeInvalid());
    // A refused request leaves the complaint; a sent code takes it away.
    binding().setEmail(QStringLiteral("abc"));
    runTask(binding().sendCode());
    EXPECT_EQ(binding().state().codeError, AccountStrings::verificationCodeInvalid());
    binding().setEmail(QStringLiteral("a@example.com"));
    runTask(binding().sendCode());
    EXPECT_TRUE(binding().state().codeSent);
    EXPECT_FALSE(binding().state().codeError);
    EXPECT_EQ(binding().state().code, QStringLiteral("123456"));
}

// A submit before the remote settings answered does not lose their code
// requirement: the code field comes once they answer.
TEST_F(EmailBindingFormTest, ASubmitBeforeTheSettingsAnswerKeepsTheirCodeRequirement) {
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(true)}}, std::nullopt, 0);
    account.bindAnswer = Answer<UserProfile>(DomainError::validation("怪"));
    start();
    config.clock = &clock;
    config.refreshDelay = 5s;
    auto opening = test::launch(test::completion(binding().start()));
    settle();
    ASSERT_FALSE(binding().state().codeRequired);
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    auto submitting = test::launch(test::completion(binding().submit()));
    settle();
    clock.advance(5s);
    settle();
    ASSERT_TRUE(submitting->done);
    EXPECT_EQ(binding().state().notice, AccountStrings::loginInvalidInput());
    ASSERT_TRUE(opening->done);
    EXPECT_TRUE(binding().state().codeRequired);
    // A later opening decides again; an earlier one answering late does not.
    config.refreshDelay = 0s;
    config.fetched = std::nullopt;
    config.held = AppConfig::defaults();
    runTask(binding().start());
    EXPECT_FALSE(binding().state().codeRequired);
}

TEST_F(EmailBindingFormTest, ABusyFormRefusesARepeatAndSucceedsOnce) {
    start();
    account.bindDelay = 1s;
    account.bindAnswer = accountProfile("uA", "a@example.com");
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    auto first = test::launch(test::completion(binding().submit()));
    settle();
    runTask(binding().submit());
    EXPECT_EQ(account.binds.size(), 1U);
    EXPECT_TRUE(binding().state().isBinding);
    clock.advance(1s);
    settle();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(toast(), AccountStrings::bindSucceeded());
    EXPECT_FALSE(modal());
    EXPECT_TRUE(binding().state().password.isEmpty());
    EXPECT_EQ(binding().state().email, QStringLiteral("a@example.com"));
    EXPECT_TRUE(session->profile()->emailBound);
    closure().requestLogout();
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::ConfirmLogout));
}

}  // namespace
}  // namespace qiv
