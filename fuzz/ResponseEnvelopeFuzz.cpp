// Arbitrary bytes as a whole reply body: the envelope's header, then the typed
// "data" of each VPN reply. A body must give a header or none, and a record or
// DomainError::decoding; any other outcome is a bug.

#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/Records/AreaRecords.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/ProbeRecords.h"
#include "DataKit/Records/TunnelProfileRecords.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Decoding failures are logged; keep the formatting running but the output quiet.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

template <class T>
void decodeAs(std::string_view body, const char* operationId, bool preservesResponseKeys = false) {
    qiv::EndpointDescription description =
        qiv::EndpointDescription::standard(operationId, qiv::HTTPMethod::Get, "/app/v1/fuzz");
    description.auth = qiv::EndpointAuth::None;
    description.signing = qiv::EndpointSigning::None;
    description.preservesResponseKeys = preservesResponseKeys;
    description.broadcastsSessionEvents = false;
    description.allowsTokenRefresh = false;
    const qiv::Endpoint<T> endpoint(description, {});
    try {
        (void)qiv::ResponseEnvelope::decode(body, endpoint);
    } catch (const qiv::DomainError& error) {
        if (error.kind() != qiv::DomainError::Kind::Decoding) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    qInstallMessageHandler(discardMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)qiv::ResponseEnvelope::readHeader(body);

    decodeAs<qiv::TunnelProfileDTO>(body, "getTunnelProfile");
    decodeAs<qiv::TunnelProfileDTO>(body, "getTunnelProfile", /*preservesResponseKeys=*/true);
    decodeAs<qiv::NodeCatalogDTO>(body, "getNodeCatalog");
    decodeAs<qiv::PinNodeResultDTO>(body, "pinNode");
    decodeAs<qiv::NodeAreasDTO>(body, "getNodeAreas");
    decodeAs<qiv::ProbeTargetsDTO>(body, "getProbeTargets");
    decodeAs<qiv::ExitIPDTO>(body, "getExitIP");
    decodeAs<qiv::EmptyData>(body, "unpinNode");
    return 0;
}
