#pragma once

#include "CoreKit/Types.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace qiv {

// One value of the tunnel's start options: bytes, text or a number.
using TunnelStartOptionValue = std::variant<Bytes, std::string, std::int64_t>;
using TunnelStartOptions = std::map<std::string, TunnelStartOptionValue>;

// Where the tunnel found the configuration it runs.
enum class TunnelConfigSource {
    StartOptions,  // "startOptions"
    RootStore,     // "rootStore"
};
std::string_view toWire(TunnelConfigSource source);

struct ResolvedTunnelConfig {
    TunnelConfigPayload payload;
    TunnelConfigSource source = TunnelConfigSource::RootStore;

    // A payload from the start options is not in the root store yet.
    bool shouldPersist() const { return source == TunnelConfigSource::StartOptions; }

    bool operator==(const ResolvedTunnelConfig&) const = default;
};

// The start options carry either the whole payload (no configuration service)
// or only the id of the payload stored through the service, never both; the
// tunnel runs only what the provider metadata vouches for.
namespace TunnelConfigTransport {

inline constexpr const char* payloadKey = "com.veltrasso.tunnel-config";
inline constexpr const char* configIdKey = "com.veltrasso.tunnel-config-id";

class ResolveError : public std::exception {
public:
    enum class Kind { Rejected, Missing, Stale, Unconfirmed };

    static ResolveError rejected(TunnelConfigSource source, TunnelConfigPayloadError error);
    static ResolveError missing() { return ResolveError(Kind::Missing); }
    static ResolveError stale() { return ResolveError(Kind::Stale); }
    static ResolveError unconfirmed() { return ResolveError(Kind::Unconfirmed); }

    Kind kind() const { return kind_; }
    std::optional<TunnelConfigSource> source() const { return source_; }
    const std::optional<TunnelConfigPayloadError>& payloadError() const { return payloadError_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const ResolveError& other) const {
        return kind_ == other.kind_ && source_ == other.source_ && payloadError_ == other.payloadError_;
    }

private:
    explicit ResolveError(Kind kind);

    Kind kind_;
    std::optional<TunnelConfigSource> source_;
    std::optional<TunnelConfigPayloadError> payloadError_;
    std::string description_;
};

TunnelStartOptions startOptions(const std::string& configId);
TunnelStartOptions startOptionsCarrying(Bytes encodedPayload);
// The provider configuration holding the record alone.
nlohmann::json providerConfiguration(const TunnelProviderMeta& meta);
// Replaces the whole provider configuration of a saved VPN configuration.
void store(const TunnelProviderMeta& meta, nlohmann::json& providerConfiguration);

// The configuration to run at a tunnel start; throws ResolveError.
ResolvedTunnelConfig resolve(const std::optional<TunnelStartOptions>& startOptions,
                             const std::optional<nlohmann::json>& providerConfiguration,
                             const std::optional<Bytes>& storedData);

}  // namespace TunnelConfigTransport
}  // namespace qiv
