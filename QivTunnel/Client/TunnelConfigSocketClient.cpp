#include "QivTunnel/Client/TunnelConfigSocketClient.h"

#include "CoreKit/Async/WithTimeout.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Client/TunnelClientConnection.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Op = TunnelProtocol::Op;

}  // namespace

TunnelConfigSocketClient::TunnelConfigSocketClient(Settings settings, Sleeper& sleeper)
    : settings_(std::move(settings)), sleeper_(sleeper) {}

QCoro::Task<QCborMap> TunnelConfigSocketClient::exchangeOnce(Settings settings, Sleeper& sleeper, const char* op,
                                                             QCborMap fields, CancelToken token) {
    auto connection =
        co_await TunnelClientConnection::open({.socket = settings.runFolder / TunnelProtocol::configurationSocketName,
                                               .serverUid = settings.serverUid,
                                               .connectTimeout = settings.timeout},
                                              sleeper);
    token.throwIfCancelled();
    const QCborMap hello = co_await connection->call(Op::handshake, {}, settings.timeout);
    token.throwIfCancelled();
    qCInfo(Log::vpn()).noquote()
        << QStringLiteral("配置服务握手成功：隧道程序 %1").arg(hello.value(TunnelWire::key("version")).toString());
    if (op == std::string_view(Op::handshake)) co_return hello;
    co_return co_await connection->call(op, std::move(fields), settings.timeout);
}

QCoro::Task<QCborMap> TunnelConfigSocketClient::exchange(const char* op, QCborMap fields) {
    try {
        co_return co_await withTimeout<QCborMap>(
            sleeper_, settings_.timeout, [settings = settings_, &sleeper = sleeper_, op, fields](CancelToken token) {
                return exchangeOnce(settings, sleeper, op, fields, std::move(token));
            });
    } catch (const TimeoutError&) {
        throw TunnelClientError(TunnelClientError::Kind::TimedOut, "", "隧道程序没有及时响应");
    }
}

QCoro::Task<std::string> TunnelConfigSocketClient::handshake() {
    const QCborMap result = co_await exchange(Op::handshake, {});
    co_return result.value(TunnelWire::key("version")).toString().toStdString();
}

QCoro::Task<std::optional<std::string>> TunnelConfigSocketClient::storeConfiguration(Bytes payload) {
    const QCborMap result =
        co_await exchange(Op::store, QCborMap{{TunnelWire::key("payload"), TunnelWire::fromBytes(payload)}});
    const QCborValue refusal = result.value(TunnelWire::key("refusal"));
    if (refusal.isString()) co_return refusal.toString().toStdString();
    co_return std::nullopt;
}

QCoro::Task<bool> TunnelConfigSocketClient::clearConfiguration() {
    const QCborMap result = co_await exchange(Op::clear, {});
    co_return result.value(TunnelWire::key("cleared")).toBool();
}

}  // namespace qiv
