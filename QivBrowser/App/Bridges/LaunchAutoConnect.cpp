#include "QivBrowser/App/Bridges/LaunchAutoConnect.h"

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/Log.h"
#include "QivBrowser/App/Services/BootTimeClock.h"
#include "SettingsFeature/AutoConnect/AutoConnectPolicy.h"
#include "SettingsFeature/Model/SettingsModel.h"
#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

LaunchAutoConnect::LaunchAutoConnect(SettingsModel& settings, const Clock* clock)
    : settings_(settings),
      ownClock_(clock ? nullptr : std::make_unique<BootTimeClock>()),
      clock_(clock ? *clock : *ownClock_),
      launchedAt_(clock_.uptime()) {}

void LaunchAutoConnect::check(VPNHomeModel& model, const AccountSession& session,
                              const std::optional<UserProfile>& profile) {
    if (decided_) return;
    std::optional<UserProfile> fresh = profile;
    const auto* signedIn = std::get_if<AccountSession::SignedIn>(&session.state().phase);
    const std::optional<UserProfile> sessionProfile = session.profile();
    if ((signedIn && signedIn->isStale) || model.nodeChoice().state().profileLoadFailed || !sessionProfile ||
        (fresh && sessionProfile->uid != fresh->uid)) {
        fresh.reset();
    }
    const VPNConnectionState& state = model.state();
    AutoConnectContext context;
    context.secondsSinceLaunch = secondsFromDuration(clock_.uptime() - launchedAt_);
    context.freshProfile = fresh;
    if (!(state.authorization == TunnelAuthorizationStatus::unknown())) {
        context.authorized = state.authorization.isComplete();
    }
    context.idle = state.phase.is(VPNConnectionPhase::Kind::Idle);
    context.sessionAllowsConnection = session.allowsConnectionCommands();
    context.switchOn = fresh && settings_.autoConnectEnabled(fresh->uid);
    switch (AutoConnectPolicy::decide(context)) {
        case AutoConnectDecision::Wait: return;
        case AutoConnectDecision::Skip: decided_ = true; return;
        case AutoConnectDecision::Connect:
            decided_ = true;
            qCInfo(Log::app()) << "启动后自动连接";
            model.connection().connect(false, "system");
            return;
    }
}

}  // namespace qiv
