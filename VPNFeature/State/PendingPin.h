#pragma once

#include "DomainKit/VPN/Pinning.h"

#include <QtCore/QString>

#include <optional>

namespace qiv {

// A change of the pinned place the user asked for, waiting to be confirmed or
// carried out. No target means back to automatic selection.
struct PendingPin {
    std::optional<PinTarget> target;
    QString title;  // "自动极速" for automatic selection
    std::optional<QString> successToast;

    bool operator==(const PendingPin&) const = default;
};

}  // namespace qiv
