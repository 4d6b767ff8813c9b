#pragma once

#include "CoreKit/Async/AsyncStream.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/SpeedTest/SpeedtestHistoryStoring.h"
#include "DomainKit/SpeedTest/SpeedtestRepository.h"
#include "DomainKit/SpeedTest/SpeedtestRunner.h"
#include "DomainKit/SpeedTest/SpeedtestServer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace qiv {

// The ports the speed test is built with. The repository, runner and store
// are shared with the runs that are still going when the model ends.
struct SpeedtestServices {
    // One signal for each change of the network path.
    using NetworkChanges = AsyncStream<std::monostate>;

    std::shared_ptr<SpeedtestRepository> repository;
    std::shared_ptr<const SpeedtestRunner> runner;
    std::shared_ptr<SpeedtestHistoryStoring> history;
    // True when the path is usable, false when not, none when unknown. None:
    // not asked (counts as usable).
    std::function<QCoro::Task<std::optional<bool>>()> networkAvailable;
    // None: no watcher.
    std::function<NetworkChanges()> networkChanges;
};

// The line a test would run over.
struct SpeedtestContext {
    std::optional<std::string> nodeId;
    std::optional<std::string> routingMode;
    // The connected line's place label.
    std::optional<QString> vpnPlace;
    bool viaVPN = false;
    // The signed-in account.
    std::optional<UserProfile> profile;

    static SpeedtestContext disconnected() { return {}; }

    bool operator==(const SpeedtestContext&) const = default;
};

// A server offered for the user's choice.
struct SpeedtestServerOption {
    std::string id;
    std::string name;
    std::string countryCode;

    static SpeedtestServerOption from(const SpeedtestServer& server) {
        return {server.id, server.name, server.countryCode};
    }

    bool operator==(const SpeedtestServerOption&) const = default;
};

}  // namespace qiv
