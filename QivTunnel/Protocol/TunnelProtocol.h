#pragma once

#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QtCore/QCborMap>

#include <optional>

namespace qiv {

// The messages of the tunnel program's two sockets.
//
// Request:  {"id": n, "op": name, ...fields}
// Reply:    {"id": n, "result": {...}}  or  {"id": n, "error": {"code": text, "message": text}}
// Event:    {"event": "status", "identifier": text, "status": 0-5, "connectedDate"?: unix ms}
// Refusal:  {"refused": {"code": text, "message": text}}, sent once before the
//           program closes a connection it does not admit.
namespace TunnelProtocol {

inline constexpr const char* managementSocketName = "manage.sock";
inline constexpr const char* configurationSocketName = "config.sock";

// Management operations and their fields.
namespace Op {
inline constexpr const char* loadAll = "loadAll";                          // -> configurations: [map]
inline constexpr const char* save = "save";                                // configuration -> configuration
inline constexpr const char* remove = "remove";                            // identifier -> removed
inline constexpr const char* start = "start";                              // identifier, options? -> startSequence
inline constexpr const char* stop = "stop";                                // identifier?, startSequence? -> stopped
inline constexpr const char* status = "status";                            // identifier -> status, connectedDate?
inline constexpr const char* message = "message";                          // identifier, data -> reply?
inline constexpr const char* lastDisconnectError = "lastDisconnectError";  // identifier -> error?
inline constexpr const char* subscribe = "subscribe";                      // -> {} then status events
// Configuration socket.
inline constexpr const char* handshake = "handshake";  // -> version
inline constexpr const char* store = "store";          // payload -> refusal?
inline constexpr const char* clear = "clear";          // -> cleared
}  // namespace Op

namespace ErrorCode {
inline constexpr const char* invalidRequest = "invalidRequest";
inline constexpr const char* notFound = "notFound";
inline constexpr const char* disabled = "disabled";
inline constexpr const char* busy = "busy";  // another user's tunnel holds the host
inline constexpr const char* storeFailed = "storeFailed";
inline constexpr const char* internal = "internal";
}  // namespace ErrorCode

// Start options keep each value's kind: bytes, text or integer.
QCborMap encodeStartOptions(const TunnelStartOptions& options);
// Throws TunnelWireError for any other kind of value.
TunnelStartOptions decodeStartOptions(const QCborMap& map);

QCborMap encodeError(const TunnelSystemError& error);
// Throws TunnelWireError; chains deeper than TunnelSystemError::maxReadDepth are cut.
TunnelSystemError decodeError(const QCborMap& map);

QCborMap errorReply(std::int64_t id, const char* code, const std::string& message);
QCborMap resultReply(std::int64_t id, QCborMap result);

}  // namespace TunnelProtocol
}  // namespace qiv
