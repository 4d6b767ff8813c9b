#pragma once

#include "CoreKit/Types.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace qiv {

// A request from the application to the running tunnel, as one-key JSON:
// {"status": {}}, {"engineVersion": {}}, {"probe": {}}, {"reloadConfiguration": {}}.
struct TunnelMessage {
    // Neither side reads a message larger than this; none comes close.
    static constexpr std::size_t maxEncodedBytes = 65536;

    enum class Kind {
        Status,               // the engine's runtime status
        EngineVersion,        // the engine's version text
        Probe,                // one in-tunnel probe run
        ReloadConfiguration,  // re-read the stored configuration and apply it
    };

    Kind kind = Kind::Status;

    Bytes encoded() const;
    // Throws JSONDecodingError for anything but exactly one known case key
    // holding an object; other keys are ignored.
    static TunnelMessage decode(std::span<const std::uint8_t> data);
    static TunnelMessage decode(std::string_view data);

    bool operator==(const TunnelMessage&) const = default;
};

}  // namespace qiv
