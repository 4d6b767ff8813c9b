#pragma once

#include "DomainKit/VPN/RecentNodeEntry.h"

#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

// One row of the recent-places card: the automatic row (no entry) or a recent place.
struct FrequentNodeRow {
    QString id;                            // "auto", or "<scope>:<value>"
    std::optional<RecentNodeEntry> entry;  // none: the automatic row
    std::optional<std::string> countryCode;
    QString title;
    QString subtitle;
    bool isCurrent = false;

    bool isAuto() const noexcept { return !entry.has_value(); }

    bool operator==(const FrequentNodeRow&) const = default;
};

}  // namespace qiv
