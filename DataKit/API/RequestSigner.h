#pragma once

#include "CoreKit/Types.h"

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qiv {

// Signs a request with the installation's device key: HMAC-SHA256 over
//
//     METHOD \n path?query \n timestamp-ms \n nonce \n sha256-hex(body)
//
// (no line feed after the last line). Stateless; safe on any thread.
class RequestSigner {
public:
    // The values of "X-Timestamp", "X-Nonce" and "X-Signature".
    struct SignatureHeaders {
        std::string timestamp;
        std::string nonce;
        std::string signature;
        bool operator==(const SignatureHeaders&) const = default;
    };

    // The method is upper-cased, the timestamp written in decimal, the body
    // hashed (no body: pass an empty one). A key of any length is accepted.
    SignatureHeaders sign(std::string_view method, std::string_view pathAndQuery, std::string_view body,
                          std::span<const std::uint8_t> deviceKey, std::int64_t timestampMs, std::string nonce) const;

    static std::string stringToSign(std::string_view method, std::string_view pathAndQuery, std::int64_t timestampMs,
                                    std::string_view nonce, std::string_view bodyHash);
    // Lowercase hexadecimal HMAC-SHA256 of the text's UTF-8 bytes.
    static std::string signature(std::string_view stringToSign, std::span<const std::uint8_t> deviceKey);
    // Lowercase hexadecimal SHA-256 of the body bytes.
    static std::string bodyHash(std::string_view body);
    // 16 fresh random bytes as 32 lowercase hexadecimal digits; throws
    // SecureRandomError when the system's source fails.
    static std::string makeNonce();

    // The request target as the server receives it: the percent-encoded path
    // ("/" when empty) and, when not empty, "?" and the query exactly as encoded
    // in the URL; never the fragment, scheme, host or port.
    static std::string pathAndQuery(const QUrl& url);

    // Standard Base64 after trimming white space at both ends; none when the
    // text is not valid Base64.
    static std::optional<Bytes> decodeDeviceKey(std::string_view text);
};

}  // namespace qiv
