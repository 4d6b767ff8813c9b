#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4). Results are compared as text, so equal inputs always
// give identical lowercase hexadecimal.
namespace qiv::Digest {

inline constexpr std::size_t sha256ByteCount = 32;

std::array<std::uint8_t, sha256ByteCount> sha256(std::span<const std::uint8_t> bytes);

// 64 lowercase hexadecimal characters.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
// The same over the text's UTF-8 bytes.
std::string sha256Hex(std::string_view text);

}  // namespace qiv::Digest
