#include "VPNSystem/Manager/TunnelProgramManagerStore.h"

namespace qiv {

TunnelProgramManagerStore::TunnelProgramManagerStore(TunnelManagementPort& port, Sleeper& sleeper,
                                                     std::string providerBundleIdentifier,
                                                     std::string localizedDescription,
                                                     TunnelProgramSession::SequenceSource nextSequence)
    : port_(port),
      sleeper_(sleeper),
      providerBundleIdentifier_(std::move(providerBundleIdentifier)),
      localizedDescription_(std::move(localizedDescription)),
      nextSequence_(std::move(nextSequence)) {}

std::optional<TunnelManagerRecord> TunnelProgramManagerStore::own(std::vector<TunnelManagerRecord> records) const {
    for (auto& record : records) {
        if (record.protocol && record.protocol->providerBundleIdentifier == providerBundleIdentifier_) {
            return std::move(record);
        }
    }
    return std::nullopt;
}

std::shared_ptr<TunnelManagerHandle> TunnelProgramManagerStore::handle(TunnelManagerRecord record) const {
    auto session = std::make_shared<TunnelProgramSession>(port_, sleeper_, record.id, record.status, nextSequence_);
    return std::make_shared<TunnelProgramManagerHandle>(std::move(record), std::move(session));
}

QCoro::Task<std::shared_ptr<TunnelManagerHandle>> TunnelProgramManagerStore::loadOwn() {
    auto found = own(co_await port_.loadAll());
    if (!found) co_return std::shared_ptr<TunnelManagerHandle>();
    co_return handle(std::move(*found));
}

QCoro::Task<std::shared_ptr<TunnelManagerHandle>> TunnelProgramManagerStore::save(
    std::optional<std::string> serverAddress, nlohmann::json providerConfiguration) {
    TunnelManagerRecord record = own(co_await port_.loadAll()).value_or(TunnelManagerRecord{});
    TunnelProviderProtocol protocol = record.protocol.value_or(TunnelProviderProtocol{});
    protocol.providerBundleIdentifier = providerBundleIdentifier_;
    if (serverAddress) {
        protocol.serverAddress = std::move(serverAddress);
    } else if (!protocol.serverAddress) {
        protocol.serverAddress = localizedDescription_;
    }
    protocol.disconnectOnSleep = false;
    protocol.providerConfiguration = std::move(providerConfiguration);
    record.protocol = std::move(protocol);
    record.localizedDescription = localizedDescription_;
    record.enabled = true;
    // The program answers with the configuration as it now keeps it.
    co_return handle(co_await port_.save(std::move(record)));
}

}  // namespace qiv
