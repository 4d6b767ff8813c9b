#include "QivTunnel/Protocol/TunnelWire.h"

#include <QtCore/QCborArray>

#include <cmath>

namespace qiv {
namespace {

[[noreturn]] void wrongType(const char* name, const char* expected) {
    throw TunnelWireError(std::string("field ") + name + " must be " + expected);
}

}  // namespace

QString TunnelWire::key(const char* name) {
    return QString::fromLatin1(name);
}

std::optional<std::string> TunnelWire::optionalText(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) wrongType(name, "text");
    return value.toString().toStdString();
}

std::string TunnelWire::text(const QCborMap& map, const char* name) {
    auto value = optionalText(map, name);
    if (!value) wrongType(name, "text");
    return *value;
}

std::optional<Bytes> TunnelWire::optionalBytes(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isByteArray()) wrongType(name, "bytes");
    const QByteArray data = value.toByteArray();
    return Bytes(data.begin(), data.end());
}

Bytes TunnelWire::bytes(const QCborMap& map, const char* name) {
    auto value = optionalBytes(map, name);
    if (!value) wrongType(name, "bytes");
    return *value;
}

std::optional<std::int64_t> TunnelWire::optionalInteger(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isInteger()) wrongType(name, "an integer");
    return value.toInteger();
}

std::int64_t TunnelWire::integer(const QCborMap& map, const char* name) {
    auto value = optionalInteger(map, name);
    if (!value) wrongType(name, "an integer");
    return *value;
}

std::optional<bool> TunnelWire::optionalBool(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) wrongType(name, "true or false");
    return value.toBool();
}

std::optional<QCborMap> TunnelWire::optionalMap(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isMap()) wrongType(name, "a map");
    return value.toMap();
}

QCborMap TunnelWire::map(const QCborMap& map, const char* name) {
    auto value = optionalMap(map, name);
    if (!value) wrongType(name, "a map");
    return *value;
}

std::optional<QCborArray> TunnelWire::optionalArray(const QCborMap& map, const char* name) {
    const QCborValue value = map.value(key(name));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isArray()) wrongType(name, "an array");
    return value.toArray();
}

QCborValue TunnelWire::fromBytes(const Bytes& bytes) {
    return QCborValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QCborValue TunnelWire::fromText(const std::string& text) {
    return QCborValue(QString::fromStdString(text));
}

QCborValue TunnelWire::fromJSON(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return QCborValue(nullptr);
        case nlohmann::json::value_t::boolean: return QCborValue(value.get<bool>());
        case nlohmann::json::value_t::number_integer: return QCborValue(static_cast<qint64>(value.get<std::int64_t>()));
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(INT64_MAX)) throw TunnelWireError("integer out of range");
            return QCborValue(static_cast<qint64>(number));
        }
        case nlohmann::json::value_t::number_float: return QCborValue(value.get<double>());
        case nlohmann::json::value_t::string: return fromText(value.get<std::string>());
        case nlohmann::json::value_t::array: {
            QCborArray array;
            for (const auto& element : value) array.append(fromJSON(element));
            return array;
        }
        case nlohmann::json::value_t::object: {
            QCborMap map;
            for (auto it = value.begin(); it != value.end(); ++it) {
                map.insert(QString::fromStdString(it.key()), fromJSON(it.value()));
            }
            return map;
        }
        default: throw TunnelWireError("value cannot travel as JSON");
    }
}

nlohmann::json TunnelWire::toJSON(const QCborValue& value) {
    if (value.isNull()) return nullptr;
    if (value.isBool()) return value.toBool();
    if (value.isInteger()) return value.toInteger();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number)) throw TunnelWireError("JSON has no infinite numbers");
        return number;
    }
    if (value.isString()) return value.toString().toStdString();
    if (value.isArray()) {
        nlohmann::json array = nlohmann::json::array();
        for (const QCborValue& element : value.toArray()) array.push_back(toJSON(element));
        return array;
    }
    if (value.isMap()) {
        nlohmann::json object = nlohmann::json::object();
        const QCborMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!it.key().isString()) throw TunnelWireError("JSON objects have text keys only");
            object[it.key().toString().toStdString()] = toJSON(it.value());
        }
        return object;
    }
    throw TunnelWireError("bytes and other values are not JSON");
}

}  // namespace qiv
