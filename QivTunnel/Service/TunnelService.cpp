#include "QivTunnel/Service/TunnelService.h"

#include "CoreKit/Log.h"
#include "TunnelSupport/Service/TunnelConfigService.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "QivTunnel/Protocol/TunnelFrame.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelRequestError.h"
#include "QivTunnel/Protocol/TunnelServerMessage.h"
#include "QivTunnel/Protocol/TunnelSocketSecurity.h"
#include "QivTunnel/Service/TunnelListener.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QUuid>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qiv {
namespace {

using Status = TunnelConnectionStatus;
namespace Code = TunnelProtocol::ErrorCode;
namespace Text = TunnelProtocol::Text;

const QLoggingCategory& tunnelServiceCategory() {
    return Log::logger("tunnel-service");
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The store's reasons keep their own codes, so the application tells a
// configuration that is gone or refused apart from a failed disk.
TunnelRequestError storeRefusal(const TunnelConfigurationStoreError& error) {
    switch (error.kind()) {
        case TunnelConfigurationStoreError::Kind::Invalid: return {Code::invalidRequest, error.what()};
        case TunnelConfigurationStoreError::Kind::Gone: return {Code::notFound, error.what()};
        case TunnelConfigurationStoreError::Kind::Storage: break;
    }
    return {Code::storeFailed, error.what()};
}

bool active(Status status) {
    return status == Status::Connecting || status == Status::Connected || status == Status::Reasserting ||
           status == Status::Disconnecting;
}

QCborMap encoded(TunnelServerMessage message) {
    return message.toCbor();
}

// Every request hears back: a reply too large for a frame becomes a short
// failure, and one that cannot be sent at all is logged, never dropped unseen.
void sendReply(TunnelFrameChannel& channel, TunnelReply reply) {
    const std::int64_t id = reply.id;
    if (channel.send(encoded({std::move(reply)}))) return;
    if (channel.isOpen() &&
        channel.send(encoded({TunnelReply{id, TunnelReply::Failure{Code::internal, Text::replyTooLarge}}}))) {
        qCWarning(tunnelServiceCategory()).noquote() << QStringLiteral("请求 %1 的回复过大，已改为回复错误").arg(id);
        return;
    }
    qCWarning(tunnelServiceCategory()).noquote() << QStringLiteral("请求 %1 的回复无法送达：连接已结束").arg(id);
}

QByteArray refusalFrame(TunnelPeerGate::Refusal::Code code, const std::string& text) {
    return TunnelFrame::encode(encoded({TunnelRefusal{std::string(TunnelPeerGate::wireCode(code)), text}}));
}

// Writes without waiting and without SIGPIPE; a refusal is small, and a peer
// whose buffer is full has not read anything anyway.
void sendNow(int descriptor, const QByteArray& frame) {
    (void)::send(descriptor, frame.constData(), static_cast<std::size_t>(frame.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

class TunnelService::Connection : public QObject {
public:
    Connection(TunnelFrameChannel* frames, uid_t user, bool isManagement, QObject* parent)
        : QObject(parent), channel(frames), uid(user), management(isManagement) {
        channel->setParent(this);
    }

    TunnelFrameChannel* channel;
    uid_t uid;
    bool management;
    bool subscribed = false;
    bool handshaken = false;
    std::size_t inFlight = 0;
};

// Peers refused and told why. Their side is shut for writing at once, so
// they read the refusal and then the end; what they still send is read into
// a small buffer on the stack and dropped, never kept, until they hang up or
// a frame time has passed, so that their own first write cannot fail before
// they have read why. Capped in all and per user; beyond the caps a refused
// peer is closed at once. A refused peer holds no buffer of ours.
class TunnelService::RefusedPeers {
public:
    RefusedPeers(Sleeper& sleeper, Nanoseconds linger, std::size_t max, std::size_t maxPerUser)
        : sleeper_(sleeper), linger_(linger), max_(max), maxPerUser_(maxPerUser) {}
    ~RefusedPeers() {
        lifetime_.end();
        while (!peers_.empty()) drop(peers_.begin()->first, false);
    }

    void refuse(int descriptor, const QByteArray& frame) {
        sendNow(descriptor, frame);
        ::shutdown(descriptor, SHUT_WR);
        const auto credentials = TunnelSocketSecurity::peerCredentials(descriptor);
        const uid_t uid = credentials ? credentials->uid : static_cast<uid_t>(-1);
        std::size_t same = 0;
        for (const auto& [fd, peer] : peers_) same += peer.uid == uid ? 1 : 0;
        if (peers_.size() >= max_ || same >= maxPerUser_) {
            ::close(descriptor);
            return;
        }
        Peer& peer = peers_[descriptor];
        peer.uid = uid;
        peer.notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(peer.notifier.get(), &QSocketNotifier::activated, peer.notifier.get(),
                         [this, descriptor] { drain(descriptor); });
        (void)expire(descriptor, peer.linger.token());
    }

    std::size_t count() const { return peers_.size(); }

private:
    struct Peer {
        uid_t uid = 0;
        std::unique_ptr<QSocketNotifier> notifier;
        CancelSource linger;
    };

    QCoro::Task<void> expire(int descriptor, CancelToken token) {
        const auto alive = lifetime_.watch();
        if (co_await sleeper_.sleepQuietly(linger_, token) != SleepOutcome::Elapsed) co_return;
        if (!alive) co_return;
        drop(descriptor, false);
    }

    void drain(int descriptor) {
        char buffer[4096];
        // A bounded share per wake, so one busy peer cannot hold the loop.
        for (int round = 0; round < 16; ++round) {
            const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            drop(descriptor, true);  // hung up, or failed
            return;
        }
    }

    void drop(int descriptor, bool fromItsSignal) {
        const auto it = peers_.find(descriptor);
        if (it == peers_.end()) return;
        it->second.linger.cancel();
        it->second.notifier->setEnabled(false);
        // Never from within its own signal: then disabled now, deleted later.
        if (fromItsSignal) it->second.notifier.release()->deleteLater();
        peers_.erase(it);
        ::close(descriptor);
    }

    Sleeper& sleeper_;
    Nanoseconds linger_;
    std::size_t max_;
    std::size_t maxPerUser_;
    std::map<int, Peer> peers_;
    LifetimeGuard lifetime_;
};

struct TunnelService::UserStores {
    UserStores(const TunnelStateLayout& layout, uid_t owner, const std::string& version)
        : root(layout.rootStoreFolder(owner), ::geteuid(),
               [] { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }),
          markers(layout.markerFolder(owner)),
          service(root, &markers, {}, {}, version) {}

    RootTunnelConfigStore root;
    TunnelDisconnectMarkerStore markers;
    TunnelConfigService service;
};

TunnelService::TunnelService(Settings settings, TunnelRunner& runner, Clock& clock, Sleeper& sleeper,
                             TunnelPeerGate::PeerReader readPeer, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      runner_(runner),
      clock_(clock),
      sleeper_(sleeper),
      gate_(settings_.clientExecutable, std::move(readPeer)),
      layout_(settings_.stateFolder),
      configurations_(layout_),
      refused_(std::make_unique<RefusedPeers>(sleeper_, settings_.limits.frameTime, settings_.maxRefusedHeld,
                                              settings_.maxRefusedHeldPerUser)) {
    // Start sequences grow across restarts of the program too: a stop that an
    // application kept from before a restart never matches a newer start.
    lastSequence_ = static_cast<std::uint64_t>(std::max<std::int64_t>(0, unixMilliseconds(clock_.now()))) * 1000;
    connect(&runner_, &TunnelRunner::statusChanged, this, &TunnelService::onRunnerStatusChanged);
    connect(&runner_, &TunnelRunner::healthNotice, this, &TunnelService::publishNotice);
}

TunnelService::~TunnelService() = default;

std::size_t TunnelService::refusedCount() const {
    return refused_->count();
}

std::filesystem::path TunnelService::managementSocket() const {
    return settings_.runFolder / TunnelProtocol::managementSocketName;
}

std::filesystem::path TunnelService::configurationSocket() const {
    return settings_.runFolder / TunnelProtocol::configurationSocketName;
}

void TunnelService::start() {
    if (::mkdir(settings_.runFolder.c_str(), 0755) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + settings_.runFolder.string() + ": " + std::strerror(errno));
    }
    if (auto problem = TunnelSocketSecurity::checkFolder(settings_.runFolder, ::geteuid())) {
        throw std::runtime_error(*problem + ": " + settings_.runFolder.string());
    }
    if (auto problem = layout_.prepareUserFolder(::geteuid())) throw std::runtime_error(*problem);
    const QByteArray busy = refusalFrame(TunnelPeerGate::Refusal::Code::Unidentified, Text::tooManyConnections);
    auto open = [this, &busy](const std::filesystem::path& path, bool management) {
        auto* listener = new TunnelListener(path, busy, sleeper_, this);
        connect(listener, &TunnelListener::accepted, this,
                [this, management](int descriptor) { accept(descriptor, management); });
        listener->listen();
        return listener;
    };
    management_ = open(managementSocket(), true);
    configuration_ = open(configurationSocket(), false);
    qCInfo(tunnelServiceCategory()).noquote() << QStringLiteral("隧道服务已启动：%1").arg(text(settings_.runFolder.string()));
}

void TunnelService::accept(int descriptor, bool management) {
    const TunnelPeerGate::Verdict verdict = gate_.admit(descriptor);
    std::optional<TunnelPeerGate::Refusal> refusal;
    if (const auto* refused = std::get_if<TunnelPeerGate::Refusal>(&verdict)) refusal = *refused;
    uid_t uid = 0;
    if (const auto* peer = std::get_if<TunnelPeer>(&verdict)) {
        uid = peer->uid;
        std::size_t same = 0;
        for (const auto& [raw, guard] : connections_) {
            if (guard && guard->uid == uid) ++same;
        }
        if (shuttingDown_) {
            refusal = TunnelPeerGate::Refusal{TunnelPeerGate::Refusal::Code::Unidentified, Text::shuttingDown};
        } else if (same >= settings_.maxConnectionsPerUser || connections_.size() >= settings_.maxConnections) {
            refusal = TunnelPeerGate::Refusal{TunnelPeerGate::Refusal::Code::Unidentified, Text::tooManyConnections};
        }
    }
    if (refusal) {
        qCWarning(tunnelServiceCategory()).noquote() << QStringLiteral("拒绝连接：%1").arg(text(refusal->text));
        refused_->refuse(descriptor, refusalFrame(refusal->code, refusal->text));
        return;
    }
    auto* socket = new QLocalSocket();
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCWarning(tunnelServiceCategory()).noquote() << QStringLiteral("无法接管连接：%1").arg(socket->errorString());
        delete socket;
        ::close(descriptor);
        return;
    }
    auto* channel = new TunnelFrameChannel(socket, sleeper_, settings_.limits);
    auto* connection = new Connection(channel, uid, management, this);
    connections_.emplace(connection, QPointer<Connection>(connection));
    connect(channel, &TunnelFrameChannel::received, connection,
            [this, connection](const QCborMap& message) { onMessage(connection, message); });
    connect(channel, &TunnelFrameChannel::closed, connection, [this, connection](const QString& reason) {
        qCDebug(tunnelServiceCategory()).noquote() << QStringLiteral("连接已结束：%1").arg(reason);
        connections_.erase(connection);
        connection->deleteLater();
    });
    channel->start();
}

void TunnelService::onMessage(Connection* connection, const QCborMap& message) {
    const auto header = TunnelProtocol::requestHeader(message);
    if (!header) {
        connection->channel->close(QStringLiteral("请求格式不对"));
        return;
    }
    if (connection->inFlight >= settings_.maxRequestsInFlight) {
        sendReply(*connection->channel, {header->id, TunnelReply::Failure{Code::busy, Text::tooManyRequests}});
        return;
    }
    ++connection->inFlight;
    (void)handle(QPointer<Connection>(connection), header->id, header->op, message);
}

QCoro::Task<void> TunnelService::handle(QPointer<Connection> connection, std::int64_t id, std::string op,
                                        QCborMap message) {
    const auto alive = lifetime_.watch();
    const uid_t owner = connection->uid;
    const bool management = connection->management;
    TunnelReply reply{.id = id, .outcome = QCborMap{}};
    try {
        reply.outcome =
            management ? co_await manage(connection, owner, message) : configure(*connection, owner, op, message);
    } catch (const TunnelRequestError& error) {
        reply.outcome = TunnelReply::Failure{error.code(), error.message()};
    } catch (const std::exception& error) {
        qCCritical(tunnelServiceCategory()).noquote()
            << QStringLiteral("请求 %1 失败：%2")
                   .arg(text(op.substr(0, TunnelProtocol::shownOperationBytes)), QString::fromUtf8(error.what()));
        reply.outcome = TunnelReply::Failure{Code::internal, Text::internalError};
    }
    if (!alive || !connection) co_return;
    --connection->inFlight;
    sendReply(*connection->channel, std::move(reply));
    if (!management && !connection->handshaken) connection->channel->close(QStringLiteral("未先握手"), true);
}

QCoro::Task<QCborMap> TunnelService::manage(QPointer<Connection> connection, uid_t owner, const QCborMap& message) {
    Request request = Request::fromCbor(message);
    co_return co_await std::visit(
        [this, connection, owner](auto& kind) { return reply(connection, owner, std::move(kind)); }, request.value);
}

template <class Kind>
QCoro::Task<QCborMap> TunnelService::reply(QPointer<Connection> connection, uid_t owner, Kind request) {
    if constexpr (std::is_same_v<Kind, Request::Message>) {
        co_return Kind::encodeReply(co_await relay(owner, std::move(request)));
    } else {
        co_return Kind::encodeReply(answer(connection.data(), owner, request));
    }
}

TunnelManagementRequest::LoadAll::Reply TunnelService::answer(Connection*, uid_t owner, const Request::LoadAll&) {
    return configurations_.load(owner);
}

TunnelManagementRequest::Save::Reply TunnelService::answer(Connection*, uid_t owner, const Request::Save& request) {
    try {
        return configurations_.save(owner, request.configuration);
    } catch (const TunnelConfigurationStoreError& error) {
        throw storeRefusal(error);
    }
}

TunnelManagementRequest::Remove::Reply TunnelService::answer(Connection*, uid_t owner, const Request::Remove& request) {
    const std::string& identifier = request.identifier;
    // A configuration that goes away takes its running tunnel with it.
    if (current_ && current_->owner == owner && current_->configurationId == identifier) {
        stopTunnel(owner, identifier, std::nullopt);
    }
    bool removed = false;
    try {
        removed = configurations_.remove(owner, identifier);
    } catch (const TunnelConfigurationStoreError& error) {
        throw storeRefusal(error);
    }
    if (removed) {
        lastErrors_.erase({owner, identifier});
        publish(owner, identifier);
    }
    return removed;
}

TunnelManagementRequest::Start::Reply TunnelService::answer(Connection*, uid_t owner, const Request::Start& request) {
    return startTunnel(owner, request);
}

TunnelManagementRequest::Stop::Reply TunnelService::answer(Connection*, uid_t owner, const Request::Stop& request) {
    return stopTunnel(owner, request.identifier, request.startSequence);
}

TunnelManagementRequest::Status::Reply TunnelService::answer(Connection*, uid_t owner, const Request::Status& request) {
    return statusOf(owner, request.identifier);
}

TunnelManagementRequest::LastDisconnectError::Reply TunnelService::answer(Connection*, uid_t owner,
                                                                          const Request::LastDisconnectError& request) {
    const std::string& identifier = request.identifier;
    // A removed configuration's reason went with it.
    if (runnerHolds(owner, identifier) && configurations_.find(owner, identifier)) {
        return runner_.lastDisconnectError();
    }
    if (auto it = lastErrors_.find({owner, identifier}); it != lastErrors_.end()) return it->second;
    return std::nullopt;
}

TunnelManagementRequest::Subscribe::Reply TunnelService::answer(Connection* connection, uid_t,
                                                                const Request::Subscribe&) {
    if (connection) connection->subscribed = true;
    return {};
}

QCoro::Task<TunnelManagementRequest::Message::Reply> TunnelService::relay(uid_t owner, Request::Message request) {
    // Only the owner's own running tunnel hears its messages.
    if (!runnerHolds(owner, request.identifier) || !active(runner_.status()) ||
        runner_.status() == Status::Disconnecting) {
        co_return std::nullopt;
    }
    const auto alive = lifetime_.watch();
    std::optional<Bytes> reply = co_await runner_.handleMessage(std::move(request.data));
    if (!alive) co_return std::nullopt;
    co_return reply;
}

QCborMap TunnelService::configure(Connection& connection, uid_t owner, const std::string& op, const QCborMap& message) {
    // The handshake comes first, whatever else is asked.
    if (op != ConfigRequest::Handshake::op && !connection.handshaken) {
        throw TunnelRequestError(Code::invalidRequest, Text::handshakeFirst);
    }
    const ConfigRequest request = ConfigRequest::fromCbor(message);
    return std::visit(
        [&](const auto& kind) { return std::decay_t<decltype(kind)>::encodeReply(answer(connection, owner, kind)); },
        request.value);
}

TunnelConfigRequest::Handshake::Reply TunnelService::answer(Connection& connection, uid_t,
                                                            const ConfigRequest::Handshake&) {
    connection.handshaken = true;
    return settings_.version;
}

TunnelConfigRequest::Store::Reply TunnelService::answer(Connection&, uid_t owner, const ConfigRequest::Store& request) {
    TunnelConfigService* service = configService(owner);
    if (!service) return Text::stateFolderUnavailable;
    return service->store(request.payload);
}

TunnelConfigRequest::Clear::Reply TunnelService::answer(Connection&, uid_t owner, const ConfigRequest::Clear&) {
    TunnelConfigService* service = configService(owner);
    return service && service->clear();
}

TunnelConfigService* TunnelService::configService(uid_t owner) {
    if (auto problem = layout_.prepareUserFolder(owner)) {
        qCCritical(tunnelServiceCategory()).noquote() << text("状态目录不可用：" + *problem);
        return nullptr;
    }
    return &storesOf(owner).service;
}

TunnelService::UserStores& TunnelService::storesOf(uid_t owner) {
    auto& stores = stores_[owner];
    if (!stores) stores = std::make_unique<UserStores>(layout_, owner, settings_.version);
    return *stores;
}

std::uint64_t TunnelService::startTunnel(uid_t owner, const Request::Start& request) {
    const std::string& identifier = request.identifier;
    const auto configuration = configurations_.find(owner, identifier);
    if (!configuration) throw TunnelRequestError(Code::notFound, Text::configurationMissing);
    if (!configuration->enabled) throw TunnelRequestError(Code::disabled, Text::configurationDisabled);
    if (shuttingDown_) throw TunnelRequestError(Code::busy, Text::shuttingDown);
    if (current_ && current_->owner != owner && hostBusy()) {
        qCWarning(tunnelServiceCategory()).noquote()
            << QStringLiteral("用户 %1 的启动被拒绝：用户 %2 的隧道正在使用").arg(owner).arg(current_->owner);
        throw TunnelRequestError(Code::busy, Text::hostTaken);
    }
    const std::uint64_t sequence = ++lastSequence_;
    current_ = CurrentStart{owner, identifier, sequence};
    cutShortStartInProgress();
    TunnelStartRequest start{.owner = owner,
                             .configurationId = identifier,
                             .options = request.options,
                             .providerConfiguration = configuration->protocolConfiguration.providerConfiguration,
                             .startSequence = sequence};
    ++runnerOperations_;
    runnerGate_.enqueue([this, start] { return runStart(start); });
    qCInfo(tunnelServiceCategory()).noquote()
        << QStringLiteral("用户 %1 启动隧道：配置 %2，序号 %3").arg(owner).arg(text(identifier)).arg(sequence);
    publish(owner, identifier);
    return sequence;
}

bool TunnelService::stopTunnel(uid_t owner, const std::optional<std::string>& identifier,
                               const std::optional<std::uint64_t>& sequence) {
    // Only the owner's own current start can be stopped; a stop that names an
    // older start (superseded) or another configuration leaves the tunnel alone.
    if (!current_ || current_->owner != owner) return false;
    if (sequence && *sequence != current_->sequence) {
        qCInfo(tunnelServiceCategory()).noquote()
            << QStringLiteral("忽略过时的停止请求：序号 %1，当前 %2").arg(*sequence).arg(current_->sequence);
        return false;
    }
    if (identifier && *identifier != current_->configurationId) return false;
    qCInfo(tunnelServiceCategory()).noquote() << QStringLiteral("用户 %1 停止隧道：序号 %2").arg(owner).arg(current_->sequence);
    current_.reset();
    cutShortStartInProgress();
    ++runnerOperations_;
    runnerGate_.enqueue([this] { return runStop(); });
    return true;
}

void TunnelService::cutShortStartInProgress() {
    // A start still connecting has been superseded or stopped: its result
    // would be torn down anyway, and what comes next should not wait out its
    // probe's time limits behind it.
    if (runner_.status() == TunnelConnectionStatus::Connecting) runner_.shutdown();
}

QCoro::Task<void> TunnelService::runStart(TunnelStartRequest request) {
    try {
        // Superseded or stopped while it waited its turn: never started.
        if (current_ && current_->sequence == request.startSequence) {
            if (active(runner_.status())) co_await runner_.stop();
            if (current_ && current_->sequence == request.startSequence) co_await runner_.start(request);
        }
    } catch (const std::exception& error) {
        qCCritical(tunnelServiceCategory()).noquote()
            << QStringLiteral("隧道启动失败：%1").arg(QString::fromUtf8(error.what()));
    }
    --runnerOperations_;
    publish(request.owner, request.configurationId);
}

QCoro::Task<void> TunnelService::runStop() {
    try {
        co_await runner_.stop();
    } catch (const std::exception& error) {
        qCCritical(tunnelServiceCategory()).noquote()
            << QStringLiteral("隧道停止失败：%1").arg(QString::fromUtf8(error.what()));
    }
    --runnerOperations_;
    if (auto start = runner_.currentStart()) publish(start->owner, start->configurationId);
}

bool TunnelService::runnerHolds(uid_t owner, const std::string& identifier) const {
    const auto start = runner_.currentStart();
    return start && start->owner == owner && start->configurationId == identifier;
}

bool TunnelService::hostBusy() const {
    return runnerOperations_ > 0 || active(runner_.status());
}

TunnelStatus TunnelService::statusOf(uid_t owner, const std::string& identifier) const {
    const bool pending = current_ && current_->owner == owner && current_->configurationId == identifier;
    const auto start = runner_.currentStart();
    if (pending && (!start || start->startSequence != current_->sequence)) {
        // Accepted, waiting for its turn.
        return {.status = Status::Connecting, .startSequence = current_->sequence};
    }
    if (runnerHolds(owner, identifier)) {
        const Status status = runner_.status();
        // The runner keeps its last start after the tunnel is down; a
        // configuration removed since is gone, not disconnected.
        if (!active(status) && !configurations_.find(owner, identifier)) return {Status::Invalid, std::nullopt};
        // A start that ended says why at once, so its owner need not wait to ask.
        return {.status = status,
                .connectedDate = status == Status::Connected ? runner_.connectedDate() : std::nullopt,
                .startSequence = start->startSequence,
                .disconnectError = active(status) ? std::nullopt : runner_.lastDisconnectError()};
    }
    return {configurations_.find(owner, identifier) ? Status::Disconnected : Status::Invalid, std::nullopt};
}

void TunnelService::publish(uid_t owner, const std::string& identifier) {
    bool anyone = false;
    for (const auto& [raw, connection] : connections_)
        anyone = anyone || (connection && connection->subscribed && connection->uid == owner);
    if (!anyone) return;
    sendToSubscribers(owner, encoded({TunnelStatusEvent{identifier, statusOf(owner, identifier)}}));
}

void TunnelService::publishNotice(const std::string& identifier, const TunnelHealthNotice& notice) {
    // The notice belongs to the owner of the tunnel it is about, and to nobody else.
    const auto start = runner_.currentStart();
    if (!start) return;
    sendToSubscribers(start->owner,
                      encoded({TunnelNoticeEvent{start->configurationId, identifier, notice.title, notice.body}}));
}

void TunnelService::sendToSubscribers(uid_t owner, const QCborMap& event) {
    // Copies: sending may close a stuck connection, which changes the map.
    std::vector<QPointer<Connection>> targets;
    for (const auto& [raw, connection] : connections_) {
        if (connection && connection->subscribed && connection->uid == owner) targets.push_back(connection);
    }
    for (const auto& connection : targets) {
        if (connection) connection->channel->send(event);
    }
}

void TunnelService::onRunnerStatusChanged() {
    const auto start = runner_.currentStart();
    if (!start) return;
    const Status status = runner_.status();
    if (status == Status::Disconnected || status == Status::Invalid) {
        const std::pair<uid_t, std::string> key{start->owner, start->configurationId};
        if (auto error = runner_.lastDisconnectError()) {
            lastErrors_[key] = *error;
        } else {
            lastErrors_.erase(key);
        }
    }
    publish(start->owner, start->configurationId);
}

QCoro::Task<void> TunnelService::shutdown() {
    if (shuttingDown_) co_return;
    shuttingDown_ = true;
    for (TunnelListener* listener : {management_, configuration_}) {
        if (listener) listener->close();
    }
    if (current_ || active(runner_.status())) {
        current_.reset();
        ++runnerOperations_;
        runnerGate_.enqueue([this] { return runStop(); });
    }
    co_await runnerGate_.drain();
    std::vector<QPointer<Connection>> open;
    for (const auto& [raw, connection] : connections_) open.push_back(connection);
    for (const auto& connection : open) {
        if (connection) connection->channel->close(QString::fromUtf8(Text::shuttingDown), true);
    }
    qCInfo(tunnelServiceCategory()).noquote() << "隧道服务已停止";
}

}  // namespace qiv
