#pragma once

#include "DomainKit/DomainError.h"

#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

// How the VPN page words a failure.
struct VPNMessages {
    // The error line of a failed attempt; none for a silent one.
    static std::optional<QString> copy(const DomainError& error);
    // Shows a server's text as a text of this computer.
    static QString shownMessage(const std::string& userMessage);
};

}  // namespace qiv
