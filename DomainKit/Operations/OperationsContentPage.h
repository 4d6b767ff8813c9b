#pragma once

#include "DomainKit/Operations/OperationsContent.h"

#include <string>
#include <vector>

namespace qiv {

// One page of one kind of content, in the server's order.
struct OperationsContentPage {
    std::vector<OperationsContent> items;
    // Empty on the last page; otherwise handed back unchanged to get the next one.
    std::string nextCursor;

    bool hasMore() const { return !nextCursor.empty(); }

    bool operator==(const OperationsContentPage&) const = default;
};

}  // namespace qiv
