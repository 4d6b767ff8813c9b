#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "VPNSystem/Status/OwnTunnelStateReading.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace qiv {

// Makes sure that the tunnel of the account being signed out is really down
// before another account signs in or the application quits: it reads the own
// VPN configuration at most `attempts` times, pausing between reads, until
// the connection is disconnected (or invalid) and the provider metadata says
// that no configuration is handed over any more.
//
// Bounded: `attempts` reads (at least one) and one pause fewer; each read may
// take at most `readLimit`, so a tunnel program that stops answering cannot
// hold a quit or an account switch. Holds no state between calls.
class TunnelAuthenticationGuard {
public:
    using Pause = std::function<QCoro::Task<void>(CancelToken)>;

    // The composition's count: about six seconds of pauses.
    static constexpr int defaultAttempts = 60;
    static constexpr Nanoseconds defaultPause = std::chrono::milliseconds(100);
    static constexpr Nanoseconds readLimit = std::chrono::seconds(5);

    static constexpr const char* unreadableText = "无法确认 VPN 是否已断开，账号未切换。请稍后重试";
    static constexpr const char* stillUpText = "VPN 尚未完全断开，账号未切换。请稍后重试";

    // Pauses by sleeping `defaultPause` on `sleeper`, which also times the reads.
    // `attempts` below 1 counts as 1. The reader and the sleeper must outlive
    // every confirm().
    TunnelAuthenticationGuard(OwnTunnelStateReading& managers, int attempts, Sleeper& sleeper);
    TunnelAuthenticationGuard(OwnTunnelStateReading& managers, int attempts, Sleeper& sleeper, Pause pause);

    int attempts() const { return attempts_; }

    // Returns once the tunnel is confirmed down. Throws DomainError
    // vpnConfigurationFailed with `unreadableText` when a read fails or takes
    // too long (at once, without further reads), with `stillUpText` after the
    // last read without success; what the pause throws ends it as is; a
    // cancelled `token` throws CancelledError.
    QCoro::Task<void> confirm(CancelToken token = {}) const;

    // Down: the connection is disconnected or invalid, and the metadata is
    // present, of the current format and names no configuration.
    static bool isDown(const OwnTunnelState& state);

private:
    OwnTunnelStateReading& managers_;
    int attempts_;
    Sleeper& sleeper_;
    Pause pause_;
};

}  // namespace qiv
