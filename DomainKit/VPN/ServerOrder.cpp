#include "DomainKit/VPN/ServerOrder.h"

#include <algorithm>

namespace qiv {

std::vector<Node> ServerOrder::sorted(std::vector<Node> servers) {
    std::stable_sort(servers.begin(), servers.end(), [](const Node& a, const Node& b) {
        if (a.sort != b.sort) return a.sort < b.sort;
        return a.nodeId < b.nodeId;
    });
    return servers;
}

}  // namespace qiv
