#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qiv {

// Why a configuration payload was refused. description() is the Chinese text
// the user is shown for a refused configuration.
class TunnelConfigPayloadError : public std::exception {
public:
    enum class Kind {
        PayloadTooLarge,       // bytes, limit
        KernelConfigTooLarge,  // bytes, limit
        UnsupportedVersion,    // found, supported
        Malformed,             // detail
        InvalidConfig,         // detail
        InvalidValueType,      // the start option is not a byte buffer
    };

    static TunnelConfigPayloadError payloadTooLarge(std::int64_t bytes, std::int64_t limit);
    static TunnelConfigPayloadError kernelConfigTooLarge(std::int64_t bytes, std::int64_t limit);
    static TunnelConfigPayloadError unsupportedVersion(std::int64_t found, std::int64_t supported);
    static TunnelConfigPayloadError malformed(std::string detail);
    static TunnelConfigPayloadError invalidConfig(std::string detail);
    static TunnelConfigPayloadError invalidValueType();

    Kind kind() const { return kind_; }
    // bytes or found; limit or supported; 0 for the other cases.
    std::int64_t first() const { return first_; }
    std::int64_t second() const { return second_; }
    const std::string& detail() const { return detail_; }

    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const TunnelConfigPayloadError& other) const {
        return kind_ == other.kind_ && first_ == other.first_ && second_ == other.second_ && detail_ == other.detail_;
    }

private:
    TunnelConfigPayloadError(Kind kind, std::int64_t first, std::int64_t second, std::string detail);

    Kind kind_;
    std::int64_t first_;
    std::int64_t second_;
    std::string detail_;
    std::string description_;
};

}  // namespace qiv
