#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

#include <functional>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::accountProfile;
using test::runTask;
using test::settle;

using AccountCenterCompositionTest = test::AccountCenterTest;

TEST_F(AccountCenterCompositionTest, StartsEmptyAndAnnouncesOnlyWhatConcernsIt) {
    start();
    EXPECT_EQ(dialogs().state(), AccountDialogModel::State{});
    EXPECT_EQ(channel().state(), AccountChannelModel::State{});
    EXPECT_EQ(binding().state(), EmailBindingForm::State{});
    EXPECT_EQ(password().state(), PasswordChangeForm::State{});
    EXPECT_EQ(devices().state(), AccountDevicesModel::State{});
    EXPECT_EQ(devices().rowCount(), 0);
    EXPECT_EQ(closure().state(), AccountClosureModel::State{});
    EXPECT_TRUE(closure().actionsEnabled());
    EXPECT_EQ(AccountCenter::profileEntries(), ProfileEntries::entries());
    // The session's own toast is none of the centre's business.
    session->showToast(QStringLiteral("已复制"));
    EXPECT_EQ(centreChanges, 0);
    // The same text twice announces once and keeps the error only when unchanged.
    binding().setCode(QStringLiteral("1"));
    binding().setCode(QStringLiteral("1"));
    EXPECT_EQ(centreChanges, 1);
}

// Putting a form away empties its secrets, as closing the login window does;
// the address stays for the next try.
TEST_F(AccountCenterCompositionTest, DismissingAFormEmptiesItsSecrets) {
    start();
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    binding().setCode(QStringLiteral("123456"));
    center->dismissModal();
    EXPECT_FALSE(modal());
    EXPECT_EQ(binding().state().email, QStringLiteral("a@example.com"));
    EXPECT_TRUE(binding().state().password.isEmpty() && binding().state().confirmPassword.isEmpty() &&
                binding().state().code.isEmpty());

    password().start();
    password().setOldPassword(QStringLiteral("Oldpass12"));
    password().setNewPassword(QStringLiteral("Newpass12"));
    center->dismissModal();
    EXPECT_TRUE(password().state().oldPassword.isEmpty() && password().state().newPassword.isEmpty());

    // Another dialog put away leaves the forms alone.
    binding().setPassword(QStringLiteral("Passw0rd1"));
    closure().requestDelete();
    center->dismissModal();
    EXPECT_EQ(binding().state().password, QStringLiteral("Passw0rd1"));
}

// Forms typed for A are gone once B signs in, and a binding A sent applies
// nothing to B: no toast, and B's profile is not replaced by A's.
TEST_F(AccountCenterCompositionTest, AFormTypedForAIsGoneWhenBSignsIn) {
    start("uA");
    account.bindDelay = 5s;
    account.bindAnswer = accountProfile("uA", "a@example.com");
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    auto bindingTask = test::launch(test::completion(binding().submit()));
    settle();
    password().setOldPassword(QStringLiteral("Oldpass12"));
    signInAs("uB");
    EXPECT_EQ(binding().state(), EmailBindingForm::State{});
    EXPECT_EQ(password().state(), PasswordChangeForm::State{});
    EXPECT_FALSE(modal());
    clock.advance(5s);
    settle();
    ASSERT_TRUE(bindingTask->done);
    EXPECT_FALSE(toast());
    EXPECT_EQ(binding().state(), EmailBindingForm::State{});
    EXPECT_EQ(session->profile()->uid, "uB");
    EXPECT_FALSE(session->profile()->emailBound);
}

// Every sign-in attempt in the login window raises the session's
// generation, a failed one too; the account signed in stays, and so do the
// answers to its requests.
TEST_F(AccountCenterCompositionTest, AnswersForTheAccountStillSignedInApplyWhileAFailedSignInAttemptRuns) {
    start("uA", "a@example.com");
    account.changePasswordDelay = 5s;
    account.deviceDelays = {5s};
    account.deviceAnswers = {test::accountCenterList({"me", "d2"})};
    account.bindDelay = 5s;
    account.bindAnswer = accountProfile("uA", "a@example.com");
    // The login window's attempt: held in its preparation, then failing.
    preparation->delay = 8s;
    preparation->failure = DomainError::network();
    const auto failingAttempt = [this] {
        auto attempt = test::launch(session->authenticate(
            []() -> QCoro::Task<UserProfile> { co_return accountProfile("uOther", "other@example.com"); }));
        settle();
        EXPECT_TRUE(session->state().isWorking);
        return attempt;
    };
    const auto attemptEnds = [this](const auto& attempt) {
        clock.advance(3s);
        settle();
        ASSERT_TRUE(attempt->done);
        ASSERT_TRUE(attempt->domainError());
        EXPECT_EQ(session->profile()->uid, "uA");
    };

    // A password change that the server took.
    password().start();
    password().setOldPassword(QStringLiteral("Oldpass12"));
    password().setNewPassword(QStringLiteral("Newpass12"));
    password().setConfirmNewPassword(QStringLiteral("Newpass12"));
    auto changing = test::launch(test::completion(password().submit()));
    settle();
    auto attempt = failingAttempt();
    clock.advance(5s);
    settle();
    ASSERT_TRUE(changing->done);
    EXPECT_EQ(toast(), AccountStrings::changePasswordSucceeded());
    EXPECT_FALSE(modal());
    EXPECT_FALSE(password().state().isChanging);
    attemptEnds(attempt);
    dialogs().consumeToast();

    // The first load of the devices page.
    auto loading = test::launch(test::completion(devices().load()));
    settle();
    attempt = failingAttempt();
    clock.advance(5s);
    settle();
    ASSERT_TRUE(loading->done);
    EXPECT_FALSE(devices().state().loading);
    EXPECT_EQ(devices().state().list, test::accountCenterList({"me", "d2"}));
    EXPECT_EQ(devices().rowCount(), 2);
    attemptEnds(attempt);

    // A binding.
    runTask(binding().start());
    binding().setEmail(QStringLiteral("a@example.com"));
    binding().setPassword(QStringLiteral("Passw0rd1"));
    binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
    auto bindingTask = test::launch(test::completion(binding().submit()));
    settle();
    attempt = failingAttempt();
    clock.advance(5s);
    settle();
    ASSERT_TRUE(bindingTask->done);
    EXPECT_EQ(toast(), AccountStrings::bindSucceeded());
    EXPECT_FALSE(modal());
    EXPECT_FALSE(binding().state().isBinding);
    attemptEnds(attempt);
}

// Whichever way a form's dialog closes, the typed passwords and code go with it.
TEST_F(AccountCenterCompositionTest, EveryWayAFormsDialogClosesEmptiesItsSecrets) {
    struct Row {
        const char* name;
        bool bindForm;
        std::function<void()> close;
    };
    const std::vector<Row> rows = {
        {"cancel, bind", true, [this] { binding().dismiss(); }},
        {"cancel, password", false, [this] { password().dismiss(); }},
        {"用该邮箱登录", true, [this] { binding().loginWithTakenEmail(); }},
        {"忘记当前密码？", false, [this] { password().forgotCurrentPassword(); }},
        {"bind: banned", true,
         [this] {
             account.bindAnswer = DomainError::accountBanned();
             runTask(binding().submit());
         }},
        {"bind: upgrade", true,
         [this] {
             account.bindAnswer = DomainError::upgradeRequired();
             runTask(binding().submit());
         }},
        {"password: banned", false,
         [this] {
             account.changePasswordError = DomainError::accountBanned();
             runTask(password().submit());
         }},
        {"password: upgrade", false,
         [this] {
             account.changePasswordError = DomainError::upgradeRequired();
             runTask(password().submit());
         }},
        {"password: changed", false, [this] { runTask(password().submit()); }},
        {"another dialog over it", true, [this] { closure().requestDelete(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        account.bindAnswer = accountProfile("uA", "a@example.com");
        account.changePasswordError = std::nullopt;
        start("uA", "a@example.com");
        if (row.bindForm) {
            runTask(binding().start());
            binding().setEmail(QStringLiteral("a@example.com"));
            binding().setPassword(QStringLiteral("Passw0rd1"));
            binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
            binding().setCode(QStringLiteral("123456"));
        } else {
            password().start();
            password().setOldPassword(QStringLiteral("Oldpass12"));
            password().setNewPassword(QStringLiteral("Newpass12"));
            password().setConfirmNewPassword(QStringLiteral("Newpass12"));
        }
        row.close();
        settle();
        EXPECT_NE(modal(), AccountModal::of(row.bindForm ? ModalKind::BindEmail : ModalKind::ChangePassword));
        EXPECT_TRUE(binding().state().password.isEmpty());
        EXPECT_TRUE(binding().state().confirmPassword.isEmpty());
        EXPECT_TRUE(binding().state().code.isEmpty());
        EXPECT_TRUE(password().state().oldPassword.isEmpty());
        EXPECT_TRUE(password().state().newPassword.isEmpty());
        EXPECT_TRUE(password().state().confirmNewPassword.isEmpty());
        // The address stays while the account does (a ban signs it out).
        if (row.bindForm && session->isSignedIn()) {
            EXPECT_EQ(binding().state().email, QStringLiteral("a@example.com"));
        }
        finish();
        stop();
    }
}

TEST_F(AccountCenterCompositionTest, TheWaysOutToTheLoginWindow) {
    start("uA", "a@example.com");
    vpnUp = true;
    runTask(binding().start());
    binding().loginWithTakenEmail();
    EXPECT_FALSE(modal());
    password().start();
    password().forgotCurrentPassword();
    closure().requestDelete();
    center->loginOtherAccount();
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::ConfirmDelete));
    EXPECT_EQ(logins, (std::vector<OpenedLogin>{{true, true, false}, {true, true, true}, {true, true, false}}));
}

TEST_F(AccountCenterCompositionTest, AppearSettlesAPendingDeletionBeforeItShowsANotice) {
    start();
    account.profiles = {accountProfile("uA")};
    account.pendingDeletion = true;
    account.deletionNotice = AccountDeletionNotice::Unconfirmed;
    account.confirmations = {AccountDeletionStatus::AwaitingConfirmation};
    account.confirmationDelays = {1s};
    runTask(center->appear());
    EXPECT_EQ(closure().state().deletionBanner, Banner::Confirming);
    EXPECT_FALSE(toast());
    finish();
    EXPECT_EQ(closure().state().deletionBanner, Banner::Unconfirmed);
    account.pendingDeletion = false;
    runTask(center->appear());
    EXPECT_EQ(toast(), QStringLiteral("删除结果无法确认，请重试"));
    dialogs().consumeToast();
    runTask(center->appear());
    EXPECT_FALSE(toast());
}

}  // namespace
}  // namespace qiv
