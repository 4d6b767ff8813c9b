#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/OneShot.h"
#include "QivTunnel/Client/TunnelClientError.h"
#include "QivTunnel/Protocol/TunnelConfigRequest.h"
#include "QivTunnel/Protocol/TunnelFrameChannel.h"
#include "QivTunnel/Protocol/TunnelManagementRequest.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"

#include <QtCore/QCborMap>
#include <QtCore/QObject>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace qiv {

// One connection to a socket of the tunnel program. Before anything is sent
// it checks that the socket's folder is root's and closed to others' writes,
// and that the process at the other end runs as root. Every message that
// comes is read once (TunnelServerMessage): replies are matched to calls by
// id, status events go to their signal, a refusal ends the connection with
// its reason. Lives on one thread.
class TunnelClientConnection : public QObject {
    Q_OBJECT

public:
    struct Settings {
        std::filesystem::path socket;
        uid_t serverUid = 0;
        Nanoseconds connectTimeout = std::chrono::seconds(5);
        TunnelFrameChannel::Limits limits{};
    };

    // Throws TunnelClientError (Unavailable, TimedOut). The sleeper must outlive the connection.
    static QCoro::Task<std::unique_ptr<TunnelClientConnection>> open(Settings settings, Sleeper& sleeper);
    ~TunnelClientConnection() override;

    // The reply's result map, for the request's Reply to read. Throws
    // TunnelClientError: Rejected with the program's code and text, Refused,
    // Unavailable when the connection ends first, TimedOut after `timeout`.
    QCoro::Task<QCborMap> call(const TunnelManagementRequest& request, Nanoseconds timeout);
    QCoro::Task<QCborMap> call(const TunnelConfigRequest& request, Nanoseconds timeout);
    bool isOpen() const { return channel_ && channel_->isOpen(); }
    void close();

Q_SIGNALS:
    void statusEventReceived(const qiv::TunnelStatusEvent& event);
    void noticeEventReceived(const qiv::TunnelNoticeEvent& event);
    void closed();

private:
    using Outcome = std::variant<std::monostate, QCborMap, TunnelClientError>;

    TunnelClientConnection(TunnelFrameChannel* channel, Sleeper& sleeper);
    QCoro::Task<QCborMap> exchange(std::int64_t id, QCborMap message, Nanoseconds timeout);
    void onMessage(const QCborMap& message);
    void onReply(const TunnelReply& reply);
    void onRefusal(const TunnelRefusal& refusal);
    void onClosed(const QString& reason);

    TunnelFrameChannel* channel_;
    Sleeper& sleeper_;
    std::int64_t lastId_ = 0;
    std::map<std::int64_t, OneShot<Outcome>> pending_;
    std::optional<TunnelClientError> refusal_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
