#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/SharedInFlight.h"
#include "CoreKit/Types.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelStatus.h"
#include "QivTunnel/Client/TunnelClientConnection.h"
#include "QivTunnel/Protocol/TunnelManagementRequest.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"
#include "QivTunnel/Protocol/TunnelVPNConfiguration.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QtCore/QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The application's view of the tunnel program's management socket: its own
// saved VPN configurations, the tunnel's start and stop, provider messages,
// the last disconnect error and the status stream. One connection, opened on
// first use and again after it broke. Results and status signals arrive on
// the thread the client lives on (the main thread).
class TunnelServiceClient : public QObject {
    Q_OBJECT

public:
    struct Settings {
        std::filesystem::path runFolder = "/run/qiv-tunnel";
        uid_t serverUid = 0;
        Nanoseconds callTimeout = std::chrono::seconds(10);
        // Between attempts to restore a status subscription after the connection broke.
        Nanoseconds resubscribeDelay = std::chrono::seconds(2);
    };

    // The sleeper must outlive the client.
    TunnelServiceClient(Settings settings, Sleeper& sleeper, QObject* parent = nullptr);
    ~TunnelServiceClient() override;

    // All of these throw TunnelClientError.
    QCoro::Task<std::vector<TunnelVPNConfiguration>> loadAll();
    // Creates (no identifier) or replaces one configuration; the configuration as saved.
    QCoro::Task<TunnelVPNConfiguration> save(TunnelVPNConfiguration configuration);
    QCoro::Task<bool> remove(std::string identifier);
    // The sequence of this start; a stop that names it ends this start and nothing newer.
    QCoro::Task<std::uint64_t> start(std::string identifier, std::optional<TunnelStartOptions> options);
    // False when nothing of this user's matched (no tunnel, or a newer start).
    QCoro::Task<bool> stop(std::optional<std::string> identifier, std::optional<std::uint64_t> startSequence);
    QCoro::Task<TunnelStatus> status(std::string identifier);

    // These never fail: nothing when there is no answer for any reason.
    QCoro::Task<std::optional<Bytes>> sendMessage(std::string identifier, Bytes message, Nanoseconds timeout);
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError(std::string identifier);

    // Asks for status events of this user's configurations (statusChanged).
    // Kept across broken connections until unsubscribe(). Throws TunnelClientError.
    QCoro::Task<void> subscribe();
    void unsubscribe();

Q_SIGNALS:
    void statusChanged(const qiv::TunnelStatusEvent& event);
    // A notice of the caller's running tunnel, while subscribed.
    void noticeReceived(const qiv::TunnelNoticeEvent& event);
    // The connection carrying the subscription broke; events may have been missed.
    void statusStreamInterrupted();
    // Subscribed again after an interruption: read the status afresh.
    void statusStreamRestored();

private:
    QCoro::Task<TunnelClientConnection*> connection();
    // The request's reply; a reply that does not read is an Unavailable TunnelClientError.
    template <class Kind>
    QCoro::Task<typename Kind::Reply> call(Kind request, std::optional<Nanoseconds> timeout = {});
    QCoro::Task<void> keepSubscribed();
    void onEvent(const TunnelStatusEvent& event);
    void onClosed();

    Settings settings_;
    Sleeper& sleeper_;
    std::unique_ptr<TunnelClientConnection> connection_;
    SharedInFlight<void> opening_;
    bool subscribed_ = false;
    bool resubscribing_ = false;
    // Cancelled with the client: a wait to subscribe again ends with it.
    CancelSource ending_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
