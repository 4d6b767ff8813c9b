#pragma once

#include <exception>

namespace qiv {

// A test measured nothing usable: a transfer failed, gave an impossible
// reading or moved no data. Carries nothing; any two are equal. Not a
// DomainError: the speed test words its own failure.
class SpeedtestExecutionError : public std::exception {
public:
    const char* what() const noexcept override { return "测速失败"; }

    bool operator==(const SpeedtestExecutionError&) const { return true; }
};

}  // namespace qiv
