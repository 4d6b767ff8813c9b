#include "DevBackend/RequestVerifier.h"

#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"

#include <charconv>

namespace qiv::devbackend {

namespace {

bool equalInConstantTime(const std::string& left, const std::string& right) {
    if (left.size() != right.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    }
    return difference == 0;
}

std::optional<std::int64_t> decimal(const std::string& text) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int64_t> RequestVerifier::checkDeviceHeaders(const ReceivedRequest& request) {
    for (const char* name : {"X-Device-Id", "X-Platform", "X-App-Version", "X-App-Build", "X-OS-Version"}) {
        const auto value = request.header(name);
        if (!value || value->empty()) return 1003;
    }
    return std::nullopt;
}

std::string RequestVerifier::signedText(const ReceivedRequest& request) {
    const std::string target = request.path + (request.query.empty() ? "" : "?" + request.query);
    return request.method + "\n" + target + "\n" + request.header("X-Timestamp").value_or("") + "\n" +
           request.header("X-Nonce").value_or("") + "\n" + Digest::sha256Hex(request.body);
}

std::optional<std::int64_t> RequestVerifier::checkSignature(const ReceivedRequest& request, const Bytes& deviceKey,
                                                            Date now) {
    const auto timestamp = request.header("X-Timestamp");
    const auto nonce = request.header("X-Nonce");
    const auto signature = request.header("X-Signature");
    if (!timestamp || !nonce || !signature || timestamp->empty() || nonce->empty() || signature->empty()) {
        return 2004;
    }
    // The signature first: an unsigned or forged request spends no nonce.
    if (!equalInConstantTime(HMACSigner(deviceKey).signatureHex(signedText(request)), *signature)) return 2005;
    const auto milliseconds = decimal(*timestamp);
    const auto window = std::chrono::duration_cast<std::chrono::milliseconds>(timestampWindow).count();
    const std::int64_t serverNow = unixMilliseconds(now);
    if (!milliseconds || *milliseconds < serverNow - window || *milliseconds > serverNow + window) return 2006;

    std::lock_guard guard(lock_);
    for (auto it = spentNonces_.begin(); it != spentNonces_.end();) {
        it = now - it->second > timestampWindow * 2 ? spentNonces_.erase(it) : std::next(it);
    }
    const auto key = std::make_pair(request.header("X-Device-Id").value_or(""), *nonce);
    if (spentNonces_.contains(key)) return 2007;
    spentNonces_.emplace(key, now);
    return std::nullopt;
}

}  // namespace qiv::devbackend
