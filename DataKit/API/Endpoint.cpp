#include "DataKit/API/Endpoint.h"

#include "CoreKit/Unicode.h"
#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<HTTPMethod, 4> methodWords{{{
    {HTTPMethod::Get, "GET"},
    {HTTPMethod::Post, "POST"},
    {HTTPMethod::Put, "PUT"},
    {HTTPMethod::Delete, "DELETE"},
}}};
static_assert(methodWords.isOneToOne());

constexpr WordTable<EndpointAuth, 3> authWords{{{
    {EndpointAuth::None, "none"},
    {EndpointAuth::Optional, "optional"},
    {EndpointAuth::Required, "required"},
}}};
static_assert(authWords.isOneToOne());

constexpr WordTable<EndpointSigning, 4> signingWords{{{
    {EndpointSigning::None, "none"},
    {EndpointSigning::Always, "always"},
    {EndpointSigning::WhenAuthenticated, "whenAuthenticated"},
    {EndpointSigning::WhenDeviceActive, "whenDeviceActive"},
}}};
static_assert(signingWords.isOneToOne());

// The contract's own words for the signing.
constexpr WordTable<EndpointSigning, 4> signingContractWords{{{
    {EndpointSigning::None, "false"},
    {EndpointSigning::Always, "true"},
    {EndpointSigning::WhenAuthenticated, "when_authenticated"},
    {EndpointSigning::WhenDeviceActive, "when_device_active"},
}}};
static_assert(signingContractWords.isOneToOne());

}  // namespace

std::string_view toWire(HTTPMethod method) {
    return methodWords.word(method);
}
std::string_view toWire(EndpointAuth auth) {
    return authWords.word(auth);
}
std::string_view toWire(EndpointSigning signing) {
    return signingWords.word(signing);
}
std::string_view contractValue(EndpointSigning signing) {
    return signingContractWords.word(signing);
}

namespace {
constexpr std::string_view pathValueMark = "{}";
}  // namespace

AnyEndpoint::AnyEndpoint(const EndpointDescription& description, EndpointCall call)
    : description_(description), call_(std::move(call)) {
    const std::string_view path = description.path;
    const auto mark = path.find(pathValueMark);
    if (mark == std::string_view::npos) {
        path_ = std::string(path);
        return;
    }
    const std::optional<std::string> encoded =
        call_.pathValue ? encodePathSegment(*call_.pathValue) : std::optional<std::string>();
    if (!encoded) return;  // refused: no path at all
    std::string built(path.substr(0, mark));
    built += *encoded;
    built += path.substr(mark + pathValueMark.size());
    path_ = std::move(built);
}

std::string AnyEndpoint::displayPath() const {
    if (path_) return *path_;
    const std::string_view path = description_.path;
    return std::string(path.substr(0, path.find(pathValueMark)));
}

EndpointDescriptor AnyEndpoint::descriptor() const {
    return EndpointDescriptor{std::string(description_.operationId),
                              std::string(toWire(description_.method)),
                              displayPath(),
                              std::string(toWire(description_.auth)),
                              std::string(contractValue(description_.signing)),
                              description_.idempotent};
}

std::optional<std::string> AnyEndpoint::encodePathSegment(std::string_view value) {
    if (!unicode::isValidUtf8(value)) return std::nullopt;
    // The network stack resolves dot segments, even encoded ones, so such a value
    // would address another resource.
    if (value == "." || value == "..") return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        // The rest of what a path allows, "/" and ";" excepted.
        const bool pathDelimiter = c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
                                   c == '+' || c == ',' || c == '=' || c == ':' || c == '@';
        if (unreserved || pathDelimiter) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace qiv
