#pragma once

#include "DomainKit/Operations/OperationsTicket.h"

#include <string>
#include <vector>

namespace qiv {

// One page of the user's tickets, in the server's order.
struct OperationsTicketPage {
    std::vector<OperationsTicket> items;
    // Empty on the last page; otherwise handed back unchanged to get the next one.
    std::string nextCursor;

    bool hasMore() const { return !nextCursor.empty(); }

    bool operator==(const OperationsTicketPage&) const = default;
};

}  // namespace qiv
