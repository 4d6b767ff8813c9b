#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

namespace qiv {
namespace {

using test::runTask;

using PasswordChangeFormTest = test::AccountCenterTest;

TEST_F(PasswordChangeFormTest, ATextChangeClearsOnlyItsPairedError) {
    start();
    password().start();
    runTask(password().submit());  // no current password
    ASSERT_EQ(password().state().oldPasswordError, QStringLiteral("请输入密码"));
    password().setConfirmNewPassword(QStringLiteral("y"));
    password().setNewPassword(QStringLiteral("x"));
    EXPECT_EQ(password().state().oldPasswordError, QStringLiteral("请输入密码"));
    password().setOldPassword(QString());
    EXPECT_EQ(password().state().oldPasswordError, QStringLiteral("请输入密码"));
    password().setOldPassword(QStringLiteral("Current1"));
    EXPECT_FALSE(password().state().oldPasswordError);
    EXPECT_TRUE(account.passwordChanges.empty());
}

TEST_F(PasswordChangeFormTest, PasswordFailuresLandWhereTheyBelong) {
    struct Row {
        const char* name;
        QString oldPassword;
        QString newPassword;
        std::optional<DomainError> backend;
        std::optional<QString> oldError;
        std::optional<QString> newError;
        std::optional<QString> notice;
        bool sent;
    };
    const Row rows[] = {
        {"no current password", QString(), QStringLiteral("Newpass12"), std::nullopt, QStringLiteral("请输入密码"),
         std::nullopt, std::nullopt, false},
        {"weak new password", QStringLiteral("Oldpass12"), QStringLiteral("weak"), std::nullopt, std::nullopt,
         QStringLiteral("密码需 8-64 位"), std::nullopt, false},
        {"wrong current password", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"),
         DomainError::business(3011, "x"), AccountStrings::changePasswordIncorrect(), std::nullopt, std::nullopt, true},
        {"no password yet", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"),
         DomainError::emailRequiredForLogout(), std::nullopt, std::nullopt, AccountStrings::passwordNotSetMessage(),
         true},
        {"network", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"), DomainError::network(), std::nullopt,
         std::nullopt, AccountPresentation::userMessage(DomainError::network()), true},
        {"session changed", QStringLiteral("Oldpass12"), QStringLiteral("Newpass12"), DomainError::sessionChanged(),
         std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.passwordChanges.clear();
        account.changePasswordError = row.backend;
        start();
        password().start();
        password().setOldPassword(row.oldPassword);
        password().setNewPassword(row.newPassword);
        password().setConfirmNewPassword(row.newPassword);
        runTask(password().submit());
        const auto& f = password().state();
        EXPECT_EQ(f.oldPasswordError, row.oldError);
        EXPECT_EQ(f.newPasswordError, row.newError);
        EXPECT_EQ(f.notice, row.notice);
        EXPECT_EQ(account.passwordChanges.size(), row.sent ? 1U : 0U);
        EXPECT_FALSE(f.isChanging);
        EXPECT_EQ(modal(), AccountModal::of(ModalKind::ChangePassword));
        stop();
    }
}

}  // namespace
}  // namespace qiv
