#include "QivTunnel/Protocol/TunnelManagementRequest.h"

#include "QivTunnel/Protocol/TunnelRequestError.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;
using Request = TunnelManagementRequest;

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
QCborMap fieldsOf(const Request::LoadAll&) {
    return {};
}
QCborMap fieldsOf(const Request::Save& request) {
    return {{TunnelWire::key(Field::configuration), request.configuration.toCbor()}};
}
QCborMap fieldsOf(const Request::Remove& request) {
    return withIdentifier(request.identifier);
}
QCborMap fieldsOf(const Request::Start& request) {
    QCborMap fields = withIdentifier(request.identifier);
    if (request.options) {
        fields.insert(TunnelWire::key(Field::options), TunnelProtocol::encodeStartOptions(*request.options));
    }
    return fields;
}
QCborMap fieldsOf(const Request::Stop& request) {
    QCborMap fields = request.identifier ? withIdentifier(*request.identifier) : QCborMap{};
    if (request.startSequence) {
        fields.insert(TunnelWire::key(Field::startSequence), static_cast<qint64>(*request.startSequence));
    }
    return fields;
}
QCborMap fieldsOf(const Request::Status& request) {
    return withIdentifier(request.identifier);
}
QCborMap fieldsOf(const Request::Message& request) {
    return withIdentifier(request.identifier, {{TunnelWire::key(Field::data), TunnelWire::fromBytes(request.data)}});
}
QCborMap fieldsOf(const Request::LastDisconnectError& request) {
    return withIdentifier(request.identifier);
}
QCborMap fieldsOf(const Request::Subscribe&) {
    return {};
}

// In the order the program has always checked them.
Request read(const std::string& op, const QCborMap& message) {
    if (op == Request::LoadAll::op) return {Request::LoadAll{}};
    if (op == Request::Save::op) {
        return {Request::Save{TunnelVPNConfiguration::fromCbor(TunnelWire::map(message, Field::configuration))}};
    }
    if (op == Request::Remove::op) return {Request::Remove{identifierIn(message)}};
    if (op == Request::Start::op) {
        Request::Start start{identifierIn(message), std::nullopt};
        if (auto options = TunnelWire::optionalMap(message, Field::options)) {
            start.options = TunnelProtocol::decodeStartOptions(*options);
        }
        return {std::move(start)};
    }
    if (op == Request::Stop::op) {
        Request::Stop stop;
        if (message.contains(TunnelWire::key(Field::identifier))) stop.identifier = identifierIn(message);
        stop.startSequence = sequenceIn(message);
        return {std::move(stop)};
    }
    if (op == Request::Status::op) return {Request::Status{identifierIn(message)}};
    if (op == Request::Message::op) {
        std::string identifier = identifierIn(message);
        return {Request::Message{std::move(identifier), TunnelWire::bytes(message, Field::data)}};
    }
    if (op == Request::LastDisconnectError::op) return {Request::LastDisconnectError{identifierIn(message)}};
    if (op == Request::Subscribe::op) return {Request::Subscribe{}};
    throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest, TunnelProtocol::unknownRequestText(op));
}

}  // namespace

QCborMap TunnelManagementRequest::toCbor(std::int64_t id) const {
    return std::visit(
        [id](const auto& request) {
            return TunnelProtocol::requestMessage(id, std::decay_t<decltype(request)>::op, fieldsOf(request));
        },
        value);
}

TunnelManagementRequest TunnelManagementRequest::fromCbor(const QCborMap& message) {
    try {
        return read(TunnelWire::text(message, Field::op), message);
    } catch (const TunnelWireError& error) {
        throw TunnelRequestError(TunnelProtocol::ErrorCode::invalidRequest,
                                 std::string(TunnelProtocol::Text::malformedRequest) + error.what());
    }
}

QCborMap Request::LoadAll::encodeReply(const Reply& reply) {
    QCborArray list;
    for (const auto& configuration : reply) list.append(configuration.toCbor());
    return {{TunnelWire::key(Field::configurations), list}};
}

Request::LoadAll::Reply Request::LoadAll::decodeReply(const QCborMap& result) {
    Reply list;
    for (const QCborValue& entry : TunnelWire::optionalArray(result, Field::configurations).value_or(QCborArray{})) {
        if (!entry.isMap()) throw TunnelWireError("every configuration is a map");
        list.push_back(TunnelVPNConfiguration::fromCbor(entry.toMap()));
    }
    return list;
}

QCborMap Request::Save::encodeReply(const Reply& reply) {
    return {{TunnelWire::key(Field::configuration), reply.toCbor()}};
}

Request::Save::Reply Request::Save::decodeReply(const QCborMap& result) {
    return TunnelVPNConfiguration::fromCbor(TunnelWire::map(result, Field::configuration));
}

QCborMap Request::Remove::encodeReply(const Reply& removed) {
    return {{TunnelWire::key(Field::removed), removed}};
}

Request::Remove::Reply Request::Remove::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalBool(result, Field::removed).value_or(false);
}

QCborMap Request::Start::encodeReply(const Reply& startSequence) {
    return {{TunnelWire::key(Field::startSequence), static_cast<qint64>(startSequence)}};
}

Request::Start::Reply Request::Start::decodeReply(const QCborMap& result) {
    const std::int64_t sequence = TunnelWire::integer(result, Field::startSequence);
    if (sequence <= 0) throw TunnelWireError("field startSequence must be positive");
    return static_cast<std::uint64_t>(sequence);
}

QCborMap Request::Stop::encodeReply(const Reply& stopped) {
    return {{TunnelWire::key(Field::stopped), stopped}};
}

Request::Stop::Reply Request::Stop::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalBool(result, Field::stopped).value_or(false);
}

QCborMap Request::Status::encodeReply(const Reply& status) {
    QCborMap result;
    TunnelProtocol::encodeStatus(result, status);
    return result;
}

Request::Status::Reply Request::Status::decodeReply(const QCborMap& result) {
    return TunnelProtocol::decodeStatus(result);
}

QCborMap Request::Message::encodeReply(const Reply& reply) {
    if (!reply) return {};
    return {{TunnelWire::key(Field::reply), TunnelWire::fromBytes(*reply)}};
}

Request::Message::Reply Request::Message::decodeReply(const QCborMap& result) {
    return TunnelWire::optionalBytes(result, Field::reply);
}

QCborMap Request::LastDisconnectError::encodeReply(const Reply& error) {
    if (!error) return {};
    return {{TunnelWire::key(Field::error), TunnelProtocol::encodeError(*error)}};
}

Request::LastDisconnectError::Reply Request::LastDisconnectError::decodeReply(const QCborMap& result) {
    if (auto error = TunnelWire::optionalMap(result, Field::error)) return TunnelProtocol::decodeError(*error);
    return std::nullopt;
}

QCborMap Request::Subscribe::encodeReply(const Reply&) {
    return {};
}

Request::Subscribe::Reply Request::Subscribe::decodeReply(const QCborMap&) {
    return {};
}

}  // namespace qiv
