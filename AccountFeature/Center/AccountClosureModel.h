#pragma once

#include "AccountFeature/Center/AccountCenterSupport.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

class AccountDialogModel;
class EmailBindingForm;

// The end of the account's use on this computer: logging out (which needs a
// bound e-mail first), deleting the account after two confirmations, the
// second only after a short wait, and the banner of a deletion whose result
// is not settled, with its confirmation. It opens the confirmations of
// `dialogs` and raises its toast; while a logout or deletion runs it holds
// the blocking text. A deletion and its confirmation apply their answers
// until another account signs in (a deletion ends its own account, so its
// answer still applies once nobody is signed in). Main thread; `changed` on
// a real change only.
class AccountClosureModel final : public QObject {
    Q_OBJECT

public:
    // A deletion whose result is not settled.
    enum class DeletionBanner {
        Confirming,
        Unconfirmed,
    };

    struct State {
        // The blocking overlay's text while a logout or deletion runs.
        std::optional<QString> blockingMessage;
        std::optional<DeletionBanner> deletionBanner;
        // From when the final deletion button may be pressed.
        std::optional<Date> finalDeleteEnabledAt;
        bool operator==(const State&) const = default;
    };

    AccountClosureModel(AccountSession& session, AccountDialogModel& dialogs, EmailBindingForm& binding,
                        const AccountCenterHooks& hooks, QObject* parent = nullptr);
    ~AccountClosureModel() override;

    const State& state() const { return state_.get(); }
    // No banner and nothing blocking: the account pages' account actions are offered.
    bool actionsEnabled() const { return !state_->deletionBanner && !state_->blockingMessage; }
    // Whole seconds until the final deletion may be pressed, rounded up.
    std::int64_t finalDeleteCountdown(Date at) const;
    // The final deletion's confirm title: "确认删除（3）" while its wait runs.
    QString finalDeleteTitle(Date at) const;

    // A pending deletion starts its confirmation; else a stored notice of
    // the last one becomes the toast. Each showing of an account page.
    QCoro::Task<void> settlePendingDeletion();
    // Cancels a running confirmation and starts a new one, with the banner at confirming.
    void confirmPendingDeletion();

    void requestLogout();
    QCoro::Task<void> logout();
    // From the bind requirement to the binding form.
    QCoro::Task<void> bindFromRequirement();
    void requestDelete();
    void continueDelete();
    QCoro::Task<void> deleteAccount();

Q_SIGNALS:
    void changed();

private:
    void accountSwitched();
    void applyLogoutFailure(const DomainError& error);
    QCoro::Task<void> runConfirmation(Generation::Value generation, AccountStamp started, CancelToken token);
    // No other account signed in since `started`.
    bool notOvertaken(const AccountStamp& started) const;

    AccountSession& session_;
    AccountDialogModel& dialogs_;
    EmailBindingForm& binding_;
    const AccountCenterHooks& hooks_;
    AnnouncedState<State> state_;
    // The newest confirmation; another account signing in advances it.
    Generation confirmGeneration_;
    TaskHandle confirmTask_;
    // The account the running confirmation concerns.
    std::string confirmingUid_;
};

}  // namespace qiv
