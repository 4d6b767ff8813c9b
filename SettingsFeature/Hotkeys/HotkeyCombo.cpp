#include "SettingsFeature/Hotkeys/HotkeyCombo.h"

#include "CoreKit/JSONError.h"
#include "SettingsFeature/Hotkeys/HotkeyKeys.h"

#include <nlohmann/json.hpp>

#include <string>

namespace qiv {

std::optional<HotkeyCombo> HotkeyCombo::from(const ShellShortcut& shortcut) {
    QString key = shortcut.key().toLower();
    if (key == u"+") key = QStringLiteral("=");
    const auto code = HotkeyKeys::keyCode(key);
    if (!code) return std::nullopt;
    return HotkeyCombo{*code, key, shortcut.modifiers()};
}

QStringList HotkeyCombo::keyCaps() const {
    QStringList caps = linuxNames(modifiers);
    caps.append(HotkeyKeys::label(key));
    return caps;
}

QString HotkeyCombo::display() const {
    return keyCaps().join(u'+');
}

std::optional<ShellShortcut> HotkeyCombo::shellShortcut() const {
    try {
        return ShellShortcut(key, modifiers);
    } catch (const InvalidShellShortcutError&) {
        return std::nullopt;
    }
}

namespace HotkeyCoding {

namespace {

using Kind = JSONDecodingError::Kind;

const nlohmann::json& hotkeyMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        throw JSONDecodingError(Kind::keyNotFound, std::string("No value associated with key \"") + name + "\".");
    }
    if (found->is_null()) throw JSONDecodingError(Kind::valueNotFound, std::string("Found null for \"") + name + "\".");
    return *found;
}

JSONDecodingError hotkeyMismatch(const char* expected) {
    return JSONDecodingError(Kind::typeMismatch, std::string("Expected to decode ") + expected + ".");
}

}  // namespace

nlohmann::json encode(const HotkeyCombo& combo) {
    nlohmann::json modifiers = nlohmann::json::array();
    for (const ShellModifier modifier : allShellModifiers) {
        if (combo.modifiers.contains(modifier)) modifiers.push_back(std::string(toWire(modifier)));
    }
    return {{"keyCode", combo.keyCode}, {"key", combo.key.toStdString()}, {"modifiers", std::move(modifiers)}};
}

nlohmann::json encode(const HotkeyOverride& override) {
    if (const auto* combo = std::get_if<HotkeyCombo>(&override)) {
        return {{"combo", {{"_0", encode(*combo)}}}};
    }
    return {{"cleared", nlohmann::json::object()}};
}

HotkeyCombo decodeCombo(const nlohmann::json& value) {
    if (!value.is_object()) throw hotkeyMismatch("a combination object");
    HotkeyCombo combo;
    try {
        const auto& code = hotkeyMember(value, "keyCode");
        if (!code.is_number_integer() || code.get<std::int64_t>() < 0 || code.get<std::int64_t>() > 0xFFFF) {
            throw hotkeyMismatch("UInt16");
        }
        combo.keyCode = static_cast<std::uint16_t>(code.get<std::int64_t>());
    } catch (JSONDecodingError& error) {
        error.prependKey("keyCode");
        throw;
    }
    const auto& key = hotkeyMember(value, "key");
    if (!key.is_string()) throw hotkeyMismatch("String");
    combo.key = QString::fromStdString(key.get<std::string>());
    const auto& modifiers = hotkeyMember(value, "modifiers");
    if (!modifiers.is_array()) throw hotkeyMismatch("Array<String>");
    for (const auto& word : modifiers) {
        if (!word.is_string()) throw hotkeyMismatch("String");
        // Words of no modifier are skipped; repeats collapse.
        if (const auto modifier = fromWire<ShellModifier>(word.get<std::string>())) combo.modifiers.insert(*modifier);
    }
    return combo;
}

HotkeyOverride decodeOverride(const nlohmann::json& value) {
    if (!value.is_object()) throw hotkeyMismatch("an override object");
    const bool cleared = value.contains("cleared");
    const bool combo = value.contains("combo");
    if (cleared == combo) throw JSONDecodingError(Kind::typeMismatch, "Invalid number of keys found, expected one.");
    if (cleared) {
        if (!value.at("cleared").is_object()) throw hotkeyMismatch("an empty object");
        return HotkeyCleared{};
    }
    const auto& payload = value.at("combo");
    if (!payload.is_object()) throw hotkeyMismatch("a combination payload");
    try {
        return decodeCombo(hotkeyMember(payload, "_0"));
    } catch (JSONDecodingError& error) {
        error.prependKey("_0");
        error.prependKey("combo");
        throw;
    }
}

Bytes encodeDocument(const HotkeyOverrides& overrides) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [action, override] : overrides) document[std::string(toWire(action))] = encode(override);
    const std::string text = document.dump();
    return Bytes(text.begin(), text.end());
}

HotkeyOverrides decodeDocument(const Bytes& document) {
    const auto parsed = nlohmann::json::parse(document.begin(), document.end(), nullptr, false);
    if (parsed.is_discarded()) throw JSONDecodingError(Kind::dataCorrupted, "The given data was not valid JSON.");
    if (!parsed.is_object()) throw hotkeyMismatch("a dictionary");
    HotkeyOverrides overrides;
    for (const auto& [name, value] : parsed.items()) {
        HotkeyOverride override;
        try {
            override = decodeOverride(value);
        } catch (JSONDecodingError& error) {
            error.prependKey(name);
            throw;
        }
        if (const auto action = fromWire<GlobalHotkeyAction>(name)) overrides.emplace(*action, std::move(override));
    }
    return overrides;
}

}  // namespace HotkeyCoding

}  // namespace qiv
