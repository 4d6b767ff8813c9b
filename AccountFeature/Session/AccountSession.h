#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Account/AccountDeletionNotice.h"
#include "DomainKit/Account/AccountServices.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Account/SessionRecoveryReason.h"
#include "DomainKit/Account/SessionResolution.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace qiv {

// The application-wide sign-in state, on the main thread: whether an account
// is signed in, how this computer lost its sign-in, and the flags that hold
// back other work while the account changes. One instance per process; every
// account model observes it through `changed`.
class AccountSession : public QObject {
    Q_OBJECT

public:
    struct Starting {
        bool operator==(const Starting&) const = default;
    };
    struct SignedIn {
        UserProfile profile;
        bool isStale = false;  // the stored copy, not yet confirmed by the backend
        bool operator==(const SignedIn&) const = default;
    };
    struct Recovery {
        SessionRecoveryReason reason;
        std::optional<AccountDeletionNotice> notice;
        bool operator==(const Recovery&) const = default;
    };
    struct Failed {
        DomainError error;
        bool operator==(const Failed&) const = default;
    };
    struct Banned {
        bool operator==(const Banned&) const = default;
    };
    using Phase = std::variant<Starting, SignedIn, Recovery, Failed, Banned>;

    struct State {
        Phase phase = Starting{};
        // Raised by every sign-in; results of requests made under an older
        // number are stale.
        std::int64_t authenticationGeneration = 0;
        // One of the session's own operations runs (a sign-in among them).
        bool isWorking = false;
        // The application prepares to quit.
        bool terminationPending = false;
        // The backend demands a newer application.
        bool upgradeRequired = false;
        // The user chose to browse on; the full-window gate stays folded until the phase changes.
        bool gateCollapsed = false;
        std::optional<QString> toast;

        bool operator==(const State&) const = default;
    };

    using ProfileOperation = std::function<QCoro::Task<UserProfile>()>;
    using Operation = std::function<QCoro::Task<void>()>;

    explicit AccountSession(AccountServices services, QObject* parent = nullptr);
    ~AccountSession() override;

    const State& state() const { return state_.get(); }
    const AccountServices& services() const { return services_; }
    // The profile of the signed-in phase (stale or not); none otherwise.
    std::optional<UserProfile> profile() const;
    bool isSignedIn() const { return std::holds_alternative<SignedIn>(state_->phase); }
    // Signed in, and nothing stands in the way of a connect or disconnect.
    bool allowsConnectionCommands() const;
    bool coversWholeContent() const;

    // Once per process: subscribes to the session events, refreshes the remote
    // configuration, then ensures a session. Events that arrive meanwhile are
    // applied when it ends, only the most important one.
    QCoro::Task<void> start();
    // After a failed start: tries to ensure a session again.
    QCoro::Task<void> retry();

    // Runs one sign-in: refused with sessionChanged while another operation,
    // a logout, a deletion or the quit runs. Raises the generation, brings the
    // tunnel down (its failure is thrown, no account is switched), checks
    // `token`, runs `operation` and adopts its profile. A session destroyed
    // while the tunnel comes down runs no operation: CancelledError.
    QCoro::Task<UserProfile> authenticate(ProfileOperation operation, CancelToken token = {});
    // A banned account: its tunnel is brought down and removed, then the
    // banned phase; an upgrade demand sets the flag; anything else is ignored.
    QCoro::Task<void> handleBlocking(DomainError error);
    // While signed in and idle: fetches the profile again; whether it was taken.
    QCoro::Task<bool> refreshProfile();
    // Replaces the signed-in profile (after an e-mail was bound).
    void updateProfile(UserProfile profile);
    // A fresh identity and a new account; none when it is signed in or the
    // failure was handled here, else the text to show.
    QCoro::Task<std::optional<QString>> continueWithNewAccount();
    // Before quitting: the tunnel down and confirmed. terminationPending stays
    // set on success; a failure clears it and is thrown.
    QCoro::Task<void> prepareForTermination(CancelToken token = {});
    // Runs `operation` with the tunnel confirmed down, as the session's own
    // work; not at all (CancelledError) when the session went meanwhile.
    QCoro::Task<void> performWhileDisconnected(Operation operation);

    void collapseGate();
    void showToast(QString text);
    void consumeToast();

    // Hooks the composition sets; they do nothing until then.
    std::function<void(const UserProfile&, bool isStale)> onSignedIn;
    std::function<void(const UserProfile&)> onProfileUpdated;
    std::function<void()> onSignedOut;
    std::function<void()> onAccountLocalStateReset;
    std::function<QCoro::Task<void>(QString title, QString body)> notify;

    // Order of importance while starting: a kept reason is replaced only by a
    // strictly more important one.
    static int importance(SessionInvalidationReason reason);

Q_SIGNALS:
    void changed();

private:
    template <class Change>
    void mutate(Change change);
    void adopt(UserProfile profile, bool isStale);
    void receive(SessionInvalidationReason reason);
    void keep(SessionInvalidationReason reason);
    void applyLater(SessionInvalidationReason reason);
    QCoro::Task<void> ensure();
    QCoro::Task<void> apply(SessionInvalidationReason reason);
    QCoro::Task<void> applyResolution(SessionResolution resolution);
    QCoro::Task<void> enterBanned();
    // After a sign-in that succeeded while a ban was kept.
    QCoro::Task<void> confirmKeptBan();
    void enterRecovery(SessionRecoveryReason reason, std::optional<AccountDeletionNotice> notice);
    void leaveSignedIn(const Phase& before);
    QCoro::Task<void> post(QString title, QString body);

    // Where the session-event hub delivers, from any thread.
    struct Mailbox {
        std::mutex lock;
        AccountSession* session = nullptr;
    };

    AccountServices services_;
    std::shared_ptr<Mailbox> mailbox_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    bool started_ = false;
    bool starting_ = false;
    // The most important event received while starting or while a sign-in ran.
    std::optional<SessionInvalidationReason> kept_;
    // An upgrade demand came while a sign-in ran, whatever else was kept.
    bool upgradeKept_ = false;
    // The generation of the last sign-in whose account was taken: an answer
    // to the start-up check asked under an older one is stale.
    std::int64_t adoptedGeneration_ = 0;
    SessionEvents::Subscription subscription_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
