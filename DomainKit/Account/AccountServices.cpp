#include "DomainKit/Account/AccountServices.h"

#include "DomainKit/Account/PrepareAuthenticationUseCase.h"

namespace qiv {

AccountServices AccountServices::assemble(AuthRepository& auth, AccountRepository& account, ConfigRepository& config,
                                          TelemetryRepository& telemetry, VPNController& vpn,
                                          SessionEvents& sessionEvents, const Clock& clock, Sleeper& sleeper) {
    auto disconnect = std::make_shared<DisconnectVPNUseCase>(vpn, telemetry, clock);
    AccountTerminationTracker terminations;
    const PrepareAuthenticationUseCase prepare(vpn);
    ConfigRepository* configPointer = &config;
    return AccountServices{
        .loginWithEmail = LoginWithEmailUseCase(auth),
        .requestPasswordReset = RequestPasswordResetUseCase(auth),
        .confirmPasswordReset = ConfirmPasswordResetUseCase(auth),
        .bindEmail = BindEmailUseCase(account, &config),
        .changePassword = ChangePasswordUseCase(account),
        .logout = LogoutUseCase(auth, disconnect, telemetry, sleeper, sessionEvents, terminations),
        .deleteAccount = DeleteAccountUseCase(account, disconnect, telemetry, sleeper, sessionEvents, terminations),
        .listDevices = ListDevicesUseCase(account),
        .kickDevice = KickDeviceUseCase(account),
        .loadProfile = LoadProfileUseCase(account),
        .continueWithNewAccount = ContinueWithNewAccountUseCase(auth),
        .ensureSession = EnsureSessionUseCase(auth, account),
        .syncConfig = SyncConfigUseCase(config),
        .disconnectVPN = disconnect,
        .terminations = terminations,
        .config = [configPointer]() { return configPointer->current(); },
        .prepareAuthentication = [prepare]() { return prepare(); },
        .channelScope = {},
        .channelInfo = {},
        .channelBind = {},
        .clock = &clock,
        .sessionEvents = &sessionEvents,
    };
}

}  // namespace qiv
