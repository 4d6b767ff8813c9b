#include "QivTunnel/Protocol/TunnelServerMessage.h"

#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;

QCborMap explanation(const std::string& code, const std::string& message) {
    return {{TunnelWire::key(Field::code), TunnelWire::fromText(code)},
            {TunnelWire::key(Field::message), TunnelWire::fromText(message)}};
}

QCborMap encode(const TunnelReply& reply) {
    QCborMap map{{TunnelWire::key(Field::id), static_cast<qint64>(reply.id)}};
    if (const auto* failure = std::get_if<TunnelReply::Failure>(&reply.outcome)) {
        map.insert(TunnelWire::key(Field::error), explanation(failure->code, failure->message));
    } else {
        map.insert(TunnelWire::key(Field::result), std::get<QCborMap>(reply.outcome));
    }
    return map;
}

QCborMap encode(const TunnelStatusEvent& event) {
    QCborMap map{{TunnelWire::key(Field::event), QString::fromLatin1(TunnelProtocol::Event::status)},
                 {TunnelWire::key(Field::identifier), TunnelWire::fromText(event.identifier)}};
    TunnelProtocol::encodeStatus(map, event.status);
    return map;
}

QCborMap encode(const TunnelNoticeEvent& event) {
    return {{TunnelWire::key(Field::event), QString::fromLatin1(TunnelProtocol::Event::notice)},
            {TunnelWire::key(Field::identifier), TunnelWire::fromText(event.identifier)},
            {TunnelWire::key(Field::notice), TunnelWire::fromText(event.notice)},
            {TunnelWire::key(Field::title), TunnelWire::fromText(event.title)},
            {TunnelWire::key(Field::body), TunnelWire::fromText(event.body)}};
}

QCborMap encode(const TunnelRefusal& refusal) {
    return {{TunnelWire::key(Field::refused), explanation(refusal.code, refusal.message)}};
}

}  // namespace

QCborMap TunnelServerMessage::toCbor() const {
    return std::visit([](const auto& message) { return encode(message); }, value);
}

std::optional<TunnelServerMessage> TunnelServerMessage::fromCbor(const QCborMap& message) {
    if (auto refused = TunnelWire::optionalMap(message, Field::refused)) {
        return TunnelServerMessage{TunnelRefusal{TunnelWire::optionalText(*refused, Field::code).value_or(""),
                                                 TunnelWire::optionalText(*refused, Field::message).value_or("")}};
    }
    if (auto event = TunnelWire::optionalText(message, Field::event)) {
        if (*event == TunnelProtocol::Event::notice) {
            return TunnelServerMessage{TunnelNoticeEvent{
                TunnelWire::text(message, Field::identifier), TunnelWire::text(message, Field::notice),
                TunnelWire::text(message, Field::title), TunnelWire::text(message, Field::body)}};
        }
        if (*event != TunnelProtocol::Event::status) return std::nullopt;
        return TunnelServerMessage{
            TunnelStatusEvent{TunnelWire::text(message, Field::identifier), TunnelProtocol::decodeStatus(message)}};
    }
    TunnelReply reply;
    reply.id = TunnelWire::integer(message, Field::id);
    if (auto error = TunnelWire::optionalMap(message, Field::error)) {
        reply.outcome = TunnelReply::Failure{TunnelWire::optionalText(*error, Field::code).value_or(""),
                                             TunnelWire::optionalText(*error, Field::message).value_or("")};
    } else {
        reply.outcome = TunnelWire::optionalMap(message, Field::result).value_or(QCborMap{});
    }
    return TunnelServerMessage{std::move(reply)};
}

}  // namespace qiv
