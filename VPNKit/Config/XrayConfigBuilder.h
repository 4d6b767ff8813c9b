#pragma once

#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qiv {

// Turns a tunnel profile into the proxy core's JSON configuration. Stateless:
// the same profile, inbound and log level always give byte-identical text, so
// ids and fingerprints derived from it never change between runs.
namespace XrayConfigBuilder {

// Where the core takes its traffic from.
struct InboundMode {
    enum class Kind {
        Tun,    // the tunnel's TUN device, with this MTU
        Socks,  // a SOCKS listener on the loopback address, at this port
    };
    static constexpr std::int64_t defaultSocksPort = 10808;

    Kind kind = Kind::Tun;
    std::int64_t value = 0;  // the MTU or the port

    static InboundMode tun(std::int64_t mtu) { return {Kind::Tun, mtu}; }
    static InboundMode socks(std::int64_t port = defaultSocksPort) { return {Kind::Socks, port}; }

    bool operator==(const InboundMode&) const = default;
};

enum class LogLevel { Debug, Info, Warning, Error, None };
// The word written into the document: "debug", "info", "warning", "error", "none".
std::string_view toWire(LogLevel level);

// The tags that tie inbounds, outbounds and rules together.
namespace Tag {
inline constexpr const char* tunInbound = "tun-in";
inline constexpr const char* socksInbound = "socks-in";
inline constexpr const char* proxy = "proxy";
inline constexpr const char* direct = "direct";
inline constexpr const char* block = "block";
inline constexpr const char* dnsOut = "dns-out";
inline constexpr const char* dnsInternal = "dns-internal";
}  // namespace Tag

// Why a profile cannot become a configuration; reason() is the text for the user.
class BuildError : public std::exception {
public:
    enum class Kind { UnsupportedRouteType, InvalidInboundDNS };

    static BuildError unsupportedRouteType(RouteType routeType) {
        return BuildError(Kind::UnsupportedRouteType, routeType);
    }
    static BuildError invalidInboundDNS() { return BuildError(Kind::InvalidInboundDNS, std::nullopt); }

    Kind kind() const { return kind_; }
    // The route type of unsupportedRouteType.
    std::optional<RouteType> routeType() const { return routeType_; }
    std::string reason() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const BuildError& other) const { return kind_ == other.kind_ && routeType_ == other.routeType_; }

private:
    BuildError(Kind kind, std::optional<RouteType> routeType);

    Kind kind_;
    std::optional<RouteType> routeType_;
    std::string what_;
};

// The document as a JSON value; throws BuildError. No inbound means the TUN
// device with the profile's MTU.
nlohmann::json makeConfigObject(const TunnelProfile& profile, std::optional<InboundMode> inbound, LogLevel logLevel);

// The document as compact UTF-8 text with sorted keys and "/" unescaped;
// throws BuildError. "{}" when it cannot be written, which the tunnel refuses.
std::string build(const TunnelProfile& profile, std::optional<InboundMode> inbound, LogLevel logLevel);

}  // namespace XrayConfigBuilder
}  // namespace qiv
