#pragma once

#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Service/TunnelConfigServiceProtocol.h"
#include "TunnelSupport/Service/TunnelPeerRequirement.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The tunnel program's side of the configuration hand-off: answers the
// handshake, stores a payload that decodes and meets the kernel policy
// (exactly the bytes received), and empties the store on request. Stateless
// between calls; the store's own lock orders concurrent connections.
class TunnelConfigService final : public TunnelConfigServiceProtocol {
public:
    // The stores are borrowed; the marker store may be null.
    TunnelConfigService(RootTunnelConfigStore& store, TunnelDisconnectMarkerStore* markerStore,
                        std::function<void(const TunnelConfigPayload&)> onStored, std::function<void()> onCleared,
                        std::string version);

    // The decoded payload after the decoder's and the policy's checks; throws
    // TunnelConfigPayloadError or KernelConfigPolicy::Violation.
    static TunnelConfigPayload validate(const Bytes& payload);

    // The same calls without a coroutine around them.
    std::optional<std::string> store(const Bytes& payload) const;
    bool clear() const;
    const std::string& version() const { return version_; }

    QCoro::Task<std::string> handshake() override;
    QCoro::Task<std::optional<std::string>> storeConfiguration(Bytes payload) override;
    QCoro::Task<bool> clearConfiguration() override;

private:
    RootTunnelConfigStore& store_;
    TunnelDisconnectMarkerStore* markerStore_;
    std::function<void(const TunnelConfigPayload&)> onStored_;
    std::function<void()> onCleared_;
    std::string version_;
};

// Accepts connections to the service only from the peer the requirement names.
// Without a requirement the listener still runs and refuses everyone.
class TunnelConfigListener {
public:
    // The listening endpoint; started once.
    class Endpoint {
    public:
        virtual ~Endpoint() = default;
        virtual void resume() = 0;
    };

    TunnelConfigListener(std::function<std::unique_ptr<Endpoint>()> makeEndpoint,
                         std::optional<TunnelPeerRequirement> requirement, TunnelConfigService& service);

    // The running endpoint, made and resumed on the first call only.
    Endpoint& start();
    // The service to serve this peer with, or null when it is refused.
    // `expected` is the identity of the requirement's program, read by the caller.
    TunnelConfigService* accept(const TunnelPeer& peer, const std::optional<FileIdentity>& expected) const;

private:
    std::function<std::unique_ptr<Endpoint>()> makeEndpoint_;
    std::optional<TunnelPeerRequirement> requirement_;
    TunnelConfigService& service_;
    std::mutex lock_;
    std::unique_ptr<Endpoint> endpoint_;
};

}  // namespace qiv
