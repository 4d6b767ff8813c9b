#pragma once

#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "VPNKit/Runtime/TunnelStatus.h"
#include "VPNKit/Runtime/TunnelSystemError.h"

#include <QtCore/QCborMap>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// The words of the tunnel program's two sockets, each written once here; the
// typed messages (TunnelManagementRequest, TunnelConfigRequest,
// TunnelServerMessage) are built from them.
//
// Request:  {"id": n, "op": name, ...fields}
// Reply:    {"id": n, "result": {...}}  or  {"id": n, "error": {"code": text, "message": text}}
// Event:    {"event": "status", "identifier": text, "status": 0-5, "connectedDate"?: unix ms,
//            "startSequence"?: n, "error"?: disconnect error}
//           {"event": "notice", "identifier": text, "notice": text, "title": text, "body": text}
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
inline constexpr const char* status = "status";  // identifier -> status, connectedDate?, startSequence?, error?
inline constexpr const char* message = "message";                          // identifier, data -> reply?
inline constexpr const char* lastDisconnectError = "lastDisconnectError";  // identifier -> error?
inline constexpr const char* subscribe = "subscribe";                      // -> {} then status events
// Configuration socket.
inline constexpr const char* handshake = "handshake";  // -> version
inline constexpr const char* store = "store";          // payload -> refusal?
inline constexpr const char* clear = "clear";          // -> cleared
}  // namespace Op

namespace Field {
// Envelopes.
inline constexpr const char* id = "id";
inline constexpr const char* op = "op";
inline constexpr const char* result = "result";
inline constexpr const char* error = "error";
inline constexpr const char* event = "event";
inline constexpr const char* refused = "refused";
inline constexpr const char* code = "code";
inline constexpr const char* message = "message";
// Requests and results.
inline constexpr const char* identifier = "identifier";
inline constexpr const char* configuration = "configuration";
inline constexpr const char* configurations = "configurations";
inline constexpr const char* removed = "removed";
inline constexpr const char* options = "options";
inline constexpr const char* startSequence = "startSequence";
inline constexpr const char* stopped = "stopped";
inline constexpr const char* status = "status";
inline constexpr const char* connectedDate = "connectedDate";
inline constexpr const char* data = "data";
inline constexpr const char* reply = "reply";
inline constexpr const char* version = "version";
inline constexpr const char* payload = "payload";
inline constexpr const char* refusal = "refusal";
inline constexpr const char* cleared = "cleared";
// A notice for the user.
inline constexpr const char* notice = "notice";
inline constexpr const char* title = "title";
inline constexpr const char* body = "body";
// A disconnect error.
inline constexpr const char* domain = "domain";
inline constexpr const char* description = "description";
inline constexpr const char* underlying = "underlying";
// A saved VPN configuration.
inline constexpr const char* localizedDescription = "localizedDescription";
inline constexpr const char* enabled = "enabled";
inline constexpr const char* protocol = "protocol";
inline constexpr const char* providerBundleIdentifier = "providerBundleIdentifier";
inline constexpr const char* serverAddress = "serverAddress";
inline constexpr const char* providerConfiguration = "providerConfiguration";
inline constexpr const char* disconnectOnSleep = "disconnectOnSleep";
}  // namespace Field

namespace Event {
inline constexpr const char* status = "status";
inline constexpr const char* notice = "notice";  // the running tunnel has something to tell its owner
}  // namespace Event

namespace ErrorCode {
inline constexpr const char* invalidRequest = "invalidRequest";
inline constexpr const char* notFound = "notFound";
inline constexpr const char* disabled = "disabled";
inline constexpr const char* busy = "busy";  // another user's tunnel holds the host
inline constexpr const char* storeFailed = "storeFailed";
inline constexpr const char* internal = "internal";
}  // namespace ErrorCode

// What the program answers, for the user.
namespace Text {
inline constexpr const char* unknownRequest = "未知的请求：";      // followed by the operation
inline constexpr const char* malformedRequest = "请求格式不对：";  // followed by what is wrong
inline constexpr const char* invalidIdentifier = "配置标识无效";
inline constexpr const char* invalidSequence = "启动序号无效";
inline constexpr const char* handshakeFirst = "请先握手";
inline constexpr const char* tooManyRequests = "请求过多，请稍后再试";
inline constexpr const char* tooManyConnections = "连接过多，请稍后再试";
inline constexpr const char* shuttingDown = "隧道服务正在退出";
inline constexpr const char* internalError = "隧道服务内部错误";
inline constexpr const char* configurationMissing = "VPN 配置不存在";
inline constexpr const char* configurationDisabled = "VPN 配置未启用";
inline constexpr const char* hostTaken = "本机上另一位用户的 VPN 正在使用，请等其断开后再试";
inline constexpr const char* stateFolderUnavailable = "连接配置写入失败：状态目录不可用";
inline constexpr const char* replyTooLarge = "隧道服务的回复过大，无法送达";
}  // namespace Text

// The text of an unknown-operation error. The operation is shown only in
// part (at most `shownOperationBytes`, cut between characters), so that the
// answer to any request fits in a frame.
inline constexpr std::size_t shownOperationBytes = 64;
std::string unknownRequestText(const std::string& op);

// What every request starts with; nothing when the message is no request.
struct RequestHeader {
    std::int64_t id = 0;
    std::string op;
};
std::optional<RequestHeader> requestHeader(const QCborMap& message);
QCborMap requestMessage(std::int64_t id, const char* op, QCborMap fields = {});

// Start options keep each value's kind: bytes, text or integer.
QCborMap encodeStartOptions(const TunnelStartOptions& options);
// Throws TunnelWireError for any other kind of value.
TunnelStartOptions decodeStartOptions(const QCborMap& map);

QCborMap encodeError(const TunnelSystemError& error);
// Throws TunnelWireError; chains deeper than TunnelSystemError::maxReadDepth are cut.
TunnelSystemError decodeError(const QCborMap& map);

// A tunnel's status as the status reply and the status event both carry it.
void encodeStatus(QCborMap& into, const TunnelStatus& status);
// Throws TunnelWireError; a number outside the statuses is invalid.
TunnelStatus decodeStatus(const QCborMap& map);

}  // namespace TunnelProtocol
}  // namespace qiv
