#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiv {

// Turns the error message the VPN page showed back into a stable code, so a
// diagnostics report names the failure without carrying its text. The
// tables are derived once from the domain's own messages and codes, so a
// changed message changes them with it. Any thread.
class DiagnosticsErrorCode {
public:
    DiagnosticsErrorCode() = delete;

    static constexpr const char* unlisted = "unlisted";

    // Full message -> code.
    static const std::map<std::string, std::string>& table();
    // (message prefix, code), tried in order after the table.
    static const std::vector<std::pair<std::string, std::string>>& prefixes();

    // The message trimmed, then the table, then the first matching prefix,
    // else "unlisted". Never fails.
    static std::string code(std::string_view message);
};

}  // namespace qiv
