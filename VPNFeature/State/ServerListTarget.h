#pragma once

#include "DomainKit/VPN/Pinning.h"

#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

// The server list on screen: a country's, or (country "CN" with a province
// code) a mainland province's, with its heading.
struct ServerListTarget {
    std::string countryCode;
    std::optional<std::string> provinceCode;
    QString title;

    // The place itself, pinned when the server side is to choose the server.
    PinTarget scopeTarget() const {
        if (provinceCode) return PinTarget{PinScope::Province, *provinceCode};
        return PinTarget{PinScope::Country, countryCode};
    }

    bool operator==(const ServerListTarget&) const = default;
};

}  // namespace qiv
