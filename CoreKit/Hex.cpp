#include "CoreKit/Hex.h"

#include "CoreKit/SecureRandom.h"

namespace qiv::Hex {
namespace {
// Built at compile time, so concurrent first use needs no guard.
constexpr char hexAlphabet[] = "0123456789abcdef";
}  // namespace

std::string lowercase(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(hexAlphabet[byte >> 4]);
        text.push_back(hexAlphabet[byte & 0x0F]);
    }
    return text;
}

std::string random(int byteCount) {
    if (byteCount <= 0) return {};
    return lowercase(SecureRandom::bytes(static_cast<std::size_t>(byteCount)));
}

}  // namespace qiv::Hex
