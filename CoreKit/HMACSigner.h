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

    // 64 lowercase hexadecimal characters.
    std::string signatureHex(std::span<const std::uint8_t> data) const;
    // The same over the text's UTF-8 bytes.
    std::string signatureHex(std::string_view text) const;

    bool operator==(const HMACSigner&) const = default;

private:
    Bytes key_;
};

}  // namespace qiv
