#include "QivTunnel/Protocol/TunnelProtocol.h"

#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

TunnelSystemError decodeErrorAt(const QCborMap& map, int depth) {
    TunnelSystemError error;
    error.domain = TunnelWire::text(map, "domain");
    error.code = TunnelWire::integer(map, "code");
    error.description = TunnelWire::optionalText(map, "description").value_or("");
    if (auto underlying = TunnelWire::optionalMap(map, "underlying");
        underlying && depth + 1 < TunnelSystemError::maxReadDepth) {
        error.underlying = std::make_shared<const TunnelSystemError>(decodeErrorAt(*underlying, depth + 1));
    }
    return error;
}

}  // namespace

QCborMap TunnelProtocol::encodeStartOptions(const TunnelStartOptions& options) {
    QCborMap map;
    for (const auto& [name, value] : options) {
        const QString key = QString::fromStdString(name);
        if (const auto* bytes = std::get_if<Bytes>(&value)) {
            map.insert(key, TunnelWire::fromBytes(*bytes));
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            map.insert(key, TunnelWire::fromText(*text));
        } else {
            map.insert(key, static_cast<qint64>(std::get<std::int64_t>(value)));
        }
    }
    return map;
}

TunnelStartOptions TunnelProtocol::decodeStartOptions(const QCborMap& map) {
    TunnelStartOptions options;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString()) throw TunnelWireError("start option names are text");
        const std::string name = it.key().toString().toStdString();
        const QCborValue value = it.value();
        if (value.isByteArray()) {
            const QByteArray data = value.toByteArray();
            options.emplace(name, Bytes(data.begin(), data.end()));
        } else if (value.isString()) {
            options.emplace(name, value.toString().toStdString());
        } else if (value.isInteger()) {
            options.emplace(name, std::int64_t{value.toInteger()});
        } else {
            throw TunnelWireError("start option " + name + " is neither bytes, text nor an integer");
        }
    }
    return options;
}

QCborMap TunnelProtocol::encodeError(const TunnelSystemError& error) {
    QCborMap map;
    map.insert(TunnelWire::key("domain"), TunnelWire::fromText(error.domain));
    map.insert(TunnelWire::key("code"), static_cast<qint64>(error.code));
    map.insert(TunnelWire::key("description"), TunnelWire::fromText(error.description));
    if (error.underlying) map.insert(TunnelWire::key("underlying"), encodeError(*error.underlying));
    return map;
}

TunnelSystemError TunnelProtocol::decodeError(const QCborMap& map) {
    return decodeErrorAt(map, 0);
}

QCborMap TunnelProtocol::errorReply(std::int64_t id, const char* code, const std::string& message) {
    QCborMap error;
    error.insert(TunnelWire::key("code"), QString::fromLatin1(code));
    error.insert(TunnelWire::key("message"), TunnelWire::fromText(message));
    QCborMap reply;
    reply.insert(TunnelWire::key("id"), static_cast<qint64>(id));
    reply.insert(TunnelWire::key("error"), error);
    return reply;
}

QCborMap TunnelProtocol::resultReply(std::int64_t id, QCborMap result) {
    QCborMap reply;
    reply.insert(TunnelWire::key("id"), static_cast<qint64>(id));
    reply.insert(TunnelWire::key("result"), result);
    return reply;
}

}  // namespace qiv
