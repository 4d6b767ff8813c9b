#include "AccountFeature/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"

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
