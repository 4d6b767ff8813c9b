#include "DataKit/API/Endpoint.h"

#include "CoreKit/Unicode.h"

namespace qiv {

std::string_view toWire(HTTPMethod method) {
    switch (method) {
        case HTTPMethod::Get: return "GET";
        case HTTPMethod::Post: return "POST";
        case HTTPMethod::Put: return "PUT";
        case HTTPMethod::Delete: return "DELETE";
    }
    return "GET";
}

std::string_view toWire(EndpointAuth auth) {
    switch (auth) {
        case EndpointAuth::None: return "none";
        case EndpointAuth::Optional: return "optional";
        case EndpointAuth::Required: return "required";
    }
    return "none";
}

std::string_view toWire(EndpointSigning signing) {
    switch (signing) {
        case EndpointSigning::None: return "none";
        case EndpointSigning::Always: return "always";
        case EndpointSigning::WhenAuthenticated: return "whenAuthenticated";
        case EndpointSigning::WhenDeviceActive: return "whenDeviceActive";
    }
    return "none";
}

std::string_view contractValue(EndpointSigning signing) {
    switch (signing) {
        case EndpointSigning::None: return "false";
        case EndpointSigning::Always: return "true";
        case EndpointSigning::WhenAuthenticated: return "when_authenticated";
        case EndpointSigning::WhenDeviceActive: return "when_device_active";
    }
    return "false";
}

EndpointDescriptor EndpointSpec::descriptor() const {
    return EndpointDescriptor{operationId,
                              std::string(toWire(method)),
                              path,
                              std::string(toWire(auth)),
                              std::string(contractValue(signing)),
                              idempotencyKey.has_value()};
}

std::optional<std::string> EndpointSpec::encodePathSegment(std::string_view value) {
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
