#include "TunnelSupport/Payload/TunnelProviderMeta.h"

#include "CoreKit/Digest.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"

#include <algorithm>

namespace qiv {

TunnelProviderMeta::TunnelProviderMeta(std::int64_t formatVersion, std::optional<std::string> configId,
                                       std::optional<std::string> payloadSHA256)
    : formatVersion_(formatVersion),
      configId_(std::move(configId)),
      payloadSHA256_(configId_ ? std::move(payloadSHA256) : std::nullopt) {}

nlohmann::json TunnelProviderMeta::dictionary() const {
    nlohmann::json result{{"formatVersion", formatVersion_}};
    if (configId_) result["configId"] = *configId_;
    if (payloadSHA256_) result["payloadSHA256"] = *payloadSHA256_;
    return result;
}

std::optional<TunnelProviderMeta> TunnelProviderMeta::read(const std::optional<nlohmann::json>& providerConfiguration) {
    if (!providerConfiguration || !providerConfiguration->is_object()) return std::nullopt;
    const auto entry = providerConfiguration->find(key);
    if (entry == providerConfiguration->end() || !entry->is_object()) return std::nullopt;
    const auto version = entry->find("formatVersion");
    if (version == entry->end() || !version->is_number_integer()) return std::nullopt;

    std::optional<std::string> configId;
    if (const auto id = entry->find("configId"); id != entry->end() && id->is_string()) {
        const auto& text = id->get_ref<const std::string&>();
        if (TunnelConfigPayload::isValidConfigId(text)) configId = text;
    }
    std::optional<std::string> digestText;
    if (const auto sha = entry->find("payloadSHA256"); sha != entry->end() && sha->is_string()) {
        const auto& text = sha->get_ref<const std::string&>();
        if (isValidDigest(text)) digestText = text;
    }
    // An unsigned integer beyond the signed range is no format version we wrote.
    if (version->is_number_unsigned() && version->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return TunnelProviderMeta(version->get<std::int64_t>(), std::move(configId), std::move(digestText));
}

bool TunnelProviderMeta::isValidDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string TunnelProviderMeta::digest(std::span<const std::uint8_t> bytes) {
    return Digest::sha256Hex(bytes);
}

nlohmann::json TunnelProviderMeta::providerConfiguration(const std::optional<nlohmann::json>& current,
                                                         const std::optional<TunnelProviderMeta>& meta) {
    const TunnelProviderMeta chosen =
        meta ? *meta : read(current).value_or(TunnelProviderMeta(TunnelConfigPayload::currentVersion, {}, {}));
    return nlohmann::json{{key, chosen.dictionary()}};
}

}  // namespace qiv
