#pragma once

#include "DomainKit/DomainError.h"

#include <exception>
#include <string>

namespace qiv {

// A failure of the tunnel program's management of VPN configurations, with the
// codes of the system's VPN preference errors; description() is the user's text.
class TunnelManagerError : public std::exception {
public:
    enum Code : int {
        ConfigurationInvalid = 1,
        ConfigurationDisabled = 2,
        ConnectionFailed = 3,
        ConfigurationStale = 4,
        ConfigurationReadWriteFailed = 5,
        ConfigurationUnknown = 6,
    };

    TunnelManagerError(int code, std::string description) : code_(code), description_(std::move(description)) {}

    int code() const { return code_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int code_;
    std::string description_;
};

// The one translation of a failure of the tunnel management into the domain's
// error: a DomainError unchanged, a management error by its code, anything
// else as a configuration failure with its text.
DomainError mapTunnelManagerError(std::exception_ptr failure);

}  // namespace qiv
