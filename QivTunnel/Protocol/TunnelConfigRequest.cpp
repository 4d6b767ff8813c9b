#include "QivTunnel/Protocol/TunnelConfigRequest.h"

#include "QivTunnel/Protocol/TunnelRequestError.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;
using Request = TunnelConfigRequest;

QCborMap fieldsOf(const Request::Handshake&) {
    return {};
}
QCborMap fieldsOf(const Request::Store& request) {
    return {{TunnelWire::key(Field::payload), TunnelWire::fromBytes(request.payload)}};
}
QCborMap fieldsOf(const Request::Clear&) {
    return {};
}

Request read(const std::string& op, const QCborMap& message) {
    if (op == Request::Handshake::op) return {Request::Handshake{}};
    if (op == Request::Store::op) return {Request::Store{TunnelWire::bytes(message, Field::payload)}};
    if (op == Request::Clear::op) return {Request::Clear{}};
    throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest, TunnelProtocol::unknownRequestText(op));
}

}  // namespace

QCborMap TunnelConfigRequest::toCbor(std::int64_t id) const {
    return std::visit(
        [id](const auto& request) {
            return TunnelProtocol::requestMessage(id, std::decay_t<decltype(request)>::op, fieldsOf(request));
        },
        value);
}

TunnelConfigRequest TunnelConfigRequest::fromCbor(const QCborMap& message) {
    try {
        return read(TunnelWire::text(message, Field::op), message);
    } catch (const TunnelWireError& error) {
        throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest,
                                 std::string(TunnelProtocol::Text::malformedRequest) + error.what());
    }
}

QCborMap Request::Handshake::encodeReply(const Reply& version) {
    return {{TunnelWire::key(Field::version), TunnelWire::fromText(version)}};
}

Request::Handshake::Reply Request::Handshake::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalText(result, Field::version).value_or("");
}

QCborMap Request::Store::encodeReply(const Reply& refusal) {
    if (!refusal) return {};
    return {{TunnelWire::key(Field::refusal), TunnelWire::fromText(*refusal)}};
}

Request::Store::Reply Request::Store::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalText(result, Field::refusal);
}

QCborMap Request::Clear::encodeReply(const Reply& cleared) {
    return {{TunnelWire::key(Field::cleared), cleared}};
}

Request::Clear::Reply Request::Clear::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalBool(result, Field::cleared).value_or(false);
}

}  // namespace qiv
