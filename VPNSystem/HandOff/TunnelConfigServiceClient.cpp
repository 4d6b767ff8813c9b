#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"

#include "CoreKit/Async/Deadline.h"
#include "CoreKit/Log.h"

#include <chrono>
#include <exception>

namespace qiv {

TunnelConfigServiceClient::TunnelConfigServiceClient(TunnelConfigConnector connect,
                                                     std::optional<TunnelPeerRequirement> serverRequirement,
                                                     Sleeper& sleeper, Nanoseconds timeout)
    : connect_(std::move(connect)),
      serverRequirement_(std::move(serverRequirement)),
      sleeper_(sleeper),
      timeout_(timeout > Nanoseconds::zero() ? timeout : defaultTimeout) {}

std::string TunnelConfigServiceClient::timeoutText() const {
    return "配置服务调用超时（" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout_).count()) + " 秒）";
}

template <class Reply>
QCoro::Task<TunnelConfigServiceClient::Outcome<Reply>> TunnelConfigServiceClient::call(
    TunnelConfigConnectionScope scope, std::function<QCoro::Task<Reply>(TunnelConfigConnection&)> operation) {
    if (!serverRequirement_) co_return Outcome<Reply>{std::nullopt, unsignedText};
    std::shared_ptr<TunnelConfigConnection> connection;
    try {
        connection = connect_(scope, *serverRequirement_);
    } catch (const std::exception& error) {
        co_return Outcome<Reply>{std::nullopt, error.what()};
    }
    if (!connection) co_return Outcome<Reply>{std::nullopt, "无法建立配置服务连接"};

    OneShot<Outcome<Reply>> first(Outcome<Reply>{std::nullopt, timeoutText()});
    // Runs on its own and holds the connection, so an answer after the time limit
    // finds the shot decided and the connection still alive until it gives up.
    (void)[](std::shared_ptr<TunnelConfigConnection> conn,
             std::function<QCoro::Task<Reply>(TunnelConfigConnection&)> op, OneShot<Outcome<Reply>> shot)
        ->QCoro::Task<void> {
        try {
            const std::string version = co_await conn->handshake();
            qCInfo(Log::vpn()).noquote()
                << QStringLiteral("配置服务握手成功：隧道程序 %1").arg(QString::fromStdString(version));
            Reply reply = co_await op(*conn);
            shot.resolve(Outcome<Reply>{std::move(reply), {}});
        } catch (const std::exception& error) {
            shot.resolve(Outcome<Reply>{std::nullopt, error.what()});
        } catch (...) {
            shot.resolve(Outcome<Reply>{std::nullopt, "配置服务连接出错"});
        }
    }
    (connection, std::move(operation), first);
    auto outcome = co_await withDeadline(sleeper_, timeout_, first,
                                         Outcome<Reply>{std::nullopt, timeoutText()});
    connection->invalidate();
    co_return outcome;
}

QCoro::Task<TunnelConfigDeliveryResult> TunnelConfigServiceClient::store(Bytes payload) {
    std::string lastFailure;
    for (const auto scope : scopeOrder) {
        auto outcome = co_await call<std::optional<std::string>>(
            scope, [payload](TunnelConfigConnection& connection) { return connection.storeConfiguration(payload); });
        if (outcome.reply) {
            if (*outcome.reply) co_return TunnelConfigDeliveryResult::refused(**outcome.reply);
            co_return TunnelConfigDeliveryResult::stored();
        }
        lastFailure = std::move(outcome.failure);
    }
    co_return TunnelConfigDeliveryResult::unavailable(lastFailure);
}

QCoro::Task<bool> TunnelConfigServiceClient::clear() {
    for (const auto scope : scopeOrder) {
        auto outcome = co_await call<bool>(
            scope, [](TunnelConfigConnection& connection) { return connection.clearConfiguration(); });
        if (outcome.reply) co_return *outcome.reply;
    }
    co_return false;
}

}  // namespace qiv
