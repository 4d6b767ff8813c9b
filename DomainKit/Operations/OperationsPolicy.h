#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qiv {

// Pure rules of the operations area: the idempotency key of one user action
// and the invitation-code rules. Callable from any thread.
struct OperationsPolicy {
    static constexpr std::size_t idempotencyKeyLength = 24;

    // 24 lower-case hexadecimal digits from the secure random source.
    static std::string makeIdempotencyKey();

    // Six ASCII letters or digits (either case), or sixteen lower-case
    // hexadecimal digits; nothing else.
    static bool isValidInviteCode(std::string_view code);
    // What the user typed or pasted, trimmed, without any white space or "-";
    // a 16-character result whose lower-case form is valid is lower-cased,
    // anything else keeps its case.
    static std::string normalizeInviteCode(std::string_view code);
};

}  // namespace qiv
