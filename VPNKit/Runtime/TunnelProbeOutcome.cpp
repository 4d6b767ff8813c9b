#include "VPNKit/Runtime/TunnelProbeOutcome.h"

#include "CoreKit/JSONCoding.h"
#include "VPNKit/Runtime/TunnelCaseCoding.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

namespace qiv {
namespace {

using Kind = TunnelProbeOutcome::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 7> tunnelProbeOutcomeCaseNames{{
    {Kind::Passed, "passed"},
    {Kind::Rejected, "rejected"},
    {Kind::HandshakeFailed, "handshakeFailed"},
    {Kind::Unreachable, "unreachable"},
    {Kind::Failed, "failed"},
    {Kind::Unsupported, "unsupported"},
    {Kind::Interrupted, "interrupted"},
}};

std::string_view caseName(Kind kind) {
    for (const auto& [candidate, name] : tunnelProbeOutcomeCaseNames) {
        if (candidate == kind) return name;
    }
    return "failed";
}

// The integer part of a JSON number, held within the 64-bit range.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        if (number >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (number <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::string trimmedLowercase(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    std::string result = text.substr(begin, end - begin);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

}  // namespace

TunnelProbeOutcome TunnelProbeOutcome::passed(std::int64_t rttMs, std::optional<std::int64_t> statusCode,
                                              std::optional<std::string> nodeState) {
    TunnelProbeOutcome outcome(Kind::Passed);
    outcome.rttMs_ = rttMs;
    outcome.statusCode_ = statusCode;
    outcome.nodeState_ = std::move(nodeState);
    return outcome;
}

TunnelProbeOutcome TunnelProbeOutcome::fromKernel(std::string_view text) {
    nlohmann::json result;
    try {
        result = JSONCoding::parse(text);
    } catch (const JSONDecodingError&) {
        return failed();
    }
    if (!result.is_object()) return failed();
    const auto word = result.find("class");
    if (word == result.end() || !word->is_string()) return failed();
    const auto& name = word->get_ref<const std::string&>();
    if (name == "rejected") return rejected();
    if (name == "handshake_failed") return handshakeFailed();
    if (name == "unreachable") return unreachable();
    if (name != "success") return failed();

    std::int64_t rtt = 0;
    if (const auto value = result.find("rtt_ms"); value != result.end()) rtt = wholeNumber(*value).value_or(0);
    std::optional<std::int64_t> status;
    if (const auto value = result.find("status_code"); value != result.end()) {
        status = wholeNumber(*value);
        if (status == 0) status.reset();
    }
    std::optional<std::string> state;
    if (const auto value = result.find("node_state"); value != result.end() && value->is_string()) {
        std::string normalised = trimmedLowercase(value->get_ref<const std::string&>());
        if (!normalised.empty()) state = std::move(normalised);
    }
    return passed(rtt < 0 ? 0 : rtt, status, std::move(state));
}

nlohmann::json TunnelProbeOutcome::toJSON(bool) const {
    if (kind_ != Kind::Passed) return TunnelCaseCoding::encode(caseName(kind_));
    nlohmann::json values{{"rttMs", rttMs_}};
    if (statusCode_) values["statusCode"] = *statusCode_;
    if (nodeState_) values["nodeState"] = *nodeState_;
    return nlohmann::json{{"passed", std::move(values)}};
}

TunnelProbeOutcome TunnelProbeOutcome::fromJSON(const JSONValueReader& reader) {
    const auto found = TunnelCaseCoding::decode(reader.json(), {"passed", "rejected", "handshakeFailed", "unreachable",
                                                                "failed", "unsupported", "interrupted"});
    for (const auto& [kind, name] : tunnelProbeOutcomeCaseNames) {
        if (name != found.name) continue;
        if (kind != Kind::Passed) return TunnelProbeOutcome(kind);
        JSONObjectReader values(*found.value, reader.snakeCaseKeys());
        try {
            return passed(values.required<std::int64_t>("rttMs"), values.optional<std::int64_t>("statusCode"),
                          values.optional<std::string>("nodeState"));
        } catch (JSONDecodingError& error) {
            error.prependKey("passed");
            throw;
        }
    }
    return failed();  // unreachable: decode returns one of the names
}

}  // namespace qiv
