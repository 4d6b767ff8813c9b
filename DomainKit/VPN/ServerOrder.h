#pragma once

#include "DomainKit/VPN/Node.h"

#include <vector>

namespace qiv {

// The one order in which servers are listed: by rank, then by id; servers
// equal in both keep their incoming order.
struct ServerOrder {
    static std::vector<Node> sorted(std::vector<Node> servers);
};

}  // namespace qiv
