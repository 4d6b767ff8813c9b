#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qiv::devbackend {

// A fault the backend plays on one route (by operation id, or "*" for every
// route), asked for by the admin route or a command-line switch.
struct Fault {
    enum class Kind {
        Delay,      // the reply waits `value` milliseconds, then the route answers as usual
        Status,     // HTTP status `value` (5xx) with a service-unavailable envelope
        RateLimit,  // 429 with the rate-limit code and "Retry-After: <value>"
        Malformed,  // a JSON body that is not an envelope (no "code")
        NotJSON,    // an HTML error page with status 200
        Code,       // the envelope with error code `value` (a session-ending one, for instance)
        Drop,       // the route does its work, then the connection closes without a reply
        Lost,       // the route does its work, then a gateway's 502 page replaces its answer
    };

    std::string route;
    Kind kind = Kind::Status;
    std::int64_t value = 0;
    // How many requests it hits; none: every one until cleared.
    std::optional<std::int64_t> times;

    // "<route>=<kind>[:<value>][,times:<n>]", for instance "getMe=code:2008,times:1",
    // "*=delay:300", "deleteAccount=drop". None when the text does not read
    // or the route is neither "*" nor a word of letters, digits, '_', '-' and '.'.
    static std::optional<Fault> parse(std::string_view text);
    std::string describe() const;
};

}  // namespace qiv::devbackend
