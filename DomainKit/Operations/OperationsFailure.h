#pragma once

#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <string_view>

namespace qiv {

// The one place an operations failure becomes a user text, and the rule for
// when the caller's list is stale. Pure; any thread.
class OperationsFailure {
public:
    OperationsFailure() = delete;

    // The campaign, ticket or notice acted on is gone: reload instead of
    // keeping what the user typed.
    static const std::set<std::int64_t>& reloadCodes();
    // The same key came earlier with other content.
    static constexpr std::int64_t idempotencyKeyReusedCode = 3912;

    // Only a DomainError is looked at; anything else gives `fallback`.
    static std::string message(std::exception_ptr error, std::string_view fallback);
    // A business error with a reload code; a server error with such a code is not.
    static bool needsReload(std::exception_ptr error);
    // A request that ended without an answer (cancelled, or overtaken by an
    // account change): not a failure to show.
    static bool isQuiet(std::exception_ptr error);
};

}  // namespace qiv
