// Arbitrary bytes as what the other side of the tunnel hands over: a
// configuration payload (directly, in the start options, or from the store), a
// provider metadata entry, a request or a reply. Each reader must give a value
// or fail with its own error; what it accepts must write back and read again
// to the same value, and the start options must accept exactly the payloads the
// decoder accepts once the metadata vouches for them. Anything else is a bug.

#include "CoreKit/JSONCoding.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

using qiv::Bytes;
using qiv::JSONDecodingError;
using qiv::TunnelConfigPayload;
using qiv::TunnelConfigPayloadError;
namespace Transport = qiv::TunnelConfigTransport;

std::optional<TunnelConfigPayload> decodePayload(const Bytes& bytes) {
    try {
        return TunnelConfigPayload::decode(bytes);
    } catch (const TunnelConfigPayloadError&) {
        return std::nullopt;
    }
}

void checkPayload(const Bytes& bytes) {
    const auto payload = decodePayload(bytes);
    if (payload) {
        Bytes again;
        try {
            again = payload->encoded();
        } catch (const TunnelConfigPayloadError& error) {
            // Fields the reader fills in (a legacy id, the probe defaults) may
            // push a payload near the limit over it; nothing else may fail.
            if (error.kind() != TunnelConfigPayloadError::Kind::PayloadTooLarge) __builtin_trap();
            again.clear();
        }
        if (!again.empty() && !(decodePayload(again) == payload)) __builtin_trap();
    }

    // Vouched for by digest and id, the start options take exactly what the decoder takes.
    const std::string configId = payload ? payload->config.configId : std::string("fuzz-id");
    const auto provider =
        Transport::providerConfiguration(qiv::TunnelProviderMeta(2, configId, qiv::TunnelProviderMeta::digest(bytes)));
    try {
        const auto resolved = Transport::resolve(Transport::startOptionsCarrying(bytes), provider, std::nullopt);
        if (!payload || !(resolved.payload == *payload) || !resolved.shouldPersist()) __builtin_trap();
    } catch (const Transport::ResolveError& error) {
        if (payload || error.kind() != Transport::ResolveError::Kind::Rejected) __builtin_trap();
    }
    // The same bytes from the store, named by id in the options.
    try {
        const auto resolved = Transport::resolve(Transport::startOptions(configId), provider, bytes);
        if (!payload || resolved.shouldPersist()) __builtin_trap();
    } catch (const Transport::ResolveError&) {
        if (payload) __builtin_trap();
    }
}

void checkMetadata(std::string_view text) {
    nlohmann::json value;
    try {
        value = qiv::JSONCoding::parse(text);
    } catch (const JSONDecodingError&) {
        return;
    }
    const auto meta = qiv::TunnelProviderMeta::read(nlohmann::json{{qiv::TunnelProviderMeta::key, value}});
    if (!meta) return;
    if (meta->payloadSHA256() && !meta->configId()) __builtin_trap();
    if (qiv::TunnelProviderMeta::read(Transport::providerConfiguration(*meta)) != meta) __builtin_trap();
}

void checkMessages(const Bytes& bytes) {
    try {
        const auto message = qiv::TunnelMessage::decode(bytes);
        if (!(qiv::TunnelMessage::decode(message.encoded()) == message)) __builtin_trap();
    } catch (const JSONDecodingError&) {}
    try {
        const auto reply = qiv::TunnelMessageResponse::decode(bytes);
        if (!(qiv::TunnelMessageResponse::decode(reply.encoded()) == reply)) __builtin_trap();
    } catch (const JSONDecodingError&) {}
    // The tunnel's side answers everything with a reply it can read itself.
    const Bytes answer =
        qiv::TunnelMessageResponse::answer(bytes, [](qiv::TunnelMessage) { return qiv::TunnelMessageResponse{}; });
    (void)qiv::TunnelMessageResponse::decode(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    checkPayload(bytes);
    checkMetadata(std::string_view(reinterpret_cast<const char*>(data), size));
    checkMessages(bytes);
    return 0;
}
