#include "QivTunnel/Client/TunnelServiceClient.h"

#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

using TunnelServiceClientRequest = TunnelManagementRequest;

TunnelClientError badReply(const std::exception& error) {
    return TunnelClientError(TunnelClientError::Kind::Unavailable, "",
                             std::string("VPN 服务的回答格式不对：") + error.what());
}

}  // namespace

TunnelServiceClient::TunnelServiceClient(Settings settings, Sleeper& sleeper, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), sleeper_(sleeper) {}

TunnelServiceClient::~TunnelServiceClient() {
    lifetime_.end();
    subscribed_ = false;
    ending_.cancel();
    // Its closing must not call back into a client being destroyed.
    if (connection_) connection_->disconnect(this);
}

QCoro::Task<TunnelClientConnection*> TunnelServiceClient::connection() {
    if (!connection_ || !connection_->isOpen()) {
        const auto alive = lifetime_.watch();
        co_await opening_.run([this]() -> QCoro::Task<void> {
            return [](TunnelServiceClient* client, Settings settings, LifetimeGuard::Watch alive) -> QCoro::Task<void> {
                auto opened = co_await TunnelClientConnection::open(
                    {.socket = settings.runFolder / TunnelProtocol::managementSocketName,
                     .serverUid = settings.serverUid},
                    client->sleeper_);
                if (!alive) co_return;
                client->connection_ = std::move(opened);
                connect(client->connection_.get(), &TunnelClientConnection::statusEventReceived, client,
                        &TunnelServiceClient::onEvent);
                connect(client->connection_.get(), &TunnelClientConnection::noticeEventReceived, client,
                        [client](const TunnelNoticeEvent& event) {
                            if (client->subscribed_) Q_EMIT client->noticeReceived(event);
                        });
                connect(client->connection_.get(), &TunnelClientConnection::closed, client,
                        &TunnelServiceClient::onClosed);
            }(this, settings_, lifetime_.watch());
        });
        if (!alive || !connection_) throw TunnelClientError(TunnelClientError::Kind::Unavailable, "", "客户端已关闭");
    }
    co_return connection_.get();
}

template <class Kind>
QCoro::Task<typename Kind::Reply> TunnelServiceClient::call(Kind request, std::optional<Nanoseconds> timeout) {
    TunnelClientConnection* open = co_await connection();
    const QCborMap result =
        co_await open->call(TunnelServiceClientRequest{std::move(request)}, timeout.value_or(settings_.callTimeout));
    try {
        co_return Kind::decodeReply(result);
    } catch (const TunnelWireError& error) {
        throw badReply(error);
    }
}

QCoro::Task<std::vector<TunnelVPNConfiguration>> TunnelServiceClient::loadAll() {
    co_return co_await call(TunnelServiceClientRequest::LoadAll{});
}

QCoro::Task<TunnelVPNConfiguration> TunnelServiceClient::save(TunnelVPNConfiguration configuration) {
    co_return co_await call(TunnelServiceClientRequest::Save{std::move(configuration)});
}

QCoro::Task<bool> TunnelServiceClient::remove(std::string identifier) {
    co_return co_await call(TunnelServiceClientRequest::Remove{std::move(identifier)});
}

QCoro::Task<std::uint64_t> TunnelServiceClient::start(std::string identifier,
                                                      std::optional<TunnelStartOptions> options) {
    co_return co_await call(TunnelServiceClientRequest::Start{std::move(identifier), std::move(options)});
}

QCoro::Task<bool> TunnelServiceClient::stop(std::optional<std::string> identifier,
                                            std::optional<std::uint64_t> startSequence) {
    co_return co_await call(TunnelServiceClientRequest::Stop{std::move(identifier), startSequence});
}

QCoro::Task<TunnelStatus> TunnelServiceClient::status(std::string identifier) {
    co_return co_await call(TunnelServiceClientRequest::Status{std::move(identifier)});
}

QCoro::Task<std::optional<Bytes>> TunnelServiceClient::sendMessage(std::string identifier, Bytes message,
                                                                   Nanoseconds timeout) {
    try {
        co_return co_await call(TunnelServiceClientRequest::Message{std::move(identifier), std::move(message)},
                                timeout);
    } catch (const std::exception& error) {
        qCDebug(Log::vpn()).noquote() << QStringLiteral("隧道消息没有回答：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TunnelSystemError>> TunnelServiceClient::lastDisconnectError(std::string identifier) {
    try {
        co_return co_await call(TunnelServiceClientRequest::LastDisconnectError{std::move(identifier)});
    } catch (const std::exception& error) {
        qCWarning(Log::vpn()).noquote() << QStringLiteral("读取断开原因失败：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> TunnelServiceClient::subscribe() {
    subscribed_ = true;
    co_await call(TunnelServiceClientRequest::Subscribe{});
}

void TunnelServiceClient::unsubscribe() {
    subscribed_ = false;
    // Events stop with the connection; the next call opens a fresh one.
    if (connection_) connection_->close();
}

void TunnelServiceClient::onEvent(const TunnelStatusEvent& event) {
    if (subscribed_) Q_EMIT statusChanged(event);
}

void TunnelServiceClient::onClosed() {
    if (!subscribed_) return;
    Q_EMIT statusStreamInterrupted();
    if (!resubscribing_) (void)keepSubscribed();
}

QCoro::Task<void> TunnelServiceClient::keepSubscribed() {
    resubscribing_ = true;
    const auto alive = lifetime_.watch();
    const CancelToken ending = ending_.token();
    while (alive && subscribed_) {
        co_await sleeper_.sleepQuietly(settings_.resubscribeDelay, ending);
        if (!alive || !subscribed_) co_return;
        try {
            co_await call(TunnelServiceClientRequest::Subscribe{});
            if (!alive) co_return;
            resubscribing_ = false;
            Q_EMIT statusStreamRestored();
            co_return;
        } catch (const TunnelClientError&) {
            // The program is not back yet; try again after the delay.
        }
    }
    if (alive) resubscribing_ = false;
}

}  // namespace qiv
