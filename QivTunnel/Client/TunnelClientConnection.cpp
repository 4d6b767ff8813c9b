#include "QivTunnel/Client/TunnelClientConnection.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelSocketSecurity.h"
#include "QivTunnel/Protocol/TunnelWire.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include <QtNetwork/QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace qiv {
namespace {

const char* unavailableText = "VPN 服务未运行，请确认 qiv-tunnel 服务已启动";
const char* untrustedText = "VPN 服务不可信，已拒绝连接";
const char* brokenText = "与 VPN 服务的连接已断开";
const char* timeoutText = "VPN 服务没有及时响应";

const QLoggingCategory& category() {
    return Log::vpn();
}

TunnelClientError unavailable(const char* text) {
    return TunnelClientError(TunnelClientError::Kind::Unavailable, "", text);
}

// Callers retry every second or so while the program is absent: a folder
// problem is logged when it first appears or changes, not on every try.
class FolderProblemLog {
public:
    void report(const std::filesystem::path& folder, const std::optional<std::string>& problem) {
        const std::lock_guard hold(lock_);
        auto& last = lastByFolder_[folder.string()];
        if (problem && problem != last)
            qCWarning(category()).noquote() << QString::fromStdString("VPN 服务的目录不可信：" + *problem);
        last = problem;
    }

private:
    std::mutex lock_;
    std::map<std::string, std::optional<std::string>> lastByFolder_;
};

FolderProblemLog& folderProblemLog() {
    static FolderProblemLog log;
    return log;
}

}  // namespace

QCoro::Task<std::unique_ptr<TunnelClientConnection>> TunnelClientConnection::open(Settings settings, Sleeper& sleeper) {
    const std::filesystem::path folder = settings.socket.parent_path();
    const auto problem = TunnelSocketSecurity::checkFolder(folder, settings.serverUid);
    folderProblemLog().report(folder, problem);
    if (problem) {
        throw unavailable(::access(folder.c_str(), F_OK) == 0 ? untrustedText : unavailableText);
    }
    struct stat info {};
    if (::lstat(settings.socket.c_str(), &info) != 0) throw unavailable(unavailableText);
    if (!S_ISSOCK(info.st_mode) || info.st_uid != settings.serverUid) {
        qCWarning(category()).noquote() << "VPN 服务的套接字不可信";
        throw unavailable(untrustedText);
    }

    auto socket = std::make_unique<QLocalSocket>();
    OneShot<bool> connected(false);
    const auto onConnected =
        QObject::connect(socket.get(), &QLocalSocket::connected, [connected] { connected.resolve(true); });
    const auto onError = QObject::connect(socket.get(), &QLocalSocket::errorOccurred,
                                          [connected](QLocalSocket::LocalSocketError) { connected.resolve(false); });
    socket->connectToServer(QString::fromStdString(settings.socket.string()));
    if (socket->state() != QLocalSocket::ConnectedState) {
        const bool ok = co_await withDeadline(sleeper, settings.connectTimeout, connected, false);
        if (!ok || socket->state() != QLocalSocket::ConnectedState) throw unavailable(unavailableText);
    }
    QObject::disconnect(onConnected);
    QObject::disconnect(onError);
    // The uid of the process that accepted, as the kernel recorded it.
    const auto peer = TunnelSocketSecurity::peerCredentials(static_cast<int>(socket->socketDescriptor()));
    if (!peer || peer->uid != settings.serverUid) {
        qCWarning(category()).noquote() << QStringLiteral("VPN 服务不是以 root 运行（uid %1），已断开")
                                               .arg(peer ? static_cast<qint64>(peer->uid) : -1);
        throw unavailable(untrustedText);
    }
    auto* channel = new TunnelFrameChannel(socket.release(), sleeper, settings.limits);
    std::unique_ptr<TunnelClientConnection> connection(new TunnelClientConnection(channel, sleeper));
    channel->start();
    co_return connection;
}

TunnelClientConnection::TunnelClientConnection(TunnelFrameChannel* channel, Sleeper& sleeper)
    : channel_(channel), sleeper_(sleeper) {
    channel_->setParent(this);
    connect(channel_, &TunnelFrameChannel::received, this, &TunnelClientConnection::onMessage);
    connect(channel_, &TunnelFrameChannel::closed, this, &TunnelClientConnection::onClosed);
}

TunnelClientConnection::~TunnelClientConnection() {
    lifetime_.end();
    channel_->disconnect(this);
    if (channel_->isOpen()) channel_->close(QStringLiteral("客户端关闭"));
    // A reply resumes its caller from within the socket's own read signal, and
    // the caller may end this connection there: the channel and its socket go
    // only once that signal has returned.
    channel_->setParent(nullptr);
    channel_->deleteLater();
    // Calls still waiting end now rather than at their time limits.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, reply] : pending) reply.resolve(Outcome(std::in_place_index<2>, unavailable(brokenText)));
}

void TunnelClientConnection::close() {
    channel_->close(QStringLiteral("客户端关闭"));
}

QCoro::Task<QCborMap> TunnelClientConnection::call(const TunnelManagementRequest& request, Nanoseconds timeout) {
    const std::int64_t id = ++lastId_;
    return exchange(id, request.toCbor(id), timeout);
}

QCoro::Task<QCborMap> TunnelClientConnection::call(const TunnelConfigRequest& request, Nanoseconds timeout) {
    const std::int64_t id = ++lastId_;
    return exchange(id, request.toCbor(id), timeout);
}

QCoro::Task<QCborMap> TunnelClientConnection::exchange(std::int64_t id, QCborMap message, Nanoseconds timeout) {
    if (!channel_->isOpen()) throw refusal_.value_or(unavailable(brokenText));
    OneShot<Outcome> reply(Outcome(std::in_place_index<2>, unavailable(brokenText)));
    pending_.emplace(id, reply);
    if (!channel_->send(message)) {
        pending_.erase(id);
        throw TunnelClientError(TunnelClientError::Kind::Unavailable, "", brokenText);
    }
    const auto alive = lifetime_.watch();
    Outcome outcome = co_await withDeadline(sleeper_, timeout, reply, Outcome{});
    if (alive) pending_.erase(id);
    if (auto* error = std::get_if<TunnelClientError>(&outcome)) throw *error;
    if (auto* map = std::get_if<QCborMap>(&outcome)) co_return *map;
    throw TunnelClientError(TunnelClientError::Kind::TimedOut, "", timeoutText);
}

void TunnelClientConnection::onMessage(const QCborMap& message) {
    std::optional<TunnelServerMessage> read;
    try {
        read = TunnelServerMessage::fromCbor(message);
    } catch (const TunnelWireError& error) {
        qCWarning(category()).noquote()
            << QStringLiteral("忽略格式不对的消息：%1").arg(QString::fromUtf8(error.what()));
        return;
    }
    if (!read) return;  // an event of a kind this side does not follow
    std::visit(
        [this](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, TunnelReply>) {
                onReply(kind);
            } else if constexpr (std::is_same_v<Kind, TunnelStatusEvent>) {
                Q_EMIT statusEventReceived(kind);
            } else if constexpr (std::is_same_v<Kind, TunnelNoticeEvent>) {
                Q_EMIT noticeEventReceived(kind);
            } else {
                onRefusal(kind);
            }
        },
        read->value);
}

void TunnelClientConnection::onRefusal(const TunnelRefusal& refusal) {
    refusal_ = TunnelClientError(TunnelClientError::Kind::Refused, refusal.code, refusal.message);
    qCWarning(category()).noquote()
        << QStringLiteral("VPN 服务拒绝了连接：%1").arg(QString::fromStdString(refusal.message));
    channel_->close(QStringLiteral("被拒绝"));
}

void TunnelClientConnection::onReply(const TunnelReply& reply) {
    auto it = pending_.find(reply.id);
    if (it == pending_.end()) return;  // a late reply after its time-out
    OneShot<Outcome> waiting = it->second;
    pending_.erase(it);
    if (const auto* failure = std::get_if<TunnelReply::Failure>(&reply.outcome)) {
        waiting.resolve(Outcome(std::in_place_index<2>,
                                TunnelClientError(TunnelClientError::Kind::Rejected, failure->code, failure->message)));
        return;
    }
    waiting.resolve(Outcome(std::in_place_index<1>, std::get<QCborMap>(reply.outcome)));
}

void TunnelClientConnection::onClosed(const QString& reason) {
    qCDebug(category()).noquote() << QStringLiteral("与 VPN 服务的连接已结束：%1").arg(reason);
    const TunnelClientError error = refusal_.value_or(unavailable(brokenText));
    auto pending = std::move(pending_);
    pending_.clear();
    // A caller that gives up on the failure may end this connection right here.
    const auto alive = lifetime_.watch();
    for (auto& [id, reply] : pending) reply.resolve(Outcome(std::in_place_index<2>, error));
    if (alive) Q_EMIT closed();
}

}  // namespace qiv
