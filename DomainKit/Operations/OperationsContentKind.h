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
constexpr std::string_view toWire(OperationsContentKind kind) {
    switch (kind) {
        case OperationsContentKind::Notices: return "notices";
        case OperationsContentKind::Faqs: return "faqs";
        case OperationsContentKind::Campaigns: return "campaigns";
    }
    return {};  // unreachable for a valid enumerator
}

}  // namespace qiv
