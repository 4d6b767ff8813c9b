#include "VPNSystem/Program/TunnelProgramConfigConnector.h"

#include "CoreKit/Async/OneShot.h"

#include <stdexcept>

namespace qiv {

TunnelProgramConfigConnection::TunnelProgramConfigConnection(std::shared_ptr<TunnelConfigServiceProtocol> client,
                                                             std::string unavailableText)
    : client_(std::move(client)), unavailableText_(std::move(unavailableText)) {}

template <class Reply>
QCoro::Task<Reply> TunnelProgramConfigConnection::relay(
    std::function<QCoro::Task<Reply>(TunnelConfigServiceProtocol&)> call) {
    if (!client_) throw std::runtime_error(unavailableText_);
    OneShot<std::optional<Reply>> answer(std::nullopt);
    {
        std::lock_guard guard(lock_);
        if (invalid_) throw std::runtime_error(invalidatedText);
        enders_.push_back([answer] { answer.fail(std::runtime_error(invalidatedText)); });
    }
    // Runs on its own with its own copy of the client, so invalidating does
    // not wait for the socket; the exchange ends at the client's time limit.
    (void)[](std::shared_ptr<TunnelConfigServiceProtocol> client,
             std::function<QCoro::Task<Reply>(TunnelConfigServiceProtocol&)> op, OneShot<std::optional<Reply>> shot)
        ->QCoro::Task<void> {
        try {
            shot.resolve(co_await op(*client));
        } catch (...) {
            shot.fail(std::current_exception());
        }
    }
    (client_, std::move(call), answer);
    std::optional<Reply> reply = co_await answer;
    if (!reply) throw std::runtime_error(invalidatedText);
    co_return std::move(*reply);
}

QCoro::Task<std::string> TunnelProgramConfigConnection::handshake() {
    co_return co_await relay<std::string>([](TunnelConfigServiceProtocol& client) { return client.handshake(); });
}

QCoro::Task<std::optional<std::string>> TunnelProgramConfigConnection::storeConfiguration(Bytes payload) {
    co_return co_await relay<std::optional<std::string>>(
        [payload = std::move(payload)](TunnelConfigServiceProtocol& client) {
            return client.storeConfiguration(payload);
        });
}

QCoro::Task<bool> TunnelProgramConfigConnection::clearConfiguration() {
    co_return co_await relay<bool>([](TunnelConfigServiceProtocol& client) { return client.clearConfiguration(); });
}

void TunnelProgramConfigConnection::invalidate() {
    std::vector<std::function<void()>> enders;
    {
        std::lock_guard guard(lock_);
        invalid_ = true;
        enders = std::move(enders_);
        enders_.clear();
    }
    for (auto& end : enders) end();
}

TunnelConfigConnector makeTunnelProgramConfigConnector(TunnelProgramConfigSettings settings, Sleeper& sleeper) {
    return [settings = std::move(settings), &sleeper](
               TunnelConfigConnectionScope scope,
               const TunnelPeerRequirement& requirement) -> std::shared_ptr<TunnelConfigConnection> {
        const std::optional<std::filesystem::path> folder = scope == TunnelConfigConnectionScope::Privileged
                                                                ? std::optional(settings.privilegedRunFolder)
                                                                : settings.plainRunFolder;
        if (!folder) {
            return std::make_shared<TunnelProgramConfigConnection>(nullptr,
                                                                   TunnelProgramConfigSettings::noPlainServiceText);
        }
        auto client = std::make_shared<TunnelConfigSocketClient>(
            TunnelConfigSocketClient::Settings{
                .runFolder = *folder, .serverUid = requirement.uid, .timeout = settings.timeout},
            sleeper);
        return std::make_shared<TunnelProgramConfigConnection>(std::move(client), std::string());
    };
}

}  // namespace qiv
