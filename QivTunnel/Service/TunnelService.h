#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/SerialGate.h"
#include "QivTunnel/Protocol/TunnelConfigRequest.h"
#include "QivTunnel/Protocol/TunnelFrameChannel.h"
#include "QivTunnel/Protocol/TunnelManagementRequest.h"
#include "QivTunnel/Service/TunnelConfigurationStore.h"
#include "QivTunnel/Service/TunnelPeerGate.h"
#include "QivTunnel/Service/TunnelRunner.h"
#include "QivTunnel/Service/TunnelStateLayout.h"

#include <QtCore/QCborMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qiv {

class RootTunnelConfigStore;
class TunnelListener;
class TunnelConfigService;
class TunnelDisconnectMarkerStore;

// The tunnel program's two sockets: the management socket (the users' VPN
// configurations, the one tunnel of the host, its status and messages) and
// the configuration socket (the hand-off of a configuration payload into the
// caller's root store). Every connection is admitted by the peer gate and
// scoped to the uid the kernel reports; a refused peer (another program,
// too many connections) hears why and is closed at once, holding nothing.
// Each frame is read once into a typed
// request and answered by the handler of its kind; starts and stops of the
// tunnel run one at a time, in order, through the runner's gate. Lives on
// one thread.
class TunnelService : public QObject {
    Q_OBJECT

public:
    struct Settings {
        std::filesystem::path runFolder;
        std::filesystem::path stateFolder;
        std::filesystem::path clientExecutable;
        std::string version;
        TunnelFrameChannel::Limits limits{};
        // Connections held at once, per user and in all; a peer beyond either
        // hears why and is closed at once.
        std::size_t maxConnectionsPerUser = 16;
        std::size_t maxConnections = 128;
        // Refused peers kept open (their writing side shut, what they send
        // dropped) for at most a frame time, so that their own first write
        // cannot fail before they have read why; beyond these, closed at once.
        std::size_t maxRefusedHeld = 64;
        std::size_t maxRefusedHeldPerUser = 4;
        std::size_t maxRequestsInFlight = 8;
    };

    // The runner and the sleeper are borrowed and must outlive the service.
    TunnelService(Settings settings, TunnelRunner& runner, Clock& clock, Sleeper& sleeper,
                  TunnelPeerGate::PeerReader readPeer = TunnelPeer::ofProcess, QObject* parent = nullptr);
    ~TunnelService() override;

    // Checks the run folder (root-owned, closed to others' writes; created 0755
    // when missing) and opens both sockets. Throws std::runtime_error.
    void start();
    // Stops accepting, ends the tunnel and closes every connection.
    QCoro::Task<void> shutdown();

    std::filesystem::path managementSocket() const;
    std::filesystem::path configurationSocket() const;
    std::size_t connectionCount() const { return connections_.size(); }
    // Refused peers still held (see Settings::maxRefusedHeld).
    std::size_t refusedCount() const;

private:
    class Connection;
    class RefusedPeers;
    struct CurrentStart {
        uid_t owner = 0;
        std::string configurationId;
        std::uint64_t sequence = 0;
    };
    struct UserStores;

    using Request = TunnelManagementRequest;
    using ConfigRequest = TunnelConfigRequest;

    void accept(int descriptor, bool management);
    void onMessage(Connection* connection, const QCborMap& message);
    QCoro::Task<void> handle(QPointer<Connection> connection, std::int64_t id, std::string op, QCborMap message);
    QCoro::Task<QCborMap> manage(QPointer<Connection> connection, uid_t owner, const QCborMap& message);
    QCborMap configure(Connection& connection, uid_t owner, const std::string& op, const QCborMap& message);

    // One handler per request kind; the result map is its Reply, encoded.
    // Only a provider message waits (for the tunnel's answer).
    template <class Kind>
    QCoro::Task<QCborMap> reply(QPointer<Connection> connection, uid_t owner, Kind request);
    Request::LoadAll::Reply answer(Connection* connection, uid_t owner, const Request::LoadAll&);
    Request::Save::Reply answer(Connection* connection, uid_t owner, const Request::Save& request);
    Request::Remove::Reply answer(Connection* connection, uid_t owner, const Request::Remove& request);
    Request::Start::Reply answer(Connection* connection, uid_t owner, const Request::Start& request);
    Request::Stop::Reply answer(Connection* connection, uid_t owner, const Request::Stop& request);
    Request::Status::Reply answer(Connection* connection, uid_t owner, const Request::Status& request);
    Request::LastDisconnectError::Reply answer(Connection* connection, uid_t owner,
                                               const Request::LastDisconnectError& request);
    Request::Subscribe::Reply answer(Connection* connection, uid_t owner, const Request::Subscribe&);
    QCoro::Task<Request::Message::Reply> relay(uid_t owner, Request::Message request);
    ConfigRequest::Handshake::Reply answer(Connection& connection, uid_t owner, const ConfigRequest::Handshake&);
    ConfigRequest::Store::Reply answer(Connection& connection, uid_t owner, const ConfigRequest::Store& request);
    ConfigRequest::Clear::Reply answer(Connection& connection, uid_t owner, const ConfigRequest::Clear&);
    // The configuration service of the owner, or nothing when the state folder is unusable.
    TunnelConfigService* configService(uid_t owner);

    std::uint64_t startTunnel(uid_t owner, const Request::Start& request);
    bool stopTunnel(uid_t owner, const std::optional<std::string>& identifier,
                    const std::optional<std::uint64_t>& sequence);
    // Ends a start that is still connecting at once (see TunnelRunner::shutdown).
    void cutShortStartInProgress();
    QCoro::Task<void> runStart(TunnelStartRequest request);
    QCoro::Task<void> runStop();

    bool runnerHolds(uid_t owner, const std::string& identifier) const;
    bool hostBusy() const;
    TunnelStatus statusOf(uid_t owner, const std::string& identifier) const;
    void publish(uid_t owner, const std::string& identifier);
    void publishNotice(const std::string& identifier, const TunnelHealthNotice& notice);
    // To every subscribed connection of the owner.
    void sendToSubscribers(uid_t owner, const QCborMap& event);
    void onRunnerStatusChanged();
    UserStores& storesOf(uid_t owner);

    Settings settings_;
    TunnelRunner& runner_;
    Clock& clock_;
    Sleeper& sleeper_;
    TunnelPeerGate gate_;
    TunnelStateLayout layout_;
    TunnelConfigurationStore configurations_;
    TunnelListener* management_ = nullptr;
    TunnelListener* configuration_ = nullptr;
    std::map<Connection*, QPointer<Connection>> connections_;
    std::unique_ptr<RefusedPeers> refused_;
    std::map<uid_t, std::unique_ptr<UserStores>> stores_;

    SerialGate runnerGate_;
    int runnerOperations_ = 0;
    std::uint64_t lastSequence_ = 0;
    std::optional<CurrentStart> current_;
    std::map<std::pair<uid_t, std::string>, TunnelSystemError> lastErrors_;
    bool shuttingDown_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
