#include "DataKit/API/RequestSigner.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Digest.h"
#include "CoreKit/HMACSigner.h"
#include "CoreKit/Hex.h"
#include "CoreKit/Unicode.h"

#include <QtCore/QString>

namespace qiv {
namespace {

constexpr int nonceByteCount = 16;

std::string upperASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

}  // namespace

RequestSigner::SignatureHeaders RequestSigner::sign(std::string_view method, std::string_view pathAndQuery,
                                                    std::string_view body, std::span<const std::uint8_t> deviceKey,
                                                    std::int64_t timestampMs, std::string nonce) const {
    const std::string text = stringToSign(method, pathAndQuery, timestampMs, nonce, bodyHash(body));
    return {std::to_string(timestampMs), std::move(nonce), signature(text, deviceKey)};
}

std::string RequestSigner::stringToSign(std::string_view method, std::string_view pathAndQuery,
                                        std::int64_t timestampMs, std::string_view nonce, std::string_view bodyHash) {
    std::string text = upperASCII(method);
    text += '\n';
    text += pathAndQuery;
    text += '\n';
    text += std::to_string(timestampMs);
    text += '\n';
    text += nonce;
    text += '\n';
    text += bodyHash;
    return text;
}

std::string RequestSigner::signature(std::string_view stringToSign, std::span<const std::uint8_t> deviceKey) {
    return HMACSigner(Bytes(deviceKey.begin(), deviceKey.end())).signatureHex(stringToSign);
}

std::string RequestSigner::bodyHash(std::string_view body) {
    return Digest::sha256Hex(body);
}

std::string RequestSigner::makeNonce() {
    return Hex::random(nonceByteCount);
}

std::string RequestSigner::pathAndQuery(const QUrl& url) {
    if (!url.isValid()) {
        const QString path = url.path(QUrl::FullyEncoded);
        return path.isEmpty() ? "/" : path.toStdString();
    }
    // The transport sends the path with "." and ".." segments resolved, so the
    // signature covers that form; otherwise the server would check a different
    // text than the one signed.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
    std::string result = path.isEmpty() ? "/" : path.toStdString();
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) {
        result += '?';
        result += query.toStdString();
    }
    return result;
}

std::optional<Bytes> RequestSigner::decodeDeviceKey(std::string_view text) {
    return Base64::decode(unicode::trimWhitespace(text));
}

}  // namespace qiv
