#include "VPNKit/Runtime/TunnelMessage.h"

#include "CoreKit/JSONCoding.h"
#include "VPNKit/Runtime/TunnelCaseCoding.h"

#include <array>
#include <utility>

namespace qiv {
namespace {

using TunnelMessageKind = TunnelMessage::Kind;

constexpr std::array<std::pair<TunnelMessageKind, std::string_view>, 4> caseNames{{
    {TunnelMessageKind::Status, "status"},
    {TunnelMessageKind::EngineVersion, "engineVersion"},
    {TunnelMessageKind::Probe, "probe"},
    {TunnelMessageKind::ReloadConfiguration, "reloadConfiguration"},
}};

}  // namespace

Bytes TunnelMessage::encoded() const {
    std::string_view name = "status";
    for (const auto& [candidate, text] : caseNames) {
        if (candidate == kind) name = text;
    }
    const std::string text = JSONCoding::encodeValue(TunnelCaseCoding::encode(name));
    return Bytes(text.begin(), text.end());
}

TunnelMessage TunnelMessage::decode(std::span<const std::uint8_t> data) {
    return decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TunnelMessage TunnelMessage::decode(std::string_view data) {
    if (data.size() > maxEncodedBytes) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "消息过大");
    }
    const auto found =
        TunnelCaseCoding::decode(JSONCoding::parse(data), {"status", "engineVersion", "probe", "reloadConfiguration"});
    for (const auto& [kind, name] : caseNames) {
        if (name == found.name) return TunnelMessage{kind};
    }
    throw JSONDecodingError(JSONDecodingError::Kind::typeMismatch, std::string(TunnelCaseCoding::keyCountDescription));
}

}  // namespace qiv
