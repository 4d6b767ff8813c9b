#pragma once

#include <cstdint>
#include <span>
#include <string>

// The textual form of bytes: every digest, signature, nonce and request id
// travels and is compared as lowercase hexadecimal text. There is
// deliberately no decoding.
namespace qiv::Hex {

// Two characters per byte, high nibble first, "0123456789abcdef" only.
std::string lowercase(std::span<const std::uint8_t> bytes);

// 2 * byteCount characters of fresh randomness from the operating system's
// secure source; empty for a count of 0 or less. Throws SecureRandomError
// when the source fails (never weaker bytes).
std::string random(int byteCount);

}  // namespace qiv::Hex
