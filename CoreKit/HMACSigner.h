#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qiv {

// HMAC-SHA256 (RFC 2104) under one fixed key; an immutable value, safe to
// share between threads.
class HMACSigner {
public:
    // Any key length; the device key has 32 bytes.
    explicit HMACSigner(Bytes key);

    // The 32 bytes of the tag.
    Bytes signature(std::span<const std::uint8_t> data) const;
    // 64 lowercase hexadecimal characters.
    std::string signatureHex(std::span<const std::uint8_t> data) const;
    // The same over the text's UTF-8 bytes.
    std::string signatureHex(std::string_view text) const;

    bool operator==(const HMACSigner&) const = default;

private:
    Bytes key_;
};

// Whether two byte ranges are equal, in a time that depends only on their
// length: every byte is looked at, so a tag check tells nothing of where a
// forgery first went wrong.
bool constantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace qiv
