#pragma once

#include "CoreKit/Types.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qiv::devbackend {

// The service's checks of a request that do not depend on the route's data:
// the device headers every request carries and the HMAC signature of signed
// requests with its timestamp window and one-time nonce. Each check answers
// the error code of the refusal, or none when the request passes. Safe to
// call from several threads.
class RequestVerifier {
public:
    // A signed timestamp further than this from the server's clock is stale.
    static constexpr std::chrono::minutes timestampWindow{5};

    // 1003 when one of the device headers is missing or empty.
    static std::optional<std::int64_t> checkDeviceHeaders(const ReceivedRequest& request);

    // The text a signature covers: the method, the path and query exactly as
    // they came, the timestamp, the nonce and the SHA-256 hex of the body,
    // joined by line feeds.
    static std::string signedText(const ReceivedRequest& request);

    // 2004 without the three signature headers, 2005 when the signature is
    // not the HMAC-SHA256 of the signed text under `deviceKey`, 2006 when the
    // timestamp is unreadable or out of the window, 2007 when the device has
    // used the nonce before. A request that passes spends its nonce.
    std::optional<std::int64_t> checkSignature(const ReceivedRequest& request, const Bytes& deviceKey, Date now);

private:
    std::mutex lock_;
    // (device id, nonce) -> when it was spent; entries older than the window
    // are dropped, as a stale timestamp is refused anyway.
    std::map<std::pair<std::string, std::string>, Date> spentNonces_;
};

}  // namespace qiv::devbackend
