// Arbitrary bytes as the update feed. The first byte chooses the path: odd,
// the rest is the body as served (signature line and document); even, the
// rest is a document that the harness signs with its own key, so the reader
// of the signed document is reached too. A feed is accepted only with a build
// in range; any crash or other outcome is a bug.

#include "QivBrowser/App/Services/UpdateFeed.h"

#include <openssl/evp.h>

#include <QtCore/QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// A fixed key of this harness only.
constexpr std::array<unsigned char, 32> updateFeedFuzzSeed{
    0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60, 0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
    0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19, 0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};

struct UpdateFeedFuzzKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::string publicKeyBase64;
};

const UpdateFeedFuzzKey& updateFeedFuzzKey() {
    static const UpdateFeedFuzzKey made = [] {
        UpdateFeedFuzzKey result;
        result.key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, updateFeedFuzzSeed.data(),
                                                      updateFeedFuzzSeed.size()));
        if (!result.key) __builtin_trap();
        std::array<unsigned char, 32> publicKey{};
        std::size_t length = publicKey.size();
        if (EVP_PKEY_get_raw_public_key(result.key.get(), publicKey.data(), &length) != 1) __builtin_trap();
        result.publicKeyBase64 =
            QByteArray(reinterpret_cast<const char*>(publicKey.data()), qsizetype(length)).toBase64().toStdString();
        return result;
    }();
    return made;
}

QByteArray updateFeedFuzzSigned(const QByteArray& document) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::array<unsigned char, 64> signature{};
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, updateFeedFuzzKey().key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(document.constData()),
                       std::size_t(document.size())) != 1) {
        __builtin_trap();
    }
    return QByteArray(reinterpret_cast<const char*>(signature.data()), qsizetype(length)).toBase64() + '\n' + document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray body = (data[0] & 1) ? rest : updateFeedFuzzSigned(rest);
    const std::optional<qiv::UpdateFeed> feed = qiv::UpdateFeed::verified(body, updateFeedFuzzKey().publicKeyBase64);
    if (feed && (feed->build < 1 || feed->build > 999'999'999)) __builtin_trap();
    // A body signed with this key verifies only for this key.
    if (feed && qiv::UpdateFeed::verified(body, std::string(44, 'A'))) __builtin_trap();
    return 0;
}
