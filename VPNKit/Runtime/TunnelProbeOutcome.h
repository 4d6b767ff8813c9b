#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

class JSONValueReader;

// What one in-tunnel probe found.
class TunnelProbeOutcome {
public:
    enum class Kind {
        Passed,           // a probe URL answered through the tunnel
        Rejected,         // the node rejected the connection
        HandshakeFailed,  // the secure handshake with the node failed
        Unreachable,      // the node or the probe target cannot be reached
        Failed,           // any other failure
        Unsupported,      // the engine cannot run probes
        Interrupted,      // the tunnel began to stop while the probe ran
    };

    // The node state by which a node says it is being withdrawn.
    static constexpr std::string_view retiredNodeState = "retired";

    static TunnelProbeOutcome passed(std::int64_t rttMs, std::optional<std::int64_t> statusCode = {},
                                     std::optional<std::string> nodeState = {});
    static TunnelProbeOutcome rejected() { return TunnelProbeOutcome(Kind::Rejected); }
    static TunnelProbeOutcome handshakeFailed() { return TunnelProbeOutcome(Kind::HandshakeFailed); }
    static TunnelProbeOutcome unreachable() { return TunnelProbeOutcome(Kind::Unreachable); }
    static TunnelProbeOutcome failed() { return TunnelProbeOutcome(Kind::Failed); }
    static TunnelProbeOutcome unsupported() { return TunnelProbeOutcome(Kind::Unsupported); }
    static TunnelProbeOutcome interrupted() { return TunnelProbeOutcome(Kind::Interrupted); }

    Kind kind() const { return kind_; }
    // Passed's values; empty for the other cases.
    std::int64_t rttMs() const { return rttMs_; }
    const std::optional<std::int64_t>& statusCode() const { return statusCode_; }
    const std::optional<std::string>& nodeState() const { return nodeState_; }

    bool isPassed() const { return kind_ == Kind::Passed; }
    // Passed, and the node says it is being withdrawn: it still passed.
    bool reportsRetiredNode() const { return isPassed() && nodeState_ == retiredNodeState; }

    // The engine's result text ({"class", "rtt_ms", "status_code", "node_state"}).
    // Anything it cannot read is a failure; never throws.
    static TunnelProbeOutcome fromKernel(std::string_view json);

    // {"passed": {"nodeState"?, "rttMs", "statusCode"?}} or {"<case>": {}}.
    nlohmann::json toJSON(bool snakeCaseKeys) const;
    static TunnelProbeOutcome fromJSON(const JSONValueReader& reader);

    bool operator==(const TunnelProbeOutcome&) const = default;

private:
    explicit TunnelProbeOutcome(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::int64_t rttMs_ = 0;
    std::optional<std::int64_t> statusCode_;
    std::optional<std::string> nodeState_;
};

}  // namespace qiv
