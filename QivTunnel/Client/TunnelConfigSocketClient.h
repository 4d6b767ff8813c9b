#pragma once

#include "CoreKit/Async/Clock.h"
#include "QivTunnel/Protocol/TunnelConfigRequest.h"
#include "TunnelSupport/Service/TunnelConfigServiceProtocol.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qiv {

// The configuration service of the tunnel program, reached over its
// configuration socket. Every call opens its own connection, sends the
// handshake first and its operation after the handshake's reply, all within
// one time limit, and closes the connection afterwards. Throws
// TunnelClientError when no answer came (Unavailable, Refused, TimedOut).
class TunnelConfigSocketClient final : public TunnelConfigServiceProtocol {
public:
    struct Settings {
        std::filesystem::path runFolder = "/run/qiv-tunnel";
        uid_t serverUid = 0;
        Nanoseconds timeout = TunnelConfigServiceProtocol::callTimeout;
    };

    // The sleeper must outlive the client.
    TunnelConfigSocketClient(Settings settings, Sleeper& sleeper);

    QCoro::Task<std::string> handshake() override;
    QCoro::Task<std::optional<std::string>> storeConfiguration(Bytes payload) override;
    QCoro::Task<bool> clearConfiguration() override;

private:
    // The reply's result map, after the handshake (which it is, for a handshake).
    QCoro::Task<QCborMap> exchange(TunnelConfigRequest request);
    // Holds nothing of the client: when the time limit wins the race, this
    // loser may still be resumed after the client has gone. It sends no
    // operation once `token` is cancelled.
    static QCoro::Task<QCborMap> exchangeOnce(Settings settings, Sleeper& sleeper, TunnelConfigRequest request,
                                              CancelToken token);

    Settings settings_;
    Sleeper& sleeper_;
};

}  // namespace qiv
