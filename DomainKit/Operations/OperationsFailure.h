#pragma once

#include <cstdint>
#include <exception>
#include <set>
#include <string>

namespace qiv {

// The one place that turns a failed operations call into the user's text,
// and tells whether the caller should reload its list.
struct OperationsFailure {
    static constexpr std::int64_t idempotencyKeyReusedCode = 3912;
    // The campaign, ticket or notice acted on is gone.
    static const std::set<std::int64_t>& reloadCodes();

    // Only DomainError is read; anything else gives `fallback`.
    static std::string message(std::exception_ptr error, const std::string& fallback);
    // A business error whose code is one of reloadCodes().
    static bool needsReload(std::exception_ptr error);
};

}  // namespace qiv
