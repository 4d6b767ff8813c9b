#pragma once

#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace qiv::devbackend {

// One row of the service's error-code table: the code the envelope carries,
// the HTTP status it goes with and the message the service writes.
struct WireError {
    std::int64_t code = 0;
    int httpStatus = 200;
    std::string message;
};

// The row of `code`; a code outside the table gets status 500 and a generic
// message (the admin route may ask for any code).
WireError wireError(std::int64_t code);

// Every reply body is an envelope: {"code", "msg", "request_id", "data"}.
// Success is code 0 with the payload under "data" (an empty object when the
// operation returns none).
ServerReply okReply(const nlohmann::json& data, const std::string& requestId);
// A failure: the table's status and message; "data"."details"."reason" when
// a reason is given (validation and rate-limit errors carry one).
ServerReply failureReply(std::int64_t code, const std::string& requestId,
                         const std::optional<std::string>& reason = std::nullopt);

}  // namespace qiv::devbackend
