#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The rules of what the user sends to the operations service: text limits,
// clipping, the check of a ticket message, the idempotency key and the
// invitation-code forms. Lengths count Unicode scalars. Pure; any thread.
class OperationsPolicy {
public:
    OperationsPolicy() = delete;

    static constexpr std::size_t ticketTitleMaxLength = 200;
    static constexpr std::size_t ticketTextMaxLength = 2500;
    static constexpr std::size_t idempotencyKeyLength = 24;

    // The text unchanged when it has at most `maxCodePoints` scalars; else its
    // longest prefix of whole characters (grapheme clusters) within the limit,
    // so an emoji sequence that does not fit goes whole.
    static std::string clip(std::string_view text, std::size_t maxCodePoints);

    // Why a ticket message may not be sent, or none. `appending`: added to an
    // existing ticket, whose title plays no part.
    static std::optional<std::string> ticketProblem(const std::optional<std::string>& title, std::string_view text,
                                                    bool appending);

    // 24 lower-case hexadecimal digits from the system's secure random
    // source. Throws SecureRandomError when the source fails.
    static std::string makeIdempotencyKey();

    // What the user typed or pasted, trimmed and without white space or
    // hyphens; a 16-character code that is hexadecimal in any case comes
    // back in lower case, anything else keeps its case.
    static std::string normalizeInviteCode(std::string_view code);
    // Six ASCII letters or digits, or sixteen lower-case hexadecimal digits.
    static bool isValidInviteCode(std::string_view code);
};

}  // namespace qiv
