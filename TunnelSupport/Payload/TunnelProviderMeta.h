#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

// The application's word, kept with the saved VPN configuration, on which
// configuration the tunnel is meant to run: its id and the SHA-256 of the exact
// payload bytes handed over. Without an id no session is active. Never holds a
// digest without an id.
class TunnelProviderMeta {
public:
    // The provider-configuration key of the record.
    static constexpr const char* key = "com.veltrasso.tunnel-meta";

    // Drops the digest when there is no id.
    TunnelProviderMeta(std::int64_t formatVersion, std::optional<std::string> configId,
                       std::optional<std::string> payloadSHA256);

    std::int64_t formatVersion() const { return formatVersion_; }
    const std::optional<std::string>& configId() const { return configId_; }
    const std::optional<std::string>& payloadSHA256() const { return payloadSHA256_; }

    // {"formatVersion", "configId"?, "payloadSHA256"?}
    nlohmann::json dictionary() const;

    // The record under `key`, when it is a map with an integer "formatVersion";
    // an id or digest that is not well formed is dropped on its own.
    static std::optional<TunnelProviderMeta> read(const std::optional<nlohmann::json>& providerConfiguration);
    // 64 lowercase hexadecimal digits.
    static bool isValidDigest(std::string_view text);
    static std::string digest(std::span<const std::uint8_t> bytes);
    // The provider configuration to save: only `key`, holding the given record,
    // else the stored one normalised, else a record of format 2 without id.
    static nlohmann::json providerConfiguration(const std::optional<nlohmann::json>& current,
                                                const std::optional<TunnelProviderMeta>& meta);

    bool operator==(const TunnelProviderMeta&) const = default;

private:
    std::int64_t formatVersion_;
    std::optional<std::string> configId_;
    std::optional<std::string> payloadSHA256_;
};

}  // namespace qiv
