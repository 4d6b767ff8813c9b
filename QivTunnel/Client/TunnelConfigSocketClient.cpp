#include "QivTunnel/Client/TunnelConfigSocketClient.h"

#include "CoreKit/Async/WithTimeout.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Client/TunnelClientConnection.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

using Request = TunnelConfigRequest;

// The reply as its request's Reply; one that does not read is an Unavailable TunnelClientError.
template <class Kind>
typename Kind::Reply read(const QCborMap& result) {
    try {
        return Kind::decodeReply(result);
    } catch (const TunnelWireError& error) {
        throw TunnelClientError(TunnelClientError::Kind::Unavailable, "",
                                std::string("隧道程序的回答格式不对：") + error.what());
    }
}

}  // namespace

TunnelConfigSocketClient::TunnelConfigSocketClient(Settings settings, Sleeper& sleeper)
    : settings_(std::move(settings)), sleeper_(sleeper) {}

QCoro::Task<QCborMap> TunnelConfigSocketClient::exchangeOnce(Settings settings, Sleeper& sleeper,
                                                             TunnelConfigRequest request, CancelToken token) {
    auto connection =
        co_await TunnelClientConnection::open({.socket = settings.runFolder / TunnelProtocol::configurationSocketName,
                                               .serverUid = settings.serverUid,
                                               .connectTimeout = settings.timeout},
                                              sleeper);
    token.throwIfCancelled();
    const QCborMap hello = co_await connection->call(Request{Request::Handshake{}}, settings.timeout);
    token.throwIfCancelled();
    qCInfo(Log::vpn()).noquote()
        << QStringLiteral("配置服务握手成功：隧道程序 %1").arg(QString::fromStdString(read<Request::Handshake>(hello)));
    if (std::holds_alternative<Request::Handshake>(request.value)) co_return hello;
    co_return co_await connection->call(request, settings.timeout);
}

QCoro::Task<QCborMap> TunnelConfigSocketClient::exchange(TunnelConfigRequest request) {
    try {
        co_return co_await withTimeout<QCborMap>(
            sleeper_, settings_.timeout,
            [settings = settings_, &sleeper = sleeper_, request = std::move(request)](CancelToken token) {
                return exchangeOnce(settings, sleeper, request, std::move(token));
            });
    } catch (const TimeoutError&) {
        throw TunnelClientError(TunnelClientError::Kind::TimedOut, "", "隧道程序没有及时响应");
    }
}

QCoro::Task<std::string> TunnelConfigSocketClient::handshake() {
    co_return read<Request::Handshake>(co_await exchange({Request::Handshake{}}));
}

QCoro::Task<std::optional<std::string>> TunnelConfigSocketClient::storeConfiguration(Bytes payload) {
    co_return read<Request::Store>(co_await exchange({Request::Store{std::move(payload)}}));
}

QCoro::Task<bool> TunnelConfigSocketClient::clearConfiguration() {
    co_return read<Request::Clear>(co_await exchange({Request::Clear{}}));
}

}  // namespace qiv
