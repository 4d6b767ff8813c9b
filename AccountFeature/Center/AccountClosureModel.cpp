#include "AccountFeature/Center/AccountClosureModel.h"

#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"

#include <QtCore/QPointer>

#include <chrono>

namespace qiv {

namespace {

using Kind = DomainError::Kind;
using Modal = AccountModal;

constexpr std::chrono::seconds accountClosureFinalWait{3};

}  // namespace

AccountClosureModel::AccountClosureModel(AccountSession& session, AccountDialogModel& dialogs,
                                         EmailBindingForm& binding, const AccountCenterHooks& hooks, QObject* parent)
    : QObject(parent), session_(session), dialogs_(dialogs), binding_(binding), hooks_(hooks), state_([this] {
          Q_EMIT changed();
      }) {
    followAccountSwitch(session_, *this, [this] { accountSwitched(); });
}

AccountClosureModel::~AccountClosureModel() {
    confirmTask_.cancel();
}

void AccountClosureModel::accountSwitched() {
    // Another account signed in: the banner of the one before is none of its business.
    const std::string uid = AccountStamp::of(session_).uid;
    if (uid.empty() || uid == confirmingUid_) return;
    confirmGeneration_.advance();
    confirmTask_.cancel();
    state_.mutate([](State& s) { s.deletionBanner.reset(); });
}

bool AccountClosureModel::notOvertaken(const AccountStamp& started) const {
    const AccountStamp current = AccountStamp::of(session_);
    return current.uid == started.uid || current.uid.empty();
}

std::int64_t AccountClosureModel::finalDeleteCountdown(Date at) const {
    return accountcenter::secondsUntil(state_->finalDeleteEnabledAt, at);
}

QString AccountClosureModel::finalDeleteTitle(Date at) const {
    const std::int64_t wait = finalDeleteCountdown(at);
    return wait > 0 ? AccountStrings::a07Countdown(wait) : AccountStrings::a07Confirm();
}

// ---- the deletion's confirmation

QCoro::Task<void> AccountClosureModel::settlePendingDeletion() {
    const QPointer<AccountClosureModel> self(this);
    const bool pending = co_await session_.services().deleteAccount.hasPendingDeletion();
    if (!self) co_return;
    if (pending) {
        confirmPendingDeletion();
        co_return;
    }
    const std::optional<AccountDeletionNotice> notice = co_await session_.services().deleteAccount.takeDeletionNotice();
    if (!self || !notice) co_return;
    dialogs_.showToast(*notice == AccountDeletionNotice::NotCompleted ? AccountStrings::deletionNotCompletedToast()
                                                                      : AccountStrings::deletionUnconfirmedToast());
}

void AccountClosureModel::confirmPendingDeletion() {
    confirmTask_.cancel();
    const Generation::Value generation = confirmGeneration_.advance();
    const AccountStamp started = AccountStamp::of(session_);
    confirmingUid_ = started.uid;
    state_.mutate([](State& s) { s.deletionBanner = DeletionBanner::Confirming; });
    const QPointer<AccountClosureModel> self(this);
    confirmTask_ = spawn(
        [self, generation, started](CancelToken token) -> QCoro::Task<void> {
            if (!self) co_return;
            co_await self->runConfirmation(generation, started, std::move(token));
        },
        this);
}

QCoro::Task<void> AccountClosureModel::runConfirmation(Generation::Value generation, AccountStamp started,
                                                       CancelToken token) {
    const QPointer<AccountClosureModel> self(this);
    accountcenter::Ended<AccountDeletionStatus> ended;
    try {
        ended.value = co_await session_.services().deleteAccount.confirmPendingDeletion(std::move(token));
    } catch (...) {
        ended.failure = std::current_exception();
    }
    if (!self) co_return;
    // A newer confirmation, or another account, decides the banner now.
    if (!confirmGeneration_.isCurrent(generation) || !notOvertaken(started)) co_return;
    if (ended.value) {
        state_.mutate([&](State& s) {
            if (*ended.value == AccountDeletionStatus::Deleted) {
                s.deletionBanner.reset();
            } else {
                s.deletionBanner = DeletionBanner::Unconfirmed;
            }
        });
        co_return;
    }
    const DomainError error = DomainError::wrap(ended.failure);
    if (error.kind() == Kind::AccountDeletionNotCompleted || error.kind() == Kind::AccountDeletionUnconfirmed) {
        state_.mutate([](State& s) { s.deletionBanner.reset(); });
        dialogs_.showToast(AccountPresentation::userMessage(error));
    } else {
        state_.mutate([](State& s) { s.deletionBanner = DeletionBanner::Unconfirmed; });
    }
}

// ---- logout

void AccountClosureModel::requestLogout() {
    const std::optional<UserProfile> signedIn = session_.profile();
    const bool bound = signedIn && signedIn->emailBound;
    dialogs_.open(Modal::of(bound ? Modal::Kind::ConfirmLogout : Modal::Kind::RequireBindEmail));
}

void AccountClosureModel::applyLogoutFailure(const DomainError& error) {
    state_.mutate([](State& s) { s.blockingMessage.reset(); });
    switch (error.kind()) {
        case Kind::SessionChanged: break;
        case Kind::EmailRequiredForLogout: dialogs_.open(Modal::of(Modal::Kind::RequireBindEmail)); break;
        case Kind::AccountDeletionPending: dialogs_.showToast(AccountPresentation::userMessage(error)); break;
        default: dialogs_.showToast(AccountStrings::logoutFailed()); break;
    }
}

QCoro::Task<void> AccountClosureModel::logout() {
    if (session_.state().isWorking) co_return;
    const QPointer<AccountClosureModel> self(this);
    dialogs_.close();
    state_.mutate([](State& s) { s.blockingMessage = AccountStrings::loggingOut(); });
    std::exception_ptr failure;
    try {
        co_await session_.services().logout();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        applyLogoutFailure(DomainError::wrap(failure));
    } else {
        state_.mutate([](State& s) { s.blockingMessage.reset(); });
    }
}

QCoro::Task<void> AccountClosureModel::bindFromRequirement() {
    dialogs_.close();
    co_await binding_.start();
}

// ---- deletion

void AccountClosureModel::requestDelete() {
    dialogs_.open(Modal::of(Modal::Kind::ConfirmDelete));
}

void AccountClosureModel::continueDelete() {
    const Date end = hooks_.clock->now() + accountClosureFinalWait;
    state_.mutate([&](State& s) { s.finalDeleteEnabledAt = end; });
    dialogs_.open(Modal::of(Modal::Kind::ConfirmDeleteFinal));
}

QCoro::Task<void> AccountClosureModel::deleteAccount() {
    if (session_.state().isWorking) co_return;
    if (finalDeleteCountdown(hooks_.clock->now()) > 0) co_return;
    const QPointer<AccountClosureModel> self(this);
    const AccountStamp started = AccountStamp::of(session_);
    dialogs_.close();
    state_.mutate([](State& s) { s.blockingMessage = AccountStrings::deleting(); });
    std::optional<AccountDeletionStatus> status;
    std::exception_ptr failure;
    try {
        status = co_await session_.services().deleteAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    bool confirm = false;
    if (notOvertaken(started)) {
        if (status) {
            confirm = *status == AccountDeletionStatus::AwaitingConfirmation;
        } else {
            const DomainError error = DomainError::wrap(failure);
            confirm = error.kind() == Kind::AccountDeletionPending;
            if (!confirm && error.kind() != Kind::SessionChanged) {
                dialogs_.showToast(AccountStrings::deleteFailed(AccountPresentation::userMessage(error)));
            }
        }
    }
    if (confirm) confirmPendingDeletion();
    state_.mutate([](State& s) { s.blockingMessage.reset(); });
}

}  // namespace qiv
