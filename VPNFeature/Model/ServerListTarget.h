#pragma once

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

    bool operator==(const ServerListTarget&) const = default;
};

}  // namespace qiv
