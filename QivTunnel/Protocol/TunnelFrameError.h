#pragma once

#include <stdexcept>
#include <string>

namespace qiv {

// Why a frame was not accepted. Any of these ends the connection it came on.
class TunnelFrameError : public std::runtime_error {
public:
    enum class Kind {
        Oversized,  // the length prefix names more than the limit
        Malformed,  // empty, not one CBOR map, or bytes after it
        Truncated,  // the stream ended inside a frame
        TooSlow,    // a frame took longer than its time limit
    };

    TunnelFrameError(Kind kind, std::string detail);

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace qiv
