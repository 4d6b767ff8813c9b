#pragma once

#include <stdexcept>
#include <string>

namespace qiv {

// Why a call to the tunnel program did not give an answer. message() is the
// text for the user (Chinese); code() is the program's error code where it gave one.
class TunnelClientError : public std::runtime_error {
public:
    enum class Kind {
        Unavailable,  // no trustworthy program to talk to, or the connection broke
        Refused,      // the program would not talk to this process (see code(): restartRequired, ...)
        Rejected,     // the program answered the call with an error
        TimedOut,
    };

    TunnelClientError(Kind kind, std::string code, std::string message)
        : std::runtime_error(message), kind_(kind), code_(std::move(code)) {}

    Kind kind() const { return kind_; }
    const std::string& code() const { return code_; }
    std::string message() const { return what(); }

private:
    Kind kind_;
    std::string code_;
};

}  // namespace qiv
