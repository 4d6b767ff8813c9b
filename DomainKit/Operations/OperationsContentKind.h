#pragma once

#include <string_view>

namespace qiv {

// The kinds of operations content, each fetched page by page on its own.
enum class OperationsContentKind {
    Notices,    // "notices"
    Faqs,       // "faqs"
    Campaigns,  // "campaigns"
};

// The word the content path carries.
std::string_view toWire(OperationsContentKind kind);

}  // namespace qiv
