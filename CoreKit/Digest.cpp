#include "CoreKit/Digest.h"

#include "CoreKit/Hex.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace qiv::Digest {

std::array<std::uint8_t, sha256ByteCount> sha256(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, sha256ByteCount> digest{};
    unsigned int length = 0;
    // OpenSSL wants a valid pointer even for an empty message.
    static const std::uint8_t empty = 0;
    const void* data = bytes.empty() ? &empty : bytes.data();
    if (EVP_Digest(data, bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != digest.size()) {
        // Only an allocation failure inside OpenSSL gets here; never hand out a
        // wrong digest.
        throw std::runtime_error("SHA-256 计算失败");
    }
    return digest;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    return Hex::lowercase(sha256(bytes));
}

std::string sha256Hex(std::string_view text) {
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qiv::Digest
