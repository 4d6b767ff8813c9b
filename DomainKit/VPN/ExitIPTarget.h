#pragma once

#include <string_view>

namespace qiv {

// Where an exit-IP lookup goes.
class ExitIPTarget {
public:
    // Whether a server-given host name may replace the request's host: 1 to 253
    // bytes, 2 to 127 labels split at ".", each 1 to 63 of "a"-"z", "0"-"9" and
    // "-", not beginning or ending with "-". Upper case is refused, so is an
    // empty label (a trailing dot included).
    static bool isValidHost(std::string_view host);
};

}  // namespace qiv
