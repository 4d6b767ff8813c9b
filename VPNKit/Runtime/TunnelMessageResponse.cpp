#include "VPNKit/Runtime/TunnelMessageResponse.h"

#include "CoreKit/JSONCoding.h"
#include "VPNKit/Runtime/TunnelCaseCoding.h"

namespace qiv {
namespace {

using json = nlohmann::json;

json encodeValue(const TunnelMessageResponse::Status& reply) {
    return TunnelCaseCoding::encode("status", JSONCoding::toJSON(reply.status, false));
}
json encodeValue(const TunnelMessageResponse::EngineVersion& reply) {
    return TunnelCaseCoding::encode("engineVersion", reply.version);
}
json encodeValue(const TunnelMessageResponse::Probe& reply) {
    return TunnelCaseCoding::encode("probe", JSONCoding::toJSON(reply.outcome, false));
}
json encodeValue(const TunnelMessageResponse::Reloaded&) {
    return TunnelCaseCoding::encode("reloaded");
}
json encodeValue(const TunnelMessageResponse::Failure& reply) {
    return TunnelCaseCoding::encode("failure", reply.reason);
}

template <class T>
T readUnlabelled(const TunnelCaseCoding::Case& found) {
    try {
        return JSONCoding::fromJSON<T>(TunnelCaseCoding::unlabelled(found), false);
    } catch (JSONDecodingError& error) {
        error.prependKey("_0");
        error.prependKey(found.name);
        throw;
    }
}

Bytes toBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

Bytes TunnelMessageResponse::encoded() const {
    return toBytes(JSONCoding::encodeValue(std::visit([](const auto& reply) { return encodeValue(reply); }, value)));
}

TunnelMessageResponse TunnelMessageResponse::decode(std::span<const std::uint8_t> data) {
    return decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TunnelMessageResponse TunnelMessageResponse::decode(std::string_view data) {
    if (data.size() > TunnelMessage::maxEncodedBytes) {
        throw JSONDecodingError(JSONDecodingError::Kind::dataCorrupted, "消息过大");
    }
    const json document = JSONCoding::parse(data);
    const auto found = TunnelCaseCoding::decode(document, {"status", "engineVersion", "probe", "reloaded", "failure"});
    if (found.name == "status") return {Status{readUnlabelled<TunnelRuntimeStatus>(found)}};
    if (found.name == "engineVersion") return {EngineVersion{readUnlabelled<std::string>(found)}};
    if (found.name == "probe") return {Probe{readUnlabelled<TunnelProbeOutcome>(found)}};
    if (found.name == "reloaded") return {Reloaded{}};
    return {Failure{readUnlabelled<std::string>(found)}};
}

Bytes TunnelMessageResponse::answer(std::span<const std::uint8_t> request,
                                    const std::function<TunnelMessageResponse(TunnelMessage)>& handler) {
    TunnelMessage message;
    try {
        message = TunnelMessage::decode(request);
    } catch (const JSONDecodingError& error) {
        return failure(std::string("无法识别的请求：") + error.what()).encoded();
    }
    try {
        return handler(message).encoded();
    } catch (...) {
        return failure("请求处理失败").encoded();
    }
}

}  // namespace qiv
