#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"

#include "CoreKit/Base64.h"
#include "CoreKit/HMACSigner.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qiv {
namespace {

constexpr std::size_t speedtestTokenParts = 6;
constexpr std::size_t speedtestKidMaxLength = 8;
constexpr std::size_t speedtestNonceLength = 16;
constexpr std::size_t speedtestKeyLength = 32;
constexpr std::size_t speedtestTagLength = 8;

std::vector<std::string> splitSpeedtestToken(const std::string& token) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = token.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(token.substr(start));
            return parts;
        }
        parts.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isSpeedtestKid(const std::string& text) {
    if (text.empty() || text.size() > speedtestKidMaxLength) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

template <std::size_t N>
void putBigEndian(std::uint8_t* out, std::uint64_t value) {
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * (N - 1 - i)));
}

}  // namespace

std::optional<std::uint64_t> SpeedtestUDPCredentials::parseUnsigned(const std::string& text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative && value != 0) return std::nullopt;
    return value;
}

std::optional<SpeedtestUDPCredentials> SpeedtestUDPCredentials::make(const std::string& token,
                                                                      const std::optional<std::string>& udpKey) {
    if (!udpKey) return std::nullopt;
    const std::vector<std::string> parts = splitSpeedtestToken(token);
    if (parts.size() != speedtestTokenParts || parts[0] != "st1" || !isSpeedtestKid(parts[1])) return std::nullopt;
    const auto exp = parseUnsigned(parts[3]);
    if (!exp) return std::nullopt;
    auto nonce = Base64::decodeURL(parts[4]);
    if (!nonce || nonce->size() != speedtestNonceLength) return std::nullopt;
    auto key = Base64::decodeURL(*udpKey);
    if (!key || key->size() != speedtestKeyLength) return std::nullopt;
    return SpeedtestUDPCredentials{parts[1], std::move(*nonce), *exp, std::move(*key)};
}

std::array<std::uint8_t, SpeedtestUDPCredentials::headerLength> SpeedtestUDPCredentials::header() const {
    std::array<std::uint8_t, headerLength> out{};
    std::memcpy(out.data(), "QST1", 4);
    std::copy_n(kid.begin(), std::min(kid.size(), speedtestKidMaxLength), out.begin() + 4);
    std::copy_n(nonce.begin(), std::min(nonce.size(), speedtestNonceLength), out.begin() + 12);
    putBigEndian<8>(out.data() + 28, exp);
    return out;
}

std::array<std::uint8_t, SpeedtestUDPCredentials::packetLength> SpeedtestUDPCredentials::packet(
    std::uint32_t sequence, std::uint64_t timestampMs) const {
    std::array<std::uint8_t, packetLength> out{};
    const auto head = header();
    std::copy(head.begin(), head.end(), out.begin());
    putBigEndian<4>(out.data() + sequenceOffset, sequence);
    putBigEndian<8>(out.data() + 40, timestampMs);
    const Bytes tag = HMACSigner(key).signature(std::span(out.data(), 48));
    std::copy_n(tag.begin(), speedtestTagLength, out.begin() + 48);
    return out;
}

bool SpeedtestUDPCredentials::carriesHeader(std::span<const std::uint8_t> datagram) const {
    if (datagram.size() != packetLength) return false;
    const auto head = header();
    return constantTimeEquals(datagram.first(headerLength), head);
}

std::uint32_t SpeedtestUDPCredentials::sequenceOf(std::span<const std::uint8_t> datagram) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | datagram[sequenceOffset + i];
    return value;
}

}  // namespace qiv
