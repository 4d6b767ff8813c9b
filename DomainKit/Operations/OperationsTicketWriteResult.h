#pragma once

#include <string>

namespace qiv {

// What the server answered to opening a ticket or adding a message to one.
struct OperationsTicketWriteResult {
    std::string id;      // the ticket written
    std::string status;  // its status word

    bool operator==(const OperationsTicketWriteResult&) const = default;
};

}  // namespace qiv
