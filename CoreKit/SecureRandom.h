#pragma once

#include "CoreKit/Types.h"

#include <cstddef>
#include <stdexcept>

namespace qiv {

// Thrown when the operating system's random source cannot deliver. There is
// no weaker fallback: a nonce or key made from predictable bytes would be worse
// than a failed request.
class SecureRandomError : public std::runtime_error {
public:
    SecureRandomError();
};

// Cryptographically secure random bytes.
namespace SecureRandom {

// `count` fresh bytes; throws SecureRandomError when the source fails.
Bytes bytes(std::size_t count);

}  // namespace SecureRandom
}  // namespace qiv
