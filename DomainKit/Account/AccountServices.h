#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/AccountTerminationTracker.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/BindEmailUseCase.h"
#include "DomainKit/Account/ChangePasswordUseCase.h"
#include "DomainKit/Account/ChannelRequestScope.h"
#include "DomainKit/Account/ConfirmPasswordResetUseCase.h"
#include "DomainKit/Account/ContinueWithNewAccountUseCase.h"
#include "DomainKit/Account/DeleteAccountUseCase.h"
#include "DomainKit/Account/EnsureSessionUseCase.h"
#include "DomainKit/Account/KickDeviceUseCase.h"
#include "DomainKit/Account/ListDevicesUseCase.h"
#include "DomainKit/Account/LoadProfileUseCase.h"
#include "DomainKit/Account/LoginWithEmailUseCase.h"
#include "DomainKit/Account/LogoutUseCase.h"
#include "DomainKit/Account/RequestPasswordResetUseCase.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Config/SyncConfigUseCase.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/DisconnectVPNUseCase.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

// The account feature's use cases and service functions, built once by the
// composition over the long-lived ports (which must outlive every copy).
struct AccountServices {
    using ConfigFunction = std::function<QCoro::Task<AppConfig>()>;
    using PrepareFunction = std::function<QCoro::Task<void>()>;
    using ChannelScopeFunction = std::function<std::optional<ChannelRequestScope>()>;
    using ChannelInfoFunction = std::function<QCoro::Task<std::string>(ChannelRequestScope, CancelToken)>;
    using ChannelBindFunction =
        std::function<QCoro::Task<std::string>(ChannelRequestScope, std::string, CancelToken)>;

    // The channel functions stay empty; prepareAuthentication brings the tunnel
    // down through `vpn` and checks its status, until the composition puts its
    // own confirming step in its place.
    static AccountServices assemble(AuthRepository& auth, AccountRepository& account, ConfigRepository& config,
                                    TelemetryRepository& telemetry, VPNController& vpn, SessionEvents& sessionEvents,
                                    const Clock& clock, Sleeper& sleeper);

    LoginWithEmailUseCase loginWithEmail;
    RequestPasswordResetUseCase requestPasswordReset;
    ConfirmPasswordResetUseCase confirmPasswordReset;
    BindEmailUseCase bindEmail;
    ChangePasswordUseCase changePassword;
    LogoutUseCase logout;
    DeleteAccountUseCase deleteAccount;
    ListDevicesUseCase listDevices;
    KickDeviceUseCase kickDevice;
    LoadProfileUseCase loadProfile;
    ContinueWithNewAccountUseCase continueWithNewAccount;
    EnsureSessionUseCase ensureSession;
    SyncConfigUseCase syncConfig;
    std::shared_ptr<DisconnectVPNUseCase> disconnectVPN;
    // Running logouts and deletions; a sign-in waits for none of them but is refused.
    AccountTerminationTracker terminations;

    // The remote configuration held now, without fetching it.
    ConfigFunction config;
    // Run before another account signs in and before quitting; throws when the
    // tunnel is not confirmed down.
    PrepareFunction prepareAuthentication;
    ChannelScopeFunction channelScope;
    ChannelInfoFunction channelInfo;
    ChannelBindFunction channelBind;

    const Clock* clock = nullptr;
    SessionEvents* sessionEvents = nullptr;
};

}  // namespace qiv
