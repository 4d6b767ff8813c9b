#pragma once

#include <stdexcept>
#include <string>

namespace qiv {

// A request the tunnel program answers with an error: code() for the client
// (TunnelProtocol::ErrorCode), message() for the user.
class TunnelRequestError : public std::runtime_error {
public:
    TunnelRequestError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}

    const std::string& code() const { return code_; }
    std::string message() const { return what(); }

private:
    std::string code_;
};

}  // namespace qiv
