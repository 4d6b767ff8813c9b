#include "QivTunnel/Protocol/TunnelProtocol.h"

#include "QivTunnel/Protocol/TunnelWire.h"

namespace qiv {
namespace {

namespace Field = TunnelProtocol::Field;

TunnelSystemError decodeErrorAt(const QCborMap& map, int depth) {
    TunnelSystemError error;
    error.domain = TunnelWire::text(map, Field::domain);
    error.code = TunnelWire::integer(map, Field::code);
    error.description = TunnelWire::optionalText(map, Field::description).value_or("");
    if (auto underlying = TunnelWire::optionalMap(map, Field::underlying);
        underlying && depth + 1 < TunnelSystemError::maxReadDepth) {
        error.underlying = std::make_shared<const TunnelSystemError>(decodeErrorAt(*underlying, depth + 1));
    }
    return error;
}

}  // namespace

std::string TunnelProtocol::unknownRequestText(const std::string& op) {
    if (op.size() <= shownOperationBytes) return Text::unknownRequest + op;
    std::size_t end = shownOperationBytes;
    while (end > 0 && (static_cast<unsigned char>(op[end]) & 0xC0) == 0x80) --end;  // not inside a character
    return Text::unknownRequest + op.substr(0, end) + "…";
}

std::optional<TunnelProtocol::RequestHeader> TunnelProtocol::requestHeader(const QCborMap& message) {
    const QCborValue id = message.value(TunnelWire::key(Field::id));
    const QCborValue op = message.value(TunnelWire::key(Field::op));
    if (!id.isInteger() || !op.isString()) return std::nullopt;
    return RequestHeader{id.toInteger(), op.toString().toStdString()};
}

QCborMap TunnelProtocol::requestMessage(std::int64_t id, const char* op, QCborMap fields) {
    fields.insert(TunnelWire::key(Field::id), static_cast<qint64>(id));
    fields.insert(TunnelWire::key(Field::op), QString::fromLatin1(op));
    return fields;
}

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
    map.insert(TunnelWire::key(Field::domain), TunnelWire::fromText(error.domain));
    map.insert(TunnelWire::key(Field::code), static_cast<qint64>(error.code));
    map.insert(TunnelWire::key(Field::description), TunnelWire::fromText(error.description));
    if (error.underlying) map.insert(TunnelWire::key(Field::underlying), encodeError(*error.underlying));
    return map;
}

TunnelSystemError TunnelProtocol::decodeError(const QCborMap& map) {
    return decodeErrorAt(map, 0);
}

void TunnelProtocol::encodeStatus(QCborMap& into, const TunnelStatus& status) {
    into.insert(TunnelWire::key(Field::status), static_cast<qint64>(status.status));
    if (status.connectedDate) {
        into.insert(TunnelWire::key(Field::connectedDate),
                    static_cast<qint64>(unixMilliseconds(*status.connectedDate)));
    }
    if (status.startSequence) {
        into.insert(TunnelWire::key(Field::startSequence), static_cast<qint64>(*status.startSequence));
    }
    if (status.disconnectError) into.insert(TunnelWire::key(Field::error), encodeError(*status.disconnectError));
}

TunnelStatus TunnelProtocol::decodeStatus(const QCborMap& map) {
    TunnelStatus status;
    status.status = tunnelConnectionStatusFromNumber(TunnelWire::integer(map, Field::status));
    if (auto connected = TunnelWire::optionalInteger(map, Field::connectedDate)) {
        status.connectedDate = dateFromUnixMilliseconds(*connected);
    }
    if (auto sequence = TunnelWire::optionalInteger(map, Field::startSequence)) {
        if (*sequence < 0) throw TunnelWireError(std::string(Field::startSequence) + " is negative");
        status.startSequence = static_cast<std::uint64_t>(*sequence);
    }
    if (auto error = TunnelWire::optionalMap(map, Field::error)) status.disconnectError = decodeError(*error);
    return status;
}

}  // namespace qiv
