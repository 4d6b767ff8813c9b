#include "CoreKit/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>

namespace qiv {

SecureRandomError::SecureRandomError() : std::runtime_error("安全随机数生成失败") {}

namespace SecureRandom {

Bytes bytes(std::size_t count) {
    Bytes out(count);
    std::size_t filled = 0;
    // RAND_bytes takes an int length; draw in chunks so any size works.
    while (filled < count) {
        const std::size_t chunk = std::min<std::size_t>(count - filled, INT_MAX);
        if (RAND_bytes(out.data() + filled, static_cast<int>(chunk)) != 1) throw SecureRandomError();
        filled += chunk;
    }
    return out;
}

}  // namespace SecureRandom
}  // namespace qiv
