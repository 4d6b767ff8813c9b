#pragma once

#include <cstdint>
#include <ostream>

namespace qiv {

// How many whole sessions the session store has saved in this process. Work
// that must not outlive the session it started under (a sign-in's reply, a
// browser service call) reads it before and compares after; only the store
// advances it.
class SessionGeneration {
public:
    constexpr SessionGeneration() = default;
    constexpr explicit SessionGeneration(std::uint64_t value) : value_(value) {}

    constexpr std::uint64_t value() const { return value_; }
    constexpr SessionGeneration next() const { return SessionGeneration(value_ + 1); }

    constexpr bool operator==(const SessionGeneration&) const = default;

    friend std::ostream& operator<<(std::ostream& out, SessionGeneration generation) {
        return out << "generation " << generation.value_;
    }

private:
    std::uint64_t value_ = 0;
};

}  // namespace qiv
