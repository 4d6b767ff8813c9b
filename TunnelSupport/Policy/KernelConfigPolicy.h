#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace qiv {

// Checks the proxy core's configuration, not the operating system kernel's:
// "kernel" is the design's word for the proxy core. What the tunnel side lets
// the core run: a bounded JSON object with plain,
// unique keys, only the sections this system writes, no deny-listed keys or
// masks anywhere, at least one outbound, exactly one tun inbound on port 0,
// and a log section forced to fixed values.
namespace KernelConfigPolicy {

inline constexpr std::size_t maxBytes = 524288;
inline constexpr std::array<std::string_view, 6> allowedTopLevelKeys = {"dns",       "inbounds", "log",
                                                                        "outbounds", "policy",   "routing"};
inline constexpr std::array<std::string_view, 5> allowedTunInboundKeys = {"port", "protocol", "settings", "sniffing",
                                                                          "tag"};
// Compared with keys in lowercase.
inline constexpr std::array<std::string_view, 2> forbiddenKeys = {"webhook", "customsockopt"};
inline constexpr std::string_view enforcedLog = R"({"access":"none","error":"none","loglevel":"warning"})";

// Why a configuration was refused; description() is the text shown to the user.
class Violation : public std::exception {
public:
    enum class Kind {
        TooLarge,                     // bytes, limit
        NonASCIIKey,                  // path
        CaseInsensitiveDuplicateKey,  // path, key
        DisallowedTopLevelKey,        // key
        MultipleInbounds,             // count
        DisallowedInbound,            // protocol (or 未知)
        DisallowedTunInboundKey,      // key
        DisallowedKey,                // path, key
        DisallowedMask,               // path
        NotJSONObject,
        NoOutbounds,
        MissingTunInbound,
        TunInboundPort,
    };

    static Violation tooLarge(std::int64_t bytes, std::int64_t limit);
    static Violation nonASCIIKey(std::string path);
    static Violation caseInsensitiveDuplicateKey(std::string path, std::string key);
    static Violation disallowedTopLevelKey(std::string key);
    static Violation multipleInbounds(std::int64_t count);
    static Violation disallowedInbound(std::string protocol);
    static Violation disallowedTunInboundKey(std::string key);
    static Violation disallowedKey(std::string path, std::string key);
    static Violation disallowedMask(std::string path);
    static Violation notJSONObject() { return Violation(Kind::NotJSONObject); }
    static Violation noOutbounds() { return Violation(Kind::NoOutbounds); }
    static Violation missingTunInbound() { return Violation(Kind::MissingTunInbound); }
    static Violation tunInboundPort() { return Violation(Kind::TunInboundPort); }

    Kind kind() const { return kind_; }
    std::int64_t number() const { return first_; }
    std::int64_t limit() const { return second_; }
    const std::string& path() const { return path_; }
    // The key, or the protocol of a refused inbound.
    const std::string& key() const { return key_; }

    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const Violation& other) const {
        return kind_ == other.kind_ && first_ == other.first_ && second_ == other.second_ && path_ == other.path_ &&
               key_ == other.key_;
    }

private:
    explicit Violation(Kind kind, std::int64_t first = 0, std::int64_t second = 0, std::string path = {},
                       std::string key = {});

    Kind kind_;
    std::int64_t first_;
    std::int64_t second_;
    std::string path_;
    std::string key_;
    std::string text_;
};

// The normalised text the kernel may run (compact, keys sorted, log forced);
// throws Violation. A key written twice in one object is refused too, so the
// policy and the kernel can never read different values for it.
std::string prepare(std::string_view text);

// prepare, then the caller's own check of the prepared text against the kernel;
// that check's failure goes to the caller unchanged.
std::string prepareForKernel(std::string_view text, const std::function<void(const std::string&)>& validateInKernel);

}  // namespace KernelConfigPolicy
}  // namespace qiv
