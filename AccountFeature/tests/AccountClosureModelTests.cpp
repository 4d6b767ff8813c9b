#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::accountProfile;
using test::Answer;
using test::runTask;
using test::settle;

using AccountClosureModelTest = test::AccountCenterTest;

// ---- logout

struct AccountClosureLogoutRow {
    const char* name;
    std::optional<DomainError> failure;
    std::optional<AccountModal::Kind> modal;
    std::optional<QString> toast;
};

TEST_F(AccountClosureModelTest, LogoutOutcomes) {
    const AccountClosureLogoutRow rows[] = {
        {"no bound e-mail", DomainError::emailRequiredForLogout(), ModalKind::RequireBindEmail, std::nullopt},
        {"deletion pending", DomainError::accountDeletionPending(), std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionPending())},
        {"network", DomainError::network(), std::nullopt, AccountStrings::logoutFailed()},
        {"server message", DomainError::business(3099, "手机异常"), std::nullopt, AccountStrings::logoutFailed()},
        {"session changed", DomainError::sessionChanged(), std::nullopt, std::nullopt},
        // Last: the scripted ports keep the sign-out.
        {"signed out", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auth.logoutError = row.failure;
        start("uA", "a@example.com");
        closure().requestLogout();
        ASSERT_EQ(modal(), AccountModal::of(ModalKind::ConfirmLogout));
        runTask(closure().logout());
        settle();
        EXPECT_EQ(modal() ? std::optional(modal()->kind) : std::nullopt, row.modal);
        EXPECT_EQ(toast(), row.toast);
        EXPECT_FALSE(closure().state().blockingMessage);
        EXPECT_EQ(session->isSignedIn(), row.failure.has_value());
        stop();
    }
}

TEST_F(AccountClosureModelTest, LogoutAsksForAnEmailFirstAndRefusesWhileTheSessionWorks) {
    start();
    closure().requestLogout();
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::RequireBindEmail));
    runTask(closure().bindFromRequirement());
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::BindEmail));

    // A sign-in held in its preparation: the session works.
    preparation->delay = 5s;
    auto switching = test::launch(
        session->authenticate([]() -> QCoro::Task<UserProfile> { co_return accountProfile("uA", "a@example.com"); }));
    settle();
    ASSERT_TRUE(session->state().isWorking);
    closure().requestDelete();
    runTask(closure().logout());
    runTask(closure().deleteAccount());
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::ConfirmDelete));
    EXPECT_FALSE(closure().state().blockingMessage);
    EXPECT_EQ(std::count(auth.calls.begin(), auth.calls.end(), "logout"), 0);
    clock.advance(5s);
    settle();
    EXPECT_TRUE(switching->done);
}

// ---- deletion

struct AccountClosureDeletionRow {
    const char* name;
    Answer<AccountDeletionStatus> deletion;
    std::vector<Answer<AccountDeletionStatus>> confirmations;
    std::optional<AccountClosureModel::DeletionBanner> whileConfirming;
    std::optional<AccountClosureModel::DeletionBanner> banner;
    std::optional<QString> toast;
};

TEST_F(AccountClosureModelTest, DeletionOutcomesAndTheirBanner) {
    using Status = AccountDeletionStatus;
    const AccountClosureDeletionRow rows[] = {
        {"deleted", Status::Deleted, {}, std::nullopt, std::nullopt, std::nullopt},
        {"awaiting, then deleted",
         Status::AwaitingConfirmation,
         {Status::Deleted},
         Banner::Confirming,
         std::nullopt,
         std::nullopt},
        {"awaiting, still awaiting",
         Status::AwaitingConfirmation,
         {Status::AwaitingConfirmation},
         Banner::Confirming,
         Banner::Unconfirmed,
         std::nullopt},
        {"awaiting, network",
         Status::AwaitingConfirmation,
         {DomainError::network()},
         Banner::Confirming,
         Banner::Unconfirmed,
         std::nullopt},
        {"awaiting, unconfirmed",
         Status::AwaitingConfirmation,
         {DomainError::accountDeletionUnconfirmed()},
         Banner::Confirming,
         std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionUnconfirmed())},
        {"awaiting, not completed",
         Status::AwaitingConfirmation,
         {DomainError::accountDeletionNotCompleted()},
         Banner::Confirming,
         std::nullopt,
         AccountPresentation::userMessage(DomainError::accountDeletionNotCompleted())},
        {"already pending",
         DomainError::accountDeletionPending(),
         {Status::Deleted},
         Banner::Confirming,
         std::nullopt,
         std::nullopt},
        {"device revoked",
         DomainError::deviceRevoked(),
         {},
         std::nullopt,
         std::nullopt,
         QStringLiteral("删除失败：本机已下线（账号可能已在其他设备登录），请重新登录")},
        {"session changed", DomainError::sessionChanged(), {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        account.deletion = row.deletion;
        account.confirmations.assign(row.confirmations.begin(), row.confirmations.end());
        account.confirmationDelays = {1s};
        start();
        closure().requestDelete();
        closure().continueDelete();
        clock.advance(3s);
        runTask(closure().deleteAccount());
        settle();
        EXPECT_FALSE(closure().state().blockingMessage);
        EXPECT_EQ(closure().state().deletionBanner, row.whileConfirming);
        EXPECT_EQ(closure().actionsEnabled(), !row.whileConfirming);
        clock.advance(1s);
        settle();
        EXPECT_EQ(closure().state().deletionBanner, row.banner);
        EXPECT_EQ(toast(), row.toast);
        stop();
    }
}

TEST_F(AccountClosureModelTest, TheFinalButtonWaitsThreeSeconds) {
    start();
    // Opened without its wait: deletes at once.
    account.deletion = AccountDeletionStatus::AwaitingConfirmation;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation};
    closure().continueDelete();
    const Date opened = clock.now();
    EXPECT_EQ(closure().finalDeleteCountdown(opened), 3);
    EXPECT_EQ(closure().finalDeleteTitle(opened), QStringLiteral("确认删除（3）"));
    EXPECT_EQ(closure().finalDeleteCountdown(opened + 2500ms), 1);
    EXPECT_EQ(closure().finalDeleteTitle(opened + 3s), QStringLiteral("确认删除"));
    EXPECT_EQ(closure().finalDeleteCountdown(opened + 3s), 0);
    clock.advance(2500ms);
    runTask(closure().deleteAccount());
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::ConfirmDeleteFinal));
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "deleteAccount"), 0);
    clock.advance(500ms);
    runTask(closure().deleteAccount());
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "deleteAccount"), 1);
    EXPECT_FALSE(modal());
}

// A confirmation overtaken by a newer one applies nothing, also when it
// fails after the newer one answered.
TEST_F(AccountClosureModelTest, ASupersededConfirmationThatFailsLateAppliesNothing) {
    start();
    account.confirmations = {DomainError::network(), AccountDeletionStatus::Deleted};
    account.confirmationDelays = {5s, 1s};
    closure().confirmPendingDeletion();
    settle();
    closure().confirmPendingDeletion();
    settle();
    EXPECT_EQ(closure().state().deletionBanner, Banner::Confirming);
    clock.advance(1s);
    settle();
    EXPECT_FALSE(closure().state().deletionBanner);
    clock.advance(4s);
    settle();
    EXPECT_FALSE(closure().state().deletionBanner);
    EXPECT_EQ(std::count(account.calls.begin(), account.calls.end(), "confirmPendingDeletion"), 2);
}

}  // namespace
}  // namespace qiv
