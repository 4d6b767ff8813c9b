#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/Account/UserProfile.h"

#include <memory>
#include <optional>

namespace qiv {

class AccountSession;
class SettingsModel;
class VPNHomeModel;

// The one auto-connect decision after launch: inside the launch's 120
// seconds (of a clock that goes on while the machine sleeps), for a fresh
// profile whose switch is on, with the tunnel authorized and idle and the
// session allowing connection commands, it connects once with the trigger
// "system"; missing facts wait, anything else decides against. Decided once
// per process. Main thread; the settings model must outlive it.
class LaunchAutoConnect {
public:
    // `clock` (its elapsed time), which must outlive it; none: the kernel's
    // boot-time clock. The launch is now.
    explicit LaunchAutoConnect(SettingsModel& settings, const Clock* clock = nullptr);

    bool decided() const { return decided_; }
    // With the VPN model's state and the profile it holds (none signed out).
    void check(VPNHomeModel& model, const AccountSession& session, const std::optional<UserProfile>& profile);

private:
    SettingsModel& settings_;
    std::unique_ptr<Clock> ownClock_;
    const Clock& clock_;
    Nanoseconds launchedAt_{};
    bool decided_ = false;
};

}  // namespace qiv
