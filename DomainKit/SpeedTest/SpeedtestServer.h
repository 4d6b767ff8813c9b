#pragma once

#include "DomainKit/SpeedTest/SpeedtestUDPEcho.h"

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// One candidate server of a speed-test plan, with the credentials issued for
// this test.
struct SpeedtestServer {
    std::string id;
    std::string name;
    std::string region;
    std::string countryCode;
    QUrl downloadURL;
    QUrl uploadURL;
    // Timed to choose among the candidates.
    QUrl pingURL;
    // None when the server offers no loss test.
    std::optional<SpeedtestUDPEcho> udpEcho;
    // Presented to the server as a bearer token; also the root of the loss-test
    // credentials. Never logged.
    std::string token;
    // Signs the loss-test packets. Never logged.
    std::optional<std::string> udpKey;

    // The loss test needs both the echo endpoint and the signing key.
    bool offersLossTest() const { return udpEcho.has_value() && udpKey.has_value(); }

    bool operator==(const SpeedtestServer&) const = default;
};

}  // namespace qiv
