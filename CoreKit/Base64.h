#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Standard Base64 (RFC 4648 alphabet with "+" and "/"), "=" padding, no line
// breaks.
namespace qiv::Base64 {

std::string encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of four, padding only at the end and
// only as much as the last group needs; white space or any other character
// outside the alphabet gives none.
std::optional<Bytes> decode(std::string_view text);

// The URL alphabet ("-" for "+", "_" for "/") without padding.
std::string encodeURL(std::span<const std::uint8_t> bytes);
// "-" and "_" read as "+" and "/", the padding made up to a multiple of four,
// then decoded as strictly as decode(): a length that leaves 1 after division
// by four, or any other character, gives none.
std::optional<Bytes> decodeURL(std::string_view text);

}  // namespace qiv::Base64
