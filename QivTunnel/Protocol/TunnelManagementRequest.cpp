#include "QivTunnel/Protocol/TunnelManagementRequest.h"

#include "QivTunnel/Protocol/TunnelRequestError.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;
using TunnelManagementRequestRequest = TunnelManagementRequest;

std::string identifierIn(const QCborMap& message) {
    std::string identifier = TunnelWire::text(message, Field::identifier);
    if (!isValidConfigurationIdentifier(identifier)) {
        throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest, TunnelProtocol::Text::invalidIdentifier);
    }
    return identifier;
}

std::optional<std::uint64_t> sequenceIn(const QCborMap& message) {
    const auto value = TunnelWire::optionalInteger(message, Field::startSequence);
    if (!value) return std::nullopt;
    if (*value <= 0) {
        throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest, TunnelProtocol::Text::invalidSequence);
    }
    return static_cast<std::uint64_t>(*value);
}

QCborMap withIdentifier(const std::string& identifier, QCborMap fields = {}) {
    fields.insert(TunnelWire::key(Field::identifier), TunnelWire::fromText(identifier));
    return fields;
}

// The fields of each request, written and read in one place.
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::LoadAll&) {
    return {};
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Save& request) {
    return {{TunnelWire::key(Field::configuration), request.configuration.toCbor()}};
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Remove& request) {
    return withIdentifier(request.identifier);
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Start& request) {
    QCborMap fields = withIdentifier(request.identifier);
    if (request.options) {
        fields.insert(TunnelWire::key(Field::options), TunnelProtocol::encodeStartOptions(*request.options));
    }
    return fields;
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Stop& request) {
    QCborMap fields = request.identifier ? withIdentifier(*request.identifier) : QCborMap{};
    if (request.startSequence) {
        fields.insert(TunnelWire::key(Field::startSequence), static_cast<qint64>(*request.startSequence));
    }
    return fields;
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Status& request) {
    return withIdentifier(request.identifier);
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Message& request) {
    return withIdentifier(request.identifier, {{TunnelWire::key(Field::data), TunnelWire::fromBytes(request.data)}});
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::LastDisconnectError& request) {
    return withIdentifier(request.identifier);
}
QCborMap tunnelManagementRequestFieldsOf(const TunnelManagementRequestRequest::Subscribe&) {
    return {};
}

// In the order the program has always checked them.
TunnelManagementRequestRequest tunnelManagementRequestRead(const std::string& op, const QCborMap& message) {
    if (op == TunnelManagementRequestRequest::LoadAll::op) return {TunnelManagementRequestRequest::LoadAll{}};
    if (op == TunnelManagementRequestRequest::Save::op) {
        return {TunnelManagementRequestRequest::Save{
            TunnelVPNConfiguration::fromCbor(TunnelWire::map(message, Field::configuration))}};
    }
    if (op == TunnelManagementRequestRequest::Remove::op)
        return {TunnelManagementRequestRequest::Remove{identifierIn(message)}};
    if (op == TunnelManagementRequestRequest::Start::op) {
        TunnelManagementRequestRequest::Start start{identifierIn(message), std::nullopt};
        if (auto options = TunnelWire::optionalMap(message, Field::options)) {
            start.options = TunnelProtocol::decodeStartOptions(*options);
        }
        return {std::move(start)};
    }
    if (op == TunnelManagementRequestRequest::Stop::op) {
        TunnelManagementRequestRequest::Stop stop;
        if (message.contains(TunnelWire::key(Field::identifier))) stop.identifier = identifierIn(message);
        stop.startSequence = sequenceIn(message);
        return {std::move(stop)};
    }
    if (op == TunnelManagementRequestRequest::Status::op)
        return {TunnelManagementRequestRequest::Status{identifierIn(message)}};
    if (op == TunnelManagementRequestRequest::Message::op) {
        std::string identifier = identifierIn(message);
        return {
            TunnelManagementRequestRequest::Message{std::move(identifier), TunnelWire::bytes(message, Field::data)}};
    }
    if (op == TunnelManagementRequestRequest::LastDisconnectError::op)
        return {TunnelManagementRequestRequest::LastDisconnectError{identifierIn(message)}};
    if (op == TunnelManagementRequestRequest::Subscribe::op) return {TunnelManagementRequestRequest::Subscribe{}};
    throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest, TunnelProtocol::unknownRequestText(op));
}

}  // namespace

QCborMap TunnelManagementRequest::toCbor(std::int64_t id) const {
    return std::visit(
        [id](const auto& request) {
            return TunnelProtocol::requestMessage(id, std::decay_t<decltype(request)>::op,
                                                  tunnelManagementRequestFieldsOf(request));
        },
        value);
}

TunnelManagementRequest TunnelManagementRequest::fromCbor(const QCborMap& message) {
    try {
        return tunnelManagementRequestRead(TunnelWire::text(message, Field::op), message);
    } catch (const TunnelWireError& error) {
        throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest,
                                 std::string(TunnelProtocol::Text::malformedRequest) + error.what());
    }
}

QCborMap TunnelManagementRequestRequest::LoadAll::encodeReply(const Reply& reply) {
    QCborArray list;
    for (const auto& configuration : reply) list.append(configuration.toCbor());
    return {{TunnelWire::key(Field::configurations), list}};
}

TunnelManagementRequestRequest::LoadAll::Reply TunnelManagementRequestRequest::LoadAll::decodeReply(
    const QCborMap& result) {
    Reply list;
    for (const QCborValue& entry : TunnelWire::optionalArray(result, Field::configurations).value_or(QCborArray{})) {
        if (!entry.isMap()) throw TunnelWireError("every configuration is a map");
        list.push_back(TunnelVPNConfiguration::fromCbor(entry.toMap()));
    }
    return list;
}

QCborMap TunnelManagementRequestRequest::Save::encodeReply(const Reply& reply) {
    return {{TunnelWire::key(Field::configuration), reply.toCbor()}};
}

TunnelManagementRequestRequest::Save::Reply TunnelManagementRequestRequest::Save::decodeReply(const QCborMap& result) {
    return TunnelVPNConfiguration::fromCbor(TunnelWire::map(result, Field::configuration));
}

QCborMap TunnelManagementRequestRequest::Remove::encodeReply(const Reply& removed) {
    return {{TunnelWire::key(Field::removed), removed}};
}

TunnelManagementRequestRequest::Remove::Reply TunnelManagementRequestRequest::Remove::decodeReply(
    const QCborMap& result) {
    return TunnelWire::optionalBool(result, Field::removed).value_or(false);
}

QCborMap TunnelManagementRequestRequest::Start::encodeReply(const Reply& startSequence) {
    return {{TunnelWire::key(Field::startSequence), static_cast<qint64>(startSequence)}};
}

TunnelManagementRequestRequest::Start::Reply TunnelManagementRequestRequest::Start::decodeReply(
    const QCborMap& result) {
    const std::int64_t sequence = TunnelWire::integer(result, Field::startSequence);
    if (sequence <= 0) throw TunnelWireError("field startSequence must be positive");
    return static_cast<std::uint64_t>(sequence);
}

QCborMap TunnelManagementRequestRequest::Stop::encodeReply(const Reply& stopped) {
    return {{TunnelWire::key(Field::stopped), stopped}};
}

TunnelManagementRequestRequest::Stop::Reply TunnelManagementRequestRequest::Stop::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalBool(result, Field::stopped).value_or(false);
}

QCborMap TunnelManagementRequestRequest::Status::encodeReply(const Reply& status) {
    QCborMap result;
    TunnelProtocol::encodeStatus(result, status);
    return result;
}

TunnelManagementRequestRequest::Status::Reply TunnelManagementRequestRequest::Status::decodeReply(
    const QCborMap& result) {
    return TunnelProtocol::decodeStatus(result);
}

QCborMap TunnelManagementRequestRequest::Message::encodeReply(const Reply& reply) {
    if (!reply) return {};
    return {{TunnelWire::key(Field::reply), TunnelWire::fromBytes(*reply)}};
}

TunnelManagementRequestRequest::Message::Reply TunnelManagementRequestRequest::Message::decodeReply(
    const QCborMap& result) {
    return TunnelWire::optionalBytes(result, Field::reply);
}

QCborMap TunnelManagementRequestRequest::LastDisconnectError::encodeReply(const Reply& error) {
    if (!error) return {};
    return {{TunnelWire::key(Field::error), TunnelProtocol::encodeError(*error)}};
}

TunnelManagementRequestRequest::LastDisconnectError::Reply
TunnelManagementRequestRequest::LastDisconnectError::decodeReply(const QCborMap& result) {
    if (auto error = TunnelWire::optionalMap(result, Field::error)) return TunnelProtocol::decodeError(*error);
    return std::nullopt;
}

QCborMap TunnelManagementRequestRequest::Subscribe::encodeReply(const Reply&) {
    return {};
}

TunnelManagementRequestRequest::Subscribe::Reply TunnelManagementRequestRequest::Subscribe::decodeReply(
    const QCborMap&) {
    return {};
}

}  // namespace qiv
