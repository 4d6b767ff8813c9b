#include "DevBackend/Fault.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace qiv::devbackend {

namespace {

constexpr std::array<std::pair<std::string_view, Fault::Kind>, 8> kKinds{{
    {"delay", Fault::Kind::Delay},
    {"status", Fault::Kind::Status},
    {"ratelimit", Fault::Kind::RateLimit},
    {"malformed", Fault::Kind::Malformed},
    {"notjson", Fault::Kind::NotJSON},
    {"code", Fault::Kind::Code},
    {"drop", Fault::Kind::Drop},
    {"lost", Fault::Kind::Lost},
}};

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An operation id or "*": anything else (bytes that are not UTF-8, control
// characters) could never match a route, and would only reach the listing.
bool readableRoute(std::string_view route) {
    if (route == "*") return true;
    return !route.empty() && std::all_of(route.begin(), route.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

bool needsValue(Fault::Kind kind) {
    return kind == Fault::Kind::Delay || kind == Fault::Kind::Status || kind == Fault::Kind::RateLimit ||
           kind == Fault::Kind::Code;
}

}  // namespace

std::optional<Fault> Fault::parse(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || !readableRoute(text.substr(0, equals))) return std::nullopt;
    Fault fault;
    fault.route = std::string(text.substr(0, equals));
    std::string_view rest = text.substr(equals + 1);
    if (const auto comma = rest.find(','); comma != std::string_view::npos) {
        const std::string_view option = rest.substr(comma + 1);
        rest = rest.substr(0, comma);
        if (!option.starts_with("times:")) return std::nullopt;
        fault.times = number(option.substr(6));
        if (!fault.times || *fault.times <= 0) return std::nullopt;
    }
    const auto colon = rest.find(':');
    const std::string_view kindWord = rest.substr(0, colon);
    bool known = false;
    for (const auto& [word, kind] : kKinds) {
        if (word == kindWord) {
            fault.kind = kind;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    if (colon != std::string_view::npos) {
        const auto value = number(rest.substr(colon + 1));
        if (!value || *value < 0) return std::nullopt;
        fault.value = *value;
    } else if (needsValue(fault.kind)) {
        return std::nullopt;
    }
    if (fault.kind == Kind::Status && (fault.value < 500 || fault.value > 599)) return std::nullopt;
    if (fault.kind == Kind::Delay && fault.value > 600'000) return std::nullopt;
    return fault;
}

std::string Fault::describe() const {
    std::string word;
    for (const auto& [name, kind_] : kKinds) {
        if (kind_ == kind) word = name;
    }
    std::string text = route + "=" + word;
    if (needsValue(kind)) text += ":" + std::to_string(value);
    if (times) text += ",times:" + std::to_string(*times);
    return text;
}

}  // namespace qiv::devbackend
