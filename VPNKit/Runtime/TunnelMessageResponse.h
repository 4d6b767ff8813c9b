#pragma once

#include "CoreKit/Types.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelProbeOutcome.h"
#include "VPNKit/Runtime/TunnelRuntimeStatus.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace qiv {

// The tunnel's reply to a TunnelMessage, as one-key JSON: status, engineVersion,
// probe and failure hold their value under "_0"; reloaded holds an empty object.
// Pairs: status -> status, engineVersion -> engineVersion, probe -> probe,
// reloadConfiguration -> reloaded; any request may get failure.
struct TunnelMessageResponse {
    struct Status {
        TunnelRuntimeStatus status;
        bool operator==(const Status&) const = default;
    };
    struct EngineVersion {
        std::string version;
        bool operator==(const EngineVersion&) const = default;
    };
    struct Probe {
        TunnelProbeOutcome outcome;
        bool operator==(const Probe&) const = default;
    };
    struct Reloaded {
        bool operator==(const Reloaded&) const = default;
    };
    struct Failure {
        std::string reason;
        bool operator==(const Failure&) const = default;
    };

    std::variant<Status, EngineVersion, Probe, Reloaded, Failure> value;

    static TunnelMessageResponse failure(std::string reason) { return {Failure{std::move(reason)}}; }

    Bytes encoded() const;
    // Throws JSONDecodingError, like TunnelMessage::decode.
    static TunnelMessageResponse decode(std::span<const std::uint8_t> data);
    static TunnelMessageResponse decode(std::string_view data);

    // The tunnel's side of one exchange: a request it cannot read, or one whose
    // handler throws, is answered with failure; nothing escapes.
    static Bytes answer(std::span<const std::uint8_t> request,
                        const std::function<TunnelMessageResponse(TunnelMessage)>& handler);

    bool operator==(const TunnelMessageResponse&) const = default;
};

}  // namespace qiv
