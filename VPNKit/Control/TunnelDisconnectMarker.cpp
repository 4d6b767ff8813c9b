#include "VPNKit/Control/TunnelDisconnectMarker.h"

#include "CoreKit/JSONCoding.h"
#include "CoreKit/WordTable.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

namespace qiv {
namespace {

using TunnelDisconnectMarkerKind = TunnelDisconnectMarker::Kind;

constexpr WordTable<TunnelDisconnectMarkerKind, 3> kindWords{{{
    {TunnelDisconnectMarkerKind::Invalid, "invalid"},
    {TunnelDisconnectMarkerKind::Retired, "retired"},
    {TunnelDisconnectMarkerKind::Unreachable, "unreachable"},
}}};
static_assert(kindWords.isOneToOne());

}  // namespace

std::string_view toWire(TunnelDisconnectMarkerKind kind) {
    return kindWords.word(kind);
}

TunnelDisconnectMarkerKind markerKind(TunnelHealthVerdict verdict) {
    switch (verdict) {
        case TunnelHealthVerdict::Invalid: return TunnelDisconnectMarkerKind::Invalid;
        case TunnelHealthVerdict::Retired: return TunnelDisconnectMarkerKind::Retired;
        case TunnelHealthVerdict::Unreachable: return TunnelDisconnectMarkerKind::Unreachable;
    }
    return TunnelDisconnectMarkerKind::Invalid;
}

TunnelDisconnectMarker TunnelDisconnectMarker::make(TunnelDisconnectMarkerKind kind, const SharedTunnelConfig& config,
                                                    Date writtenAt) {
    return {kind, config.configId, config.credentialFingerprint, writtenAt};
}

std::optional<TunnelHealthVerdict> TunnelDisconnectMarker::startRejection(const SharedTunnelConfig& config,
                                                                          Date now) const {
    if (configId != config.configId || credentialFingerprint != config.credentialFingerprint) return std::nullopt;
    const auto age = now - writtenAt;
    if (age < -futureTolerance) return std::nullopt;
    switch (kind) {
        case TunnelDisconnectMarkerKind::Invalid: return TunnelHealthVerdict::Invalid;
        case TunnelDisconnectMarkerKind::Retired: return TunnelHealthVerdict::Retired;
        case TunnelDisconnectMarkerKind::Unreachable:
            if (age < unreachableLifetime) return TunnelHealthVerdict::Unreachable;
            return std::nullopt;
    }
    return std::nullopt;
}

std::string TunnelDisconnectMarker::encoded() const {
    nlohmann::json object = nlohmann::json::object();
    object["configId"] = configId;
    object["credentialFingerprint"] = credentialFingerprint;
    object["kind"] = std::string(toWire(kind));
    object["writtenAt"] = JSONCoding::formatDate(writtenAt);
    return JSONCoding::encodeValue(object);
}

std::optional<TunnelDisconnectMarker> TunnelDisconnectMarker::decode(std::string_view text) {
    try {
        const nlohmann::json object = JSONCoding::parse(text);
        if (!object.is_object()) return std::nullopt;
        const auto text_ = [&](const char* key) -> std::optional<std::string> {
            const auto found = object.find(key);
            if (found == object.end() || !found->is_string()) return std::nullopt;
            return found->get<std::string>();
        };
        const auto configId = text_("configId");
        const auto fingerprint = text_("credentialFingerprint");
        const auto kindWord = text_("kind");
        const auto writtenAtText = text_("writtenAt");
        if (!configId || !fingerprint || !kindWord || !writtenAtText) return std::nullopt;
        const auto kind = kindWords.value(*kindWord);
        const auto writtenAt = JSONCoding::parseDate(*writtenAtText);
        if (!kind || !writtenAt) return std::nullopt;
        return TunnelDisconnectMarker{*kind, *configId, *fingerprint, *writtenAt};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace qiv
