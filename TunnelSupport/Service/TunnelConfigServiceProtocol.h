#pragma once

#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <string>

namespace qiv {

// The tunnel program's configuration service, as both sides see it. A client
// sends handshake() first on every new connection and its call only after the
// handshake's reply; each call has its own time limit.
class TunnelConfigServiceProtocol {
public:
    static constexpr std::chrono::seconds callTimeout{5};

    virtual ~TunnelConfigServiceProtocol() = default;

    // The tunnel program's version text.
    virtual QCoro::Task<std::string> handshake() = 0;
    // The exact bytes of an encoded configuration payload. Nothing: stored;
    // a text: why it was refused.
    virtual QCoro::Task<std::optional<std::string>> storeConfiguration(Bytes payload) = 0;
    // True when the store is empty afterwards.
    virtual QCoro::Task<bool> clearConfiguration() = 0;
};

}  // namespace qiv
