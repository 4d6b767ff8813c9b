#pragma once

#include "DomainKit/Consent/ConsentRecord.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// What a batch of consent records must satisfy before it is sent.
struct ConsentPolicy {
    ConsentPolicy() = delete;

    static constexpr std::size_t maxItems = 10;
    // In UTF-8 bytes.
    static constexpr std::size_t versionMaxLength = 32;

    // The message of the first problem, in record order, or none: 1 to maxItems
    // records, each for a known document, no document twice, valid versions.
    static std::optional<std::string> validationProblem(const std::vector<ConsentRecord>& records);
    // 1 to versionMaxLength bytes of ASCII letters, digits, "-", "." and "_".
    static bool isValidVersion(std::string_view version);
};

}  // namespace qiv
