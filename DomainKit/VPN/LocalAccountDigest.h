#pragma once

#include <string>
#include <string_view>

namespace qiv {

// A short, stable stand-in for an account id in local keys, so that the id
// itself is never written there.
struct LocalAccountDigest {
    // The first 8 bytes of the SHA-256 of the id's UTF-8, as 16 lowercase hex digits.
    static std::string of(std::string_view accountId);
};

}  // namespace qiv
