#include "QivTunnel/Client/TunnelServiceClient.h"

#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

#include <QtCore/QCborArray>
#include <QtCore/QPointer>

namespace qiv {
namespace {

namespace Op = TunnelProtocol::Op;

QCborMap withIdentifier(const std::string& identifier, QCborMap fields = {}) {
    fields.insert(TunnelWire::key("identifier"), TunnelWire::fromText(identifier));
    return fields;
}

TunnelClientError badReply(const std::exception& error) {
    return TunnelClientError(TunnelClientError::Kind::Unavailable, "",
                             std::string("VPN 服务的回答格式不对：") + error.what());
}

TunnelStatusReport reportOf(const std::string& identifier, const QCborMap& map) {
    TunnelStatusReport report;
    report.identifier = identifier;
    report.status = TunnelConnectFlow::statusFromNumber(TunnelWire::integer(map, "status"));
    if (auto connected = TunnelWire::optionalInteger(map, "connectedDate")) {
        report.connectedDate = dateFromUnixMilliseconds(*connected);
    }
    return report;
}

}  // namespace

TunnelServiceClient::TunnelServiceClient(Settings settings, Sleeper& sleeper, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), sleeper_(sleeper) {}

TunnelServiceClient::~TunnelServiceClient() {
    *alive_ = false;
    subscribed_ = false;
    lifetime_.cancel();
    // Its closing must not call back into a client being destroyed.
    if (connection_) connection_->disconnect(this);
}

QCoro::Task<TunnelClientConnection*> TunnelServiceClient::connection() {
    if (!connection_ || !connection_->isOpen()) {
        QPointer<TunnelServiceClient> self(this);
        co_await opening_.run([this]() -> QCoro::Task<void> {
            return [](TunnelServiceClient* client, Settings settings) -> QCoro::Task<void> {
                QPointer<TunnelServiceClient> guard(client);
                auto opened = co_await TunnelClientConnection::open(
                    {.socket = settings.runFolder / TunnelProtocol::managementSocketName,
                     .serverUid = settings.serverUid},
                    client->sleeper_);
                if (!guard) co_return;
                client->connection_ = std::move(opened);
                connect(client->connection_.get(), &TunnelClientConnection::eventReceived, client,
                        &TunnelServiceClient::onEvent);
                connect(client->connection_.get(), &TunnelClientConnection::closed, client,
                        &TunnelServiceClient::onClosed);
            }(this, settings_);
        });
        if (!self || !connection_) throw TunnelClientError(TunnelClientError::Kind::Unavailable, "", "客户端已关闭");
    }
    co_return connection_.get();
}

QCoro::Task<QCborMap> TunnelServiceClient::call(const char* op, QCborMap fields, std::optional<Nanoseconds> timeout) {
    TunnelClientConnection* open = co_await connection();
    co_return co_await open->call(op, std::move(fields), timeout.value_or(settings_.callTimeout));
}

QCoro::Task<std::vector<TunnelVPNConfiguration>> TunnelServiceClient::loadAll() {
    const QCborMap result = co_await call(Op::loadAll, {});
    std::vector<TunnelVPNConfiguration> list;
    try {
        for (const QCborValue& entry : result.value(TunnelWire::key("configurations")).toArray()) {
            list.push_back(TunnelVPNConfiguration::fromCbor(entry.toMap()));
        }
    } catch (const TunnelWireError& error) {
        throw badReply(error);
    }
    co_return list;
}

QCoro::Task<TunnelVPNConfiguration> TunnelServiceClient::save(TunnelVPNConfiguration configuration) {
    QCborMap fields;
    fields.insert(TunnelWire::key("configuration"), configuration.toCbor());
    const QCborMap result = co_await call(Op::save, fields);
    try {
        co_return TunnelVPNConfiguration::fromCbor(TunnelWire::map(result, "configuration"));
    } catch (const TunnelWireError& error) {
        throw badReply(error);
    }
}

QCoro::Task<bool> TunnelServiceClient::remove(std::string identifier) {
    const QCborMap result = co_await call(Op::remove, withIdentifier(identifier));
    co_return result.value(TunnelWire::key("removed")).toBool();
}

QCoro::Task<std::uint64_t> TunnelServiceClient::start(std::string identifier,
                                                      std::optional<TunnelStartOptions> options) {
    QCborMap fields = withIdentifier(identifier);
    if (options) fields.insert(TunnelWire::key("options"), TunnelProtocol::encodeStartOptions(*options));
    const QCborMap result = co_await call(Op::start, fields);
    const QCborValue sequence = result.value(TunnelWire::key("startSequence"));
    if (!sequence.isInteger() || sequence.toInteger() <= 0) {
        throw TunnelClientError(TunnelClientError::Kind::Unavailable, "", "VPN 服务的回答格式不对");
    }
    co_return static_cast<std::uint64_t>(sequence.toInteger());
}

QCoro::Task<bool> TunnelServiceClient::stop(std::optional<std::string> identifier,
                                            std::optional<std::uint64_t> startSequence) {
    QCborMap fields = identifier ? withIdentifier(*identifier) : QCborMap{};
    if (startSequence) fields.insert(TunnelWire::key("startSequence"), static_cast<qint64>(*startSequence));
    const QCborMap result = co_await call(Op::stop, fields);
    co_return result.value(TunnelWire::key("stopped")).toBool();
}

QCoro::Task<TunnelStatusReport> TunnelServiceClient::status(std::string identifier) {
    const QCborMap result = co_await call(Op::status, withIdentifier(identifier));
    try {
        co_return reportOf(identifier, result);
    } catch (const TunnelWireError& error) {
        throw badReply(error);
    }
}

QCoro::Task<std::optional<Bytes>> TunnelServiceClient::sendMessage(std::string identifier, Bytes message,
                                                                   Nanoseconds timeout) {
    try {
        const QCborMap result = co_await call(
            Op::message, withIdentifier(identifier, {{TunnelWire::key("data"), TunnelWire::fromBytes(message)}}),
            timeout);
        co_return TunnelWire::optionalBytes(result, "reply");
    } catch (const std::exception& error) {
        qCDebug(Log::vpn()).noquote() << QStringLiteral("隧道消息没有回答：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TunnelSystemError>> TunnelServiceClient::lastDisconnectError(std::string identifier) {
    try {
        const QCborMap result = co_await call(Op::lastDisconnectError, withIdentifier(identifier));
        if (auto error = TunnelWire::optionalMap(result, "error")) co_return TunnelProtocol::decodeError(*error);
    } catch (const std::exception& error) {
        qCWarning(Log::vpn()).noquote() << QStringLiteral("读取断开原因失败：%1").arg(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> TunnelServiceClient::subscribe() {
    subscribed_ = true;
    co_await call(Op::subscribe, {});
}

void TunnelServiceClient::unsubscribe() {
    subscribed_ = false;
    // Events stop with the connection; the next call opens a fresh one.
    if (connection_) connection_->close();
}

void TunnelServiceClient::onEvent(const QCborMap& message) {
    if (!subscribed_) return;
    if (message.value(TunnelWire::key("event")).toString() != QStringLiteral("status")) return;
    try {
        Q_EMIT statusChanged(reportOf(TunnelWire::text(message, "identifier"), message));
    } catch (const TunnelWireError& error) {
        qCWarning(Log::vpn()).noquote()
            << QStringLiteral("忽略格式不对的状态通知：%1").arg(QString::fromUtf8(error.what()));
    }
}

void TunnelServiceClient::onClosed() {
    if (!subscribed_) return;
    Q_EMIT statusStreamInterrupted();
    if (!resubscribing_) (void)keepSubscribed();
}

QCoro::Task<void> TunnelServiceClient::keepSubscribed() {
    resubscribing_ = true;
    std::shared_ptr<bool> alive = alive_;
    const CancelToken lifetime = lifetime_.token();
    while (*alive && subscribed_) {
        co_await sleeper_.sleepQuietly(settings_.resubscribeDelay, lifetime);
        if (!*alive || !subscribed_) co_return;
        try {
            co_await call(Op::subscribe, {});
            if (!*alive) co_return;
            resubscribing_ = false;
            Q_EMIT statusStreamRestored();
            co_return;
        } catch (const TunnelClientError&) {
            // The program is not back yet; try again after the delay.
        }
    }
    if (*alive) resubscribing_ = false;
}

}  // namespace qiv
