#pragma once

#include "AccountFeature/AccountPresentation.h"
#include "AccountFeature/AccountSession.h"
#include "AccountFeature/LoginModel.h"
#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"
#include "DomainKit/Account/ChannelRequestScope.h"
#include "DomainKit/Account/Device.h"
#include "DomainKit/Account/DeviceList.h"
#include "DomainKit/DomainError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The one model behind the account pages and their dialogs: the channel
// card, the e-mail binding and password forms, the signed-in devices, logout
// and account deletion. Main thread; built once after the session and kept
// for the process. Its operations are coroutines that never throw; results
// land in the state, announced through `changed` on a real change only.
//
// Every request remembers the account it started under (the session's
// authentication generation and the signed-in uid) and applies nothing that
// returns under another; a change of the signed-in uid empties the device
// list, the dialog and both forms.
class AccountCenterModel final : public QObject {
    Q_OBJECT

public:
    // The one dialog over the account pages.
    struct Modal {
        enum class Kind {
            ConfirmKick,
            BindEmail,
            ChangePassword,
            ConfirmLogout,
            RequireBindEmail,
            ConfirmDelete,
            ConfirmDeleteFinal,
        };
        Kind kind{};
        std::optional<Device> device;  // ConfirmKick only

        static Modal of(Kind kind) { return Modal{kind, std::nullopt}; }
        static Modal confirmKick(Device device) { return Modal{Kind::ConfirmKick, std::move(device)}; }
        bool operator==(const Modal&) const = default;
    };

    // A deletion whose result is not settled.
    enum class DeletionBanner {
        Confirming,
        Unconfirmed,
    };

    struct Channel {
        QString input;
        // One line of feedback; empty shows nothing.
        QString message;
        // The bound code as last read or bound; empty: none bound or not known.
        QString code;
        bool busy = false;  // a bind runs
        bool loading = false;
        bool operator==(const Channel&) const = default;
    };

    struct BindForm {
        QString email;
        QString password;
        QString confirmPassword;
        QString code;
        bool codeRequired = false;
        std::optional<QString> emailError;
        std::optional<QString> passwordError;
        std::optional<QString> codeError;
        std::optional<QString> notice;
        // The address belongs to another account: the dialog offers to sign in with it.
        bool emailTaken = false;
        bool codeSent = false;
        std::optional<Date> resendAvailableAt;
        bool isBinding = false;
        bool isSendingCode = false;
        bool operator==(const BindForm&) const = default;
    };

    struct PasswordForm {
        QString oldPassword;
        QString newPassword;
        QString confirmNewPassword;
        std::optional<QString> oldPasswordError;
        std::optional<QString> newPasswordError;
        std::optional<QString> notice;
        bool isChanging = false;
        bool operator==(const PasswordForm&) const = default;
    };

    struct Devices {
        // None until a load succeeded.
        std::optional<DeviceList> list;
        bool loading = false;
        // The last load failed while no list was held.
        bool failed = false;
        std::optional<std::string> kickingDeviceId;
        bool operator==(const Devices&) const = default;
    };

    struct State {
        Channel channel;
        BindForm bind;
        PasswordForm password;
        Devices devices;
        std::optional<Modal> modal;
        std::optional<QString> toast;
        // The blocking overlay's text while a logout or deletion runs.
        std::optional<QString> blockingMessage;
        std::optional<DeletionBanner> deletionBanner;
        // From when the final deletion button may be pressed.
        std::optional<Date> finalDeleteEnabledAt;
        bool operator==(const State&) const = default;
    };

    explicit AccountCenterModel(AccountSession& session, QObject* parent = nullptr);
    ~AccountCenterModel() override;

    const State& state() const { return state_.get(); }
    AccountSession& session() const { return session_; }

    // Hooks the account bridge sets: the login window in a context (true:
    // in password-reset mode), and whether the VPN is connected.
    std::function<void(LoginModel::Context, bool startInReset)> openLogin = [](LoginModel::Context, bool) {};
    std::function<bool()> isVPNConnected = [] { return false; };
    // The model's clock for its countdowns; the services' clock by default.
    std::function<Date()> now;

    // Derived on each read.
    std::optional<UserProfile> profile() const { return session_.profile(); }
    static std::array<ProfileEntry, 4> profileEntries() { return ProfileEntries::entries(); }
    bool accountActionsEnabled() const;
    bool channelAvailable() const;
    bool channelCanBind() const;
    // Whole seconds left, rounded up; 0 when none is set or it has passed.
    std::int64_t bindResendCountdown(Date at) const;
    std::int64_t finalDeleteCountdown(Date at) const;
    // The final deletion's confirm title: "确认删除（3）" while its wait runs.
    QString finalDeleteTitle(Date at) const;

    // The form fields: a different text clears the paired error.
    void setChannelInput(const QString& text);
    void setBindEmailText(const QString& text);
    void setBindPassword(const QString& text);
    void setBindConfirmPassword(const QString& text);
    void setBindCode(const QString& text);
    void setOldPassword(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmNewPassword(const QString& text);

    // Refreshes the profile and settles a pending deletion; each showing of an account page.
    QCoro::Task<void> appear();
    // Closes the dialog; the bind and password dialogs lose their secret fields.
    void dismissModal();
    void consumeToast();
    // Cancels a running confirmation and starts a new one, with the banner at confirming.
    void confirmPendingDeletion();

    // The channel card.
    QCoro::Task<void> channelPageAppeared();
    void channelPageDisappeared();
    QCoro::Task<void> loadChannel();
    QCoro::Task<void> bindChannel();

    // E-mail binding and password change.
    QCoro::Task<void> startBindEmail();
    QCoro::Task<void> sendBindCode();
    QCoro::Task<void> submitBindEmail();
    void loginWithTakenEmail();
    void startChangePassword();
    QCoro::Task<void> submitChangePassword();
    void forgotCurrentPassword();
    void loginOtherAccount();

    // Devices.
    QCoro::Task<void> loadDevices();
    void requestKick(const Device& device);
    QCoro::Task<void> kick(Device device);

    // Logout and deletion.
    void requestLogout();
    QCoro::Task<void> logout();
    QCoro::Task<void> bindFromRequirement();
    void requestDelete();
    void continueDelete();
    QCoro::Task<void> deleteAccount();

Q_SIGNALS:
    void changed();

private:
    // The account a request started under.
    struct Stamp {
        std::int64_t generation = 0;
        std::string uid;  // empty: none signed in
        bool operator==(const Stamp&) const = default;
    };
    // Who the channel fields belong to.
    struct ChannelOwner {
        std::string uid;
        std::int64_t generation = 0;
        ChannelRequestScope requestScope;
        bool operator==(const ChannelOwner&) const = default;
    };
    // What the session observation compares.
    struct Observed {
        AccountSession::Phase phase;
        std::int64_t generation = 0;
        bool isWorking = false;
        bool terminationPending = false;
        bool operator==(const Observed&) const = default;
    };
    enum class ChannelRequest {
        Read,
        Bind,
    };

    template <class Change>
    void mutate(Change change) {
        state_.mutate(change);
    }
    Stamp stamp() const;
    bool isCurrent(const Stamp& stamp) const { return this->stamp() == stamp; }
    // No other account signed in since: a deletion ends its own account, so
    // its answer still applies once nobody is signed in.
    bool notOvertaken(const Stamp& stamp) const;
    void sessionChanged();
    void accountChanged();

    std::optional<ChannelOwner> liveChannelOwner() const;
    void replaceChannelOwner(std::optional<ChannelOwner> owner);
    bool synchronizeChannelOwner(bool reload);
    bool channelIsCurrent(const ChannelOwner& owner, std::int64_t operation) const;
    void reloadChannelLater();
    QCoro::Task<void> runChannelRequest(ChannelRequest kind, ChannelOwner owner, std::int64_t operation, QString code);

    // Where a failure of the code request or the binding lands; `busy` is set back.
    void applyBindFailure(const DomainError& error, bool BindForm::*busy);
    void applyLogoutFailure(const DomainError& error);
    QCoro::Task<void> runConfirmation(std::int64_t operation, Stamp started, CancelToken token);

    AccountSession& session_;
    AnnouncedState<State> state_;
    std::optional<Observed> observed_;
    std::string observedUid_;

    std::optional<ChannelOwner> channelOwner_;
    std::int64_t channelOperation_ = 0;
    bool channelVisible_ = false;
    TaskHandle channelReadTask_;
    TaskHandle channelWriteTask_;

    // Numbers of the newest request of each kind; a change of account raises
    // them all, so a request that went out before applies nothing after it.
    std::int64_t devicesLoad_ = 0;
    std::int64_t kickOperation_ = 0;
    std::int64_t bindOperation_ = 0;
    std::int64_t codeOperation_ = 0;
    std::int64_t passwordOperation_ = 0;
    std::int64_t confirmOperation_ = 0;
    TaskHandle confirmTask_;
    // The account the running confirmation concerns.
    std::string confirmingUid_;
};

}  // namespace qiv
